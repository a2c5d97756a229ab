// The WebGL painter (WebGL 2, or 1 where 2 is missing): the same frame list as the Canvas 2D
// painter, drawn by the GPU. Art is rasterised once for each size it is drawn at (sizes are
// rounded up in small steps, so a pulsing button reuses a few) and kept as textures; tint and
// alpha are the shader's; items under masks go to an offscreen layer that the masks erase
// before it goes onto the frame; text is rasterised once per string and size.
/* exported candyGlPainter */

// `anyGpu`: take a WebGL that the browser runs in software too (the browser test's
// comparison does); the page itself does not, see candy_web.js.
function candyGlPainter(canvas, art, anyGpu) {
    const options = {alpha: false, antialias: false, depth: false, stencil: false,
                     premultipliedAlpha: true, preserveDrawingBuffer: false,
                     powerPreference: 'low-power', failIfMajorPerformanceCaveat: !anyGpu};
    let gl = canvas.getContext('webgl2', options);
    const version = gl ? 'webgl2' : 'webgl';
    if (!gl) gl = canvas.getContext('webgl', options);
    if (!gl) return null;

    // Art takes at most this much GPU memory; past it, textures not used this frame go first.
    const kTextureBudget = 160 * 1024 * 1024;
    const kFloatsPerVertex = 8;  // x, y (canvas pixels), u, v, premultiplied r, g, b, a
    const kMaxQuads = 2048;

    let program = null, buffer = null, white = null, maxSize = 2048;
    let layer = null;  // {texture, framebuffer, w, h}
    let loc = {};
    const textures = new Map();  // key -> {texture, bytes, used}
    let textureBytes = 0, frameNo = 0, lost = false;
    const verts = new Float32Array(kMaxQuads * 6 * kFloatsPerVertex);
    let count = 0, bound = null;
    const scratch = document.createElement('canvas');
    const sg = scratch.getContext('2d', {willReadFrequently: false});
    // Where greyed art is drawn to be read back (a canvas kept in memory, made for reading).
    const readable = document.createElement('canvas');
    const rg = readable.getContext('2d', {willReadFrequently: true});

    function shader(type, source) {
        const s = gl.createShader(type);
        gl.shaderSource(s, source);
        gl.compileShader(s);
        if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s));
        return s;
    }
    function setUp() {
        program = gl.createProgram();
        gl.attachShader(program, shader(gl.VERTEX_SHADER, `
            attribute vec2 a_pos; attribute vec2 a_uv; attribute vec4 a_color;
            uniform vec2 u_size;
            varying vec2 v_uv; varying vec4 v_color;
            void main() {
                v_uv = a_uv; v_color = a_color;
                gl_Position = vec4(a_pos.x / u_size.x * 2.0 - 1.0, 1.0 - a_pos.y / u_size.y * 2.0, 0.0, 1.0);
            }`));
        // High precision where the GPU has it: a phone's medium precision holds a texture
        // coordinate to about a thousandth, a texel or more on big art, which speckles the
        // edges of turned sprites.
        gl.attachShader(program, shader(gl.FRAGMENT_SHADER, `
            #ifdef GL_FRAGMENT_PRECISION_HIGH
            precision highp float;
            #else
            precision mediump float;
            #endif
            uniform sampler2D u_tex;
            varying vec2 v_uv; varying vec4 v_color;
            void main() { gl_FragColor = texture2D(u_tex, v_uv) * v_color; }`));
        gl.linkProgram(program);
        if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
        gl.useProgram(program);
        loc = {pos: gl.getAttribLocation(program, 'a_pos'), uv: gl.getAttribLocation(program, 'a_uv'),
               color: gl.getAttribLocation(program, 'a_color'), size: gl.getUniformLocation(program, 'u_size')};
        buffer = gl.createBuffer();
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        gl.bufferData(gl.ARRAY_BUFFER, verts.byteLength, gl.DYNAMIC_DRAW);
        const stride = kFloatsPerVertex * 4;
        gl.enableVertexAttribArray(loc.pos);
        gl.vertexAttribPointer(loc.pos, 2, gl.FLOAT, false, stride, 0);
        gl.enableVertexAttribArray(loc.uv);
        gl.vertexAttribPointer(loc.uv, 2, gl.FLOAT, false, stride, 8);
        gl.enableVertexAttribArray(loc.color);
        gl.vertexAttribPointer(loc.color, 4, gl.FLOAT, false, stride, 16);
        gl.uniform1i(gl.getUniformLocation(program, 'u_tex'), 0);
        gl.activeTexture(gl.TEXTURE0);
        gl.enable(gl.BLEND);
        gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
        maxSize = Math.min(4096, gl.getParameter(gl.MAX_TEXTURE_SIZE));
        white = newTexture();
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array([255, 255, 255, 255]));
        textures.clear();
        textureBytes = 0;
        layer = null;
        bound = null;
    }
    function newTexture() {
        flush();  // the quads so far are for the texture bound until now
        const t = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, t);
        bound = t;
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
        return t;
    }
    canvas.addEventListener('webglcontextlost', (e) => { e.preventDefault(); lost = true; });
    canvas.addEventListener('webglcontextrestored', () => { lost = false; setUp(); art.repaint(); });
    setUp();

    // [SECTION] Textures
    const bucket = (px) => art.bucket(px, maxSize);
    function keep(key, make) {
        let e = textures.get(key);
        if (!e) {
            const made = make();
            if (!made) return null;
            e = Object.assign({used: frameNo}, made);
            textures.set(key, e);
            textureBytes += e.bytes;
        }
        e.used = frameNo;
        return e;
    }
    function upload(source) {
        const t = newTexture();
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, source);
        return t;
    }
    function spriteTexture(collection, sprite, pw, ph, muted) {
        const img = art.image(collection, sprite);
        if (!img) return null;
        const w = bucket(pw), h = bucket(ph);
        const e = keep(collection + '/' + sprite + '|' + w + 'x' + h + (muted ? '|muted' : ''), () => {
            const c = muted ? rg : sg;
            c.canvas.width = w;
            c.canvas.height = h;
            c.drawImage(img, 0, 0, w, h);
            // Greyed in the texture's own pixels; the shader tints it afterwards, as the
            // window's painter tints greyed art.
            return {texture: upload(muted ? art.greyed(rg.getImageData(0, 0, w, h)) : scratch), bytes: w * h * 4};
        });
        return e && e.texture;
    }
    // A text's lines (the program fitted them to the box) in one texture, each set as `align`
    // says (0 left, 1 centre, 2 right) within the widest.
    function textTexture(text, px, align) {
        const font = art.font(px);
        return keep('text|' + font + '|' + align + '|' + text, () => {
            sg.font = font;
            const lines = text.split('\n'), lh = px * art.lineSpacing;
            let width = 0;
            for (const line of lines) width = Math.max(width, Math.ceil(sg.measureText(line).width));
            const pad = Math.ceil(px * 0.25) + 1;
            const w = Math.min(maxSize, width + 2 * pad);
            const h = Math.min(maxSize, Math.ceil(px * 1.5 + lh * (lines.length - 1)) + 2 * pad);
            scratch.width = w;
            scratch.height = h;
            sg.font = font;  // a resize forgets it
            sg.fillStyle = '#fff';
            sg.textBaseline = 'middle';
            sg.textAlign = ['left', 'center', 'right'][align] || 'center';
            const x = align === 0 ? pad : align === 2 ? pad + width : pad + width / 2;
            const top = h / 2 - lh * (lines.length - 1) / 2;
            for (let i = 0; i < lines.length; ++i) sg.fillText(lines[i], x, top + i * lh);
            return {texture: upload(scratch), bytes: w * h * 4, w: w, h: h, width: width, pad: pad};
        });
    }
    function evict() {
        if (textureBytes <= kTextureBudget) return;
        // (No destructuring in the loop: the build's minifier loses it.)
        const old = [...textures.keys()].filter((k) => textures.get(k).used < frameNo)
            .sort((a, b) => textures.get(a).used - textures.get(b).used);
        for (const key of old) {
            if (textureBytes <= kTextureBudget * 0.75) break;
            const e = textures.get(key);
            gl.deleteTexture(e.texture);
            textureBytes -= e.bytes;
            textures.delete(key);
        }
    }

    // [SECTION] Quads, batched while the texture and the target stay the same.
    function flush() {
        if (!count) return;
        gl.bufferSubData(gl.ARRAY_BUFFER, 0, verts.subarray(0, count * kFloatsPerVertex));
        gl.drawArrays(gl.TRIANGLES, 0, count);
        count = 0;
    }
    function use(texture) {
        if (bound === texture) return;
        flush();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        bound = texture;
    }
    // A quad from its four corners (top-left, top-right, bottom-left, bottom-right) in canvas
    // pixels, with texture coordinates u0..u1, v0..v1, in colour c (straight alpha).
    function quad(texture, p, u0, v0, u1, v1, r, g, b, a) {
        use(texture);
        if (count + 6 > kMaxQuads * 6) flush();
        r = clamp(r) * a; g = clamp(g) * a; b = clamp(b) * a;
        const corner = [[p[0], p[1], u0, v0], [p[2], p[3], u1, v0], [p[4], p[5], u0, v1], [p[6], p[7], u1, v1]];
        for (const i of [0, 1, 2, 2, 1, 3]) {
            const c = corner[i], o = count * kFloatsPerVertex;
            verts[o] = c[0]; verts[o + 1] = c[1]; verts[o + 2] = c[2]; verts[o + 3] = c[3];
            verts[o + 4] = r; verts[o + 5] = g; verts[o + 6] = b; verts[o + 7] = a;
            ++count;
        }
    }
    function clamp(v) { return Math.max(0, Math.min(1, v)); }
    function rect(texture, x, y, w, h, u1, r, g, b, a) {
        quad(texture, [x, y, x + w, y, x, y + h, x + w, y + h], 0, 0, u1, 1, r, g, b, a);
    }

    // [SECTION] Items
    function drawWorld(it, vp, camera, erase) {
        const s = vp.h / (2 * camera.half);
        const ox = vp.x + vp.w / 2 + (it.f[8] - camera.cx) * s, oy = vp.y + vp.h / 2 - (it.f[9] - camera.cy) * s;
        const m00 = it.f[4], m01 = it.f[5], m10 = it.f[6], m11 = it.f[7];
        const w = it.f[10], h = it.f[11];
        const a = clamp(it.f[3]);
        let texture = white;
        if (it.sprite) {
            const px = Math.abs(w * s * Math.hypot(m00, m10)), py = Math.abs(h * s * Math.hypot(m01, m11));
            texture = spriteTexture(it.collection, it.sprite, px, py, it.f[22]);
            if (!texture) return;
        }
        // Local (lx, ly), y down, to the canvas: the object's matrix with the world's y up.
        const at = (lx, ly) => [ox + s * (m00 * lx - m01 * ly), oy + s * (-m10 * lx + m11 * ly)];
        const p = [...at(-w / 2, -h / 2), ...at(w / 2, -h / 2), ...at(-w / 2, h / 2), ...at(w / 2, h / 2)];
        if (erase) quad(texture, p, 0, 0, 1, 1, 1, 1, 1, a);
        else quad(texture, p, 0, 0, 1, 1, it.f[0], it.f[1], it.f[2], it.f[22] ? a * art.mutedAlpha : a);
    }
    function drawUi(it, vp) {
        const k = vp.w / art.refWidth();
        const a = clamp(it.f[3]);
        const [x, y, w, h] = art.uiRect(it, vp, canvas.width, canvas.height);
        if (it.kind === 3) {  // text
            if (!it.text) return;
            const t = textTexture(it.text, it.f[20] * k, it.f[21]);
            if (!t) return;
            const align = it.f[21];
            const tx = align === 0 ? x : align === 2 ? x + w : x + w / 2;
            const left = align === 0 ? tx - t.pad : align === 2 ? tx - t.width - t.pad : tx - t.width / 2 - t.pad;
            rect(t.texture, left, y + h / 2 - t.h / 2, t.w, t.h, 1, it.f[0], it.f[1], it.f[2], a);
            return;
        }
        const fill = clamp(it.f[19]);
        if (fill <= 0) return;
        let texture = white;
        if (it.sprite) {
            texture = spriteTexture(it.collection, it.sprite, w, h);
            if (!texture) return;
        }
        rect(texture, x, y, w * fill, h, fill, it.f[0], it.f[1], it.f[2], a);  // a filling bar shows its left part
    }
    function layerFor(w, h) {
        if (layer && layer.w === w && layer.h === h) return layer;
        if (layer) {
            gl.deleteFramebuffer(layer.framebuffer);
            gl.deleteTexture(layer.texture);
        }
        const texture = newTexture();
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
        const framebuffer = gl.createFramebuffer();
        gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        layer = {texture, framebuffer, w, h};
        return layer;
    }
    // A run under masks goes to the layer, the masks scale it by (1 - their alpha), and the
    // layer (premultiplied) goes onto the frame.
    function paintWorld(items, vp, camera) {
        for (const run of art.maskedRuns(items)) {
            if (!run.masks.length) {
                for (const it of run.items) drawWorld(it, vp, camera, false);
                continue;
            }
            flush();
            const L = layerFor(canvas.width, canvas.height);
            gl.bindFramebuffer(gl.FRAMEBUFFER, L.framebuffer);
            gl.clearColor(0, 0, 0, 0);
            gl.clear(gl.COLOR_BUFFER_BIT);
            for (const it of run.items) drawWorld(it, vp, camera, false);
            flush();
            gl.blendFunc(gl.ZERO, gl.ONE_MINUS_SRC_ALPHA);
            for (const m of run.masks) drawWorld(m, vp, camera, true);
            flush();
            gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
            gl.bindFramebuffer(gl.FRAMEBUFFER, null);
            // The layer's rows run bottom up, as a framebuffer's do.
            rect(L.texture, 0, canvas.height, canvas.width, -canvas.height, 1, 1, 1, 1, 1);
            flush();
        }
    }

    return {
        kind: version,
        paint(frame, vp) {
            if (lost || gl.isContextLost()) return;
            ++frameNo;
            const W = canvas.width, H = canvas.height;
            gl.viewport(0, 0, W, H);
            gl.uniform2f(loc.size, W, H);
            const c = frame.clear;
            // No bars: the world goes on around the 9:16 safe frame, on the scene's colour.
            gl.disable(gl.SCISSOR_TEST);
            gl.clearColor(clamp(c[0]), clamp(c[1]), clamp(c[2]), 1);
            gl.clear(gl.COLOR_BUFFER_BIT);
            paintWorld(frame.world, vp, frame.camera);
            for (const it of frame.ui) drawUi(it, vp);
            for (const it of frame.overlay) drawUi(it, vp);
            flush();
            evict();
        },
        // The picture as RGBA bytes, top row first; read in the task that painted it.
        pixels() {
            const W = canvas.width, H = canvas.height;
            const px = new Uint8Array(W * H * 4);
            gl.readPixels(0, 0, W, H, gl.RGBA, gl.UNSIGNED_BYTE, px);
            const out = new Uint8ClampedArray(px.length);
            for (let y = 0; y < H; ++y) out.set(px.subarray((H - 1 - y) * W * 4, (H - y) * W * 4), y * W * 4);
            return out;
        },
        textureBytes() { return textureBytes; },
    };
}
