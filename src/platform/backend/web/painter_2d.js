// The Canvas 2D painter: the fallback where the browser refuses WebGL. It paints a frame's list
// (see candy_web.js for its form) onto the canvas the way the WebGL painter does.
/* exported candyCanvas2dPainter */

function candyCanvas2dPainter(canvas, art) {
    const g = canvas.getContext('2d', {alpha: false});
    if (!g) return null;
    const layer = document.createElement('canvas');  // for items under a mask
    const lg = layer.getContext('2d');
    const rgb = art.rgb;

    // Art rasterised once for each size it is drawn at (sizes rounded up as the WebGL
    // painter rounds them), greyed where it is muted and then tinted where its colour is not
    // white, as the window's painter does: drawing an SVG image itself would rasterise it
    // again on every frame.
    const kRasterBudget = 96 * 1024 * 1024;
    const rasters = new Map();  // in order of use, the least recent first
    let rasterBytes = 0;
    function raster(it, pw, ph) {
        const img = art.image(it.collection, it.sprite);
        if (!img) return null;
        const r = it.f[0], gg = it.f[1], b = it.f[2];
        const white = r >= 1 && gg >= 1 && b >= 1, muted = !!it.f[22];
        const w = art.bucket(pw, 2048), h = art.bucket(ph, 2048);
        const k = it.collection + '/' + it.sprite + '|' + (white ? '' : r + ',' + gg + ',' + b) + '|' + w + 'x' + h +
                  (muted ? '|muted' : '');
        let c = rasters.get(k);
        if (c) {
            rasters.delete(k);
            rasters.set(k, c);
            return c;
        }
        c = document.createElement('canvas');
        c.width = w;
        c.height = h;
        const t = c.getContext('2d');
        t.drawImage(img, 0, 0, w, h);
        if (muted) t.putImageData(art.greyed(t.getImageData(0, 0, w, h)), 0, 0);
        if (!white) {
            t.globalCompositeOperation = 'multiply';
            t.fillStyle = rgb(r, gg, b);
            t.fillRect(0, 0, w, h);
            t.globalCompositeOperation = 'destination-in';
            t.drawImage(img, 0, 0, w, h);
        }
        rasters.set(k, c);
        rasterBytes += w * h * 4;
        for (const old of rasters.keys()) {  // (no destructuring: the build's minifier loses it)
            const o = rasters.get(old);
            if (rasterBytes <= kRasterBudget || o === c) break;
            rasterBytes -= o.width * o.height * 4;
            rasters.delete(old);
        }
        return c;
    }

    function drawWorld(ctx, it, vp, camera) {
        const s = vp.h / (2 * camera.half);
        const ox = vp.x + vp.w / 2, oy = vp.y + vp.h / 2;
        const m00 = it.f[4], m01 = it.f[5], m10 = it.f[6], m11 = it.f[7];
        const tx = it.f[8], ty = it.f[9], w = it.f[10], h = it.f[11];
        ctx.setTransform(s * m00, -s * m10, -s * m01, s * m11, ox + (tx - camera.cx) * s,
                         oy - (ty - camera.cy) * s);
        ctx.globalAlpha = Math.max(0, Math.min(1, it.f[3]));
        if (!it.sprite) {
            ctx.fillStyle = rgb(it.f[0], it.f[1], it.f[2]);
            ctx.fillRect(-w / 2, -h / 2, w, h);
            return;
        }
        const px = Math.abs(w * s * Math.hypot(m00, m10)), py = Math.abs(h * s * Math.hypot(m01, m11));
        const src = raster(it, px, py);
        if (!src) return;
        if (it.f[22]) ctx.globalAlpha *= art.mutedAlpha;
        ctx.drawImage(src, -w / 2, -h / 2, w, h);
    }
    function drawUi(ctx, it, vp) {
        const k = vp.w / art.refWidth();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.globalAlpha = Math.max(0, Math.min(1, it.f[3]));
        const [x, y, w, h] = art.uiRect(it, vp, canvas.width, canvas.height);
        const fill = Math.max(0, Math.min(1, it.f[19]));
        if (it.kind === 3) {  // text
            ctx.fillStyle = rgb(it.f[0], it.f[1], it.f[2]);
            ctx.font = art.font(it.f[20] * k);
            ctx.textBaseline = 'middle';
            const align = ['left', 'center', 'right'][it.f[21]] || 'center';
            ctx.textAlign = align;
            const tx = align === 'left' ? x : align === 'right' ? x + w : x + w / 2;
            // The lines the program fitted to the box, about its middle.
            const lines = it.text.split('\n'), lh = it.f[20] * k * art.lineSpacing;
            const top = y + h / 2 - lh * (lines.length - 1) / 2;
            for (let i = 0; i < lines.length; ++i) ctx.fillText(lines[i], tx, top + i * lh);
            return;
        }
        ctx.save();
        ctx.beginPath();
        ctx.rect(x, y, w * fill, h);  // a filling bar shows its left part
        ctx.clip();
        if (!it.sprite) {
            ctx.fillStyle = rgb(it.f[0], it.f[1], it.f[2]);
            ctx.fillRect(x, y, w, h);
        } else {
            const src = raster(it, w, h);
            if (src) ctx.drawImage(src, x, y, w, h);
        }
        ctx.restore();
    }
    // [SECTION] What changed: a frame is painted only where it differs from the last one
    // (the Play button's pulse, the spoon), inside a clip of those rectangles; anything else
    // (another camera, items come or gone, art that arrived) paints the whole canvas.
    let last = null, lastVp = null;
    const widths = new Map();
    function textWidth(font, text) {
        const k = font + '|' + text;
        let w = widths.get(k);
        if (w === undefined) {
            if (widths.size > 2048) widths.clear();
            g.font = font;
            w = g.measureText(text).width;
            widths.set(k, w);
        }
        return w;
    }
    // Where an item paints on the canvas, as [left, top, right, bottom].
    function bounds(it, vp, camera) {
        if (it.kind === 0 || it.kind === 1) {
            const s = vp.h / (2 * camera.half);
            const ox = vp.x + vp.w / 2 + (it.f[8] - camera.cx) * s, oy = vp.y + vp.h / 2 - (it.f[9] - camera.cy) * s;
            const ax = s * (Math.abs(it.f[4]) * it.f[10] + Math.abs(it.f[5]) * it.f[11]) / 2;
            const ay = s * (Math.abs(it.f[6]) * it.f[10] + Math.abs(it.f[7]) * it.f[11]) / 2;
            return [ox - ax, oy - ay, ox + ax, oy + ay];
        }
        if (it.kind !== 3) {  // (a backdrop covers more than its rectangle)
            const r = art.uiRect(it, vp, canvas.width, canvas.height);
            return [r[0], r[1], r[0] + r[2], r[1] + r[3]];
        }
        const k = vp.w / art.refWidth();
        const x = vp.x + it.f[15] * k, y = vp.y + it.f[16] * k, w = it.f[17] * k, h = it.f[18] * k;
        const px = it.f[20] * k, lines = it.text.split('\n');
        let tw = 0;
        for (const line of lines) tw = Math.max(tw, textWidth(art.font(px), line));
        const align = it.f[21], half = px + (lines.length - 1) * px * art.lineSpacing / 2;
        const left = align === 0 ? x : align === 2 ? x + w - tw : x + w / 2 - tw / 2;
        return [left, y + h / 2 - half, left + tw, y + h / 2 + half];
    }
    function same(a, b) {
        if (a.kind !== b.kind || a.collection !== b.collection || a.sprite !== b.sprite || a.text !== b.text) return false;
        for (let i = 0; i < a.f.length; ++i) if (a.f[i] !== b.f[i]) return false;
        return true;
    }
    // The rectangles (whole pixels, a little wide for the edges' smoothing) to paint again, or
    // null for all of it.
    function changed(before, now, vp) {
        if (!before || !lastVp || vp.x !== lastVp.x || vp.y !== lastVp.y || vp.w !== lastVp.w || vp.h !== lastVp.h) return null;
        const c0 = before.camera, c1 = now.camera;
        if (c0.cx !== c1.cx || c0.cy !== c1.cy || c0.half !== c1.half) return null;
        if (before.clear.some((v, i) => v !== now.clear[i])) return null;
        const rects = [];
        for (const layer of ['world', 'ui', 'overlay']) {
            const a = before[layer], b = now[layer];
            if (a.length !== b.length) return null;
            for (let i = 0; i < a.length; ++i) {
                if (same(a[i], b[i])) continue;
                rects.push(bounds(a[i], vp, c0), bounds(b[i], vp, c1));
            }
        }
        const came = art.arrived();
        if (came.size) {
            for (const layer of ['world', 'ui', 'overlay']) {
                for (const it of now[layer]) {
                    if (it.sprite && came.has(it.collection + '/' + it.sprite)) rects.push(bounds(it, vp, c1));
                }
            }
        }
        // Rectangles that touch become one; past a few, or past half the screen, all of it.
        const out = [];
        for (const r of rects) {
            let box = [Math.floor(r[0]) - 3, Math.floor(r[1]) - 3, Math.ceil(r[2]) + 3, Math.ceil(r[3]) + 3];
            for (let i = out.length - 1; i >= 0; --i) {
                const o = out[i];
                if (meets(o, box)) {
                    box = [Math.min(o[0], box[0]), Math.min(o[1], box[1]), Math.max(o[2], box[2]), Math.max(o[3], box[3])];
                    out.splice(i, 1);
                    i = out.length;
                }
            }
            out.push(box);
        }
        const area = out.reduce((sum, o) => sum + (o[2] - o[0]) * (o[3] - o[1]), 0);
        if (out.length > 8 || area > vp.w * vp.h / 2) return null;
        return out;
    }
    function meets(a, b) { return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3]; }
    // Only what meets the rectangles is drawn: an item wholly outside them would draw nothing,
    // and its drawing alone costs the time (a text's glyphs may reach a little past its width).
    function shows(it, vp, camera, rects) {
        if (!rects) return true;
        const b = bounds(it, vp, camera);
        const m = it.kind === 3 ? it.f[20] * vp.w / art.refWidth() / 2 : 1;
        const box = [b[0] - m, b[1] - m, b[2] + m, b[3] + m];
        return rects.some((r) => meets(r, box));
    }
    function clipTo(ctx, rects) {
        ctx.beginPath();
        for (const r of rects) ctx.rect(r[0], r[1], r[2] - r[0], r[3] - r[1]);
        ctx.clip();
    }

    // World items under one or more masks are drawn on a layer first; each mask then cuts its
    // shape out of that layer, and what lies behind (other orders, the background) shows.
    function paintWorld(items, vp, camera, rects) {
        for (const run of art.maskedRuns(items)) {
            if (!run.masks.length) {
                for (const it of run.items) if (shows(it, vp, camera, rects)) drawWorld(g, it, vp, camera);
                continue;
            }
            const drawn = run.items.filter((it) => shows(it, vp, camera, rects));
            if (!drawn.length) continue;
            if (layer.width !== canvas.width || layer.height !== canvas.height) {
                layer.width = canvas.width;
                layer.height = canvas.height;
            }
            lg.save();
            lg.setTransform(1, 0, 0, 1, 0, 0);
            if (rects) clipTo(lg, rects);
            lg.globalCompositeOperation = 'source-over';
            lg.clearRect(0, 0, layer.width, layer.height);
            for (const it of drawn) drawWorld(lg, it, vp, camera);
            lg.globalCompositeOperation = 'destination-out';
            for (const m of run.masks) drawWorld(lg, m, vp, camera);
            lg.restore();
            g.setTransform(1, 0, 0, 1, 0, 0);
            g.globalAlpha = 1;
            g.drawImage(layer, 0, 0);
        }
    }

    return {
        kind: 'canvas 2d',
        // `whole`: the canvas was cleared (a new size), or the font came in.
        paint(frame, vp, whole) {
            const rects = whole ? null : changed(last, frame, vp);
            last = frame;
            lastVp = vp;
            if (rects && !rects.length) return;
            const c = frame.clear;
            g.save();
            g.setTransform(1, 0, 0, 1, 0, 0);
            if (rects) clipTo(g, rects);
            g.globalAlpha = 1;
            g.globalCompositeOperation = 'source-over';
            // No bars: the world goes on around the 9:16 safe frame, on the scene's colour.
            g.fillStyle = rgb(c[0], c[1], c[2]);
            g.fillRect(0, 0, canvas.width, canvas.height);
            g.save();
            paintWorld(frame.world, vp, frame.camera, rects);
            for (const it of frame.ui) if (shows(it, vp, frame.camera, rects)) drawUi(g, it, vp);
            for (const it of frame.overlay) if (shows(it, vp, frame.camera, rects)) drawUi(g, it, vp);
            g.restore();
            g.restore();
        },
        // The picture as RGBA bytes, top row first (for the browser test's comparison).
        pixels() { return g.getImageData(0, 0, canvas.width, canvas.height).data; },
    };
}
