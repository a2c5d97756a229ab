// The page's half of the web backend, linked in front of the program: the canvas and its
// painter, the event queue the frame loop reads, WebAudio, the settings in the browser's
// storage, links, and the goodbye screen.
/* global Module, FS, IDBFS, HEAPF32, HEAP16, addRunDependency, removeRunDependency */

// The game's debug log reads as plain console lines (the browser test reads them too).
Module.print = (text) => console.log(text);
Module.printErr = (text) => console.log(text);

Module.preRun = Module.preRun || [];
Module.preRun.push(() => {
    // The settings folder lives in the browser's storage and survives a reload.
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('candy-settings');
    FS.syncfs(true, (err) => {
        if (err) console.log('settings: the browser storage cannot be read (' + err + ')');
        removeRunDependency('candy-settings');
    });
});

Module.candyWeb = (() => {
    const canvas = document.getElementById('game');
    const g = canvas.getContext('2d');
    const layer = document.createElement('canvas');  // for items under a mask
    const lg = layer.getContext('2d');
    // [SECTION] Size: the canvas covers the page in device pixels, so it is sharp on high-DPI
    // screens. Where the game's 9:16 picture lies in it (its safe frame) the program says with
    // every frame, so the page paints exactly where the taps are read.
    function fit() {
        const dpr = window.devicePixelRatio || 1;
        const w = Math.max(1, Math.round(canvas.clientWidth * dpr));
        const h = Math.max(1, Math.round(canvas.clientHeight * dpr));
        if (canvas.width !== w || canvas.height !== h) {
            canvas.width = w;
            canvas.height = h;
        }
    }
    // The safe frame in canvas pixels and the UI's reference width, from the last frame.
    let vp = {x: 0, y: 0, w: 1, h: 1};
    let refWidth = 1;

    // [SECTION] Events, queued for the frame loop in the order they came.
    const queue = [];
    const kDown = 1, kMove = 2, kUp = 3, kCancel = 4, kBackDown = 5, kBackUp = 6;
    function toCanvas(e) {
        const r = canvas.getBoundingClientRect();
        return [(e.clientX - r.left) * canvas.width / r.width,
                (e.clientY - r.top) * canvas.height / r.height];
    }
    function push(type, e) {
        const p = toCanvas(e);
        queue.push([type, e.pointerId, p[0], p[1], e.pointerType === 'touch' ? 1 : 0]);
    }
    canvas.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        unlockSound();
        try { canvas.setPointerCapture(e.pointerId); } catch (_) { /* already gone */ }
        push(kDown, e);
    });
    canvas.addEventListener('pointermove', (e) => { e.preventDefault(); push(kMove, e); });
    canvas.addEventListener('pointerup', (e) => { e.preventDefault(); push(kUp, e); });
    canvas.addEventListener('pointercancel', (e) => push(kCancel, e));
    // No scrolling, zooming, selecting or context menu while a child plays.
    for (const type of ['touchstart', 'touchmove', 'touchend', 'gesturestart', 'dblclick',
                        'contextmenu', 'selectstart']) {
        document.addEventListener(type, (e) => e.preventDefault(), {passive: false});
    }
    window.addEventListener('keydown', (e) => {
        unlockSound();
        if (e.key === 'Escape' && !e.repeat) queue.push([kBackDown, 0, 0, 0, 0]);
    });
    window.addEventListener('keyup', (e) => {
        if (e.key === 'Escape') queue.push([kBackUp, 0, 0, 0, 0]);
    });
    // The browser's back gesture is the game's back key, not a way out of the page.
    history.pushState({candy: true}, '');
    window.addEventListener('popstate', () => {
        history.pushState({candy: true}, '');
        queue.push([kBackDown, 0, 0, 0, 0], [kBackUp, 0, 0, 0, 0]);
    });

    // [SECTION] Sound: browsers start sound only after the first touch or key.
    let audio = null;
    const clips = new Map();   // name -> AudioBuffer
    const voices = new Map();  // voice id -> {source, name, loop, volume}
    function unlockSound() {
        if (!audio) {
            const Ctx = window.AudioContext || window.webkitAudioContext;
            if (!Ctx) return;
            audio = new Ctx();
            // Loops asked for before the first touch (the music) start now.
            voices.forEach((v, id) => { if (v.loop && !v.source) startVoice(id, v); });
        }
        if (audio.state === 'suspended') audio.resume();
    }
    document.addEventListener('visibilitychange', () => {
        if (!audio) return;
        if (document.hidden) audio.suspend(); else audio.resume();
    });
    function source(name, loop, volume) {
        const buffer = clips.get(name);
        if (!audio || !buffer) return null;
        const s = audio.createBufferSource();
        s.buffer = buffer;
        s.loop = loop;
        const gain = audio.createGain();
        gain.gain.value = volume;
        s.connect(gain).connect(audio.destination);
        s.start();
        s.gainNode = gain;
        return s;
    }
    function startVoice(id, v) {
        v.source = source(v.name, v.loop, v.volume);
        if (v.source) v.source.onended = () => { if (voices.get(id) === v) voices.delete(id); };
    }

    // [SECTION] Art: the SVG files come out of the preloaded assets, one image each.
    const images = new Map();
    function image(collection, sprite) {
        const key = collection + '/' + sprite;
        let img = images.get(key);
        if (img === undefined) {
            img = null;
            try {
                const bytes = FS.readFile('/assets/art/' + key + '.svg');
                const el = new Image();
                el.onload = () => images.set(key, el);
                el.src = URL.createObjectURL(new Blob([bytes], {type: 'image/svg+xml'}));
            } catch (_) {
                console.log('web: no art for ' + key);
            }
            images.set(key, null);
        }
        return img;
    }
    // Tinted copies, at the size they are drawn (rounded up, so a pulse reuses them).
    const tinted = new Map();
    function tint(img, key, r, gg, b, pw, ph) {
        const w = Math.min(2048, Math.ceil(pw / 32) * 32), h = Math.min(2048, Math.ceil(ph / 32) * 32);
        const k = key + '|' + r + ',' + gg + ',' + b + '|' + w + 'x' + h;
        let c = tinted.get(k);
        if (!c) {
            if (tinted.size > 512) tinted.clear();
            c = document.createElement('canvas');
            c.width = w;
            c.height = h;
            const t = c.getContext('2d');
            t.drawImage(img, 0, 0, w, h);
            t.globalCompositeOperation = 'multiply';
            t.fillStyle = rgb(r, gg, b);
            t.fillRect(0, 0, w, h);
            t.globalCompositeOperation = 'destination-in';
            t.drawImage(img, 0, 0, w, h);
            tinted.set(k, c);
        }
        return c;
    }
    function rgb(r, gg, b) {
        return 'rgb(' + Math.round(r * 255) + ',' + Math.round(gg * 255) + ',' + Math.round(b * 255) + ')';
    }
    let fontFamily = 'sans-serif';
    function loadFont() {
        try {
            const font = new FontFace('CandyText', FS.readFile('/fonts/DejaVuSans-Bold.ttf').buffer);
            font.load().then((f) => { document.fonts.add(f); fontFamily = 'CandyText, sans-serif'; });
        } catch (_) { /* sans-serif, then */ }
    }

    // [SECTION] Painting one frame's list.
    let frame = null;
    let camera = {cx: 0, cy: 0, half: 5};
    function drawWorld(ctx, it, vp) {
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
        const img = image(it.collection, it.sprite);
        if (!img) return;
        const white = it.f[0] >= 1 && it.f[1] >= 1 && it.f[2] >= 1;
        const px = Math.abs(w * s * Math.hypot(m00, m10)), py = Math.abs(h * s * Math.hypot(m01, m11));
        const src = white ? img : tint(img, it.collection + '/' + it.sprite, it.f[0], it.f[1], it.f[2], px, py);
        ctx.drawImage(src, -w / 2, -h / 2, w, h);
    }
    function drawUi(ctx, it, vp) {
        const k = vp.w / refWidth;
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.globalAlpha = Math.max(0, Math.min(1, it.f[3]));
        const x = vp.x + it.f[15] * k, y = vp.y + it.f[16] * k, w = it.f[17] * k, h = it.f[18] * k;
        const fill = Math.max(0, Math.min(1, it.f[19]));
        if (it.kind === 3) {  // text
            ctx.fillStyle = rgb(it.f[0], it.f[1], it.f[2]);
            ctx.font = 'bold ' + Math.round(it.f[20] * k) + 'px ' + fontFamily;
            ctx.textBaseline = 'middle';
            const align = ['left', 'center', 'right'][it.f[21]] || 'center';
            ctx.textAlign = align;
            const tx = align === 'left' ? x : align === 'right' ? x + w : x + w / 2;
            ctx.fillText(it.text, tx, y + h / 2);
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
            const img = image(it.collection, it.sprite);
            if (img) {
                const white = it.f[0] >= 1 && it.f[1] >= 1 && it.f[2] >= 1;
                ctx.drawImage(white ? img : tint(img, it.collection + '/' + it.sprite, it.f[0], it.f[1], it.f[2], w, h), x, y, w, h);
            }
        }
        ctx.restore();
    }
    // World items under one or more masks are drawn on a layer first; each mask then cuts its
    // shape out of that layer, and what lies behind (other orders, the background) shows.
    function paintWorld(items, vp) {
        const masks = items.filter((it) => it.kind === 1);
        const masksOf = (it) => masks.filter((m) => it.f[12] >= m.f[13] && it.f[12] <= m.f[14]);
        let i = 0;
        const sprites = items.filter((it) => it.kind !== 1);
        while (i < sprites.length) {
            const set = masksOf(sprites[i]);
            if (set.length === 0) {
                drawWorld(g, sprites[i++], vp);
                continue;
            }
            const key = set.map((m) => masks.indexOf(m)).join(',');
            if (layer.width !== canvas.width || layer.height !== canvas.height) {
                layer.width = canvas.width;
                layer.height = canvas.height;
            }
            lg.setTransform(1, 0, 0, 1, 0, 0);
            lg.globalCompositeOperation = 'source-over';
            lg.clearRect(0, 0, layer.width, layer.height);
            while (i < sprites.length &&
                   masksOf(sprites[i]).map((m) => masks.indexOf(m)).join(',') === key) {
                drawWorld(lg, sprites[i++], vp);
            }
            lg.globalCompositeOperation = 'destination-out';
            for (const m of set) drawWorld(lg, m, vp);
            lg.globalCompositeOperation = 'source-over';
            g.setTransform(1, 0, 0, 1, 0, 0);
            g.globalAlpha = 1;
            g.drawImage(layer, 0, 0);
        }
    }

    let frames = 0;
    let saving = false, saveAgain = false;
    let costSum = 0, costCount = 0;
    return {
        width() { fit(); return canvas.width; },
        height() { return canvas.height; },
        takeEvent(out) {
            if (queue.length === 0) return 0;
            const e = queue.shift();
            for (let i = 0; i < 5; ++i) HEAPF32[(out >> 2) + i] = e[i];
            return 1;
        },
        setCursor(visible) { canvas.style.cursor = visible ? 'default' : 'none'; },
        begin(r, gg, b, cx, cy, half, fx, fy, fw, fh) {
            vp = {x: fx, y: fy, w: Math.max(1, fw), h: Math.max(1, fh)};
            frame = {clear: rgb(r, gg, b), bars: rgb(r * 0.8, gg * 0.8, b * 0.8), world: [], ui: [], overlay: []};
            camera = {cx: cx, cy: cy, half: half};
        },
        item(layerIndex, kind, collection, sprite, text, ptr) {
            const f = HEAPF32.slice(ptr >> 2, (ptr >> 2) + 22);
            const it = {kind: kind, collection: collection, sprite: sprite, text: text, f: f};
            [frame.world, frame.ui, frame.overlay][layerIndex].push(it);
        },
        end() {
            g.setTransform(1, 0, 0, 1, 0, 0);
            g.globalAlpha = 1;
            g.globalCompositeOperation = 'source-over';
            // The bars beside the game, in a deeper shade of its own background.
            g.fillStyle = frame.bars;
            g.fillRect(0, 0, canvas.width, canvas.height);
            g.fillStyle = frame.clear;
            g.fillRect(vp.x, vp.y, vp.w, vp.h);
            g.save();
            g.beginPath();
            g.rect(vp.x, vp.y, vp.w, vp.h);
            g.clip();
            paintWorld(frame.world, vp);
            for (const it of frame.ui) drawUi(g, it, vp);
            for (const it of frame.overlay) drawUi(g, it, vp);
            g.restore();
            if (++frames === 1) console.log('web: first frame drawn at ' + Math.round(performance.now()) + ' ms');
        },
        addClip(name, ptr, count, rate, channels) {
            const frames = Math.floor(count / channels);
            const buffer = new AudioBuffer({length: Math.max(1, frames), numberOfChannels: channels, sampleRate: rate});
            for (let c = 0; c < channels; ++c) {
                const data = buffer.getChannelData(c);
                for (let i = 0; i < frames; ++i) data[i] = HEAP16[(ptr >> 1) + i * channels + c] / 32768;
            }
            clips.set(name, buffer);
        },
        playVoice(id, name, loop, volume) {
            this.stopVoice(id);
            const v = {source: null, name: name, loop: !!loop, volume: volume};
            voices.set(id, v);
            startVoice(id, v);
        },
        stopVoice(id) {
            const v = voices.get(id);
            if (v && v.source) { v.source.onended = null; try { v.source.stop(); } catch (_) { /* ended */ } }
            voices.delete(id);
        },
        playOneShot(name, volume) { source(name, false, volume); },
        // The sound switches of the parents' corner reach a voice that is already playing.
        setVoiceVolume(id, volume) {
            const v = voices.get(id);
            if (!v) return;
            v.volume = volume;
            if (v.source && v.source.gainNode) v.source.gainNode.gain.value = volume;
        },
        // One write to the browser's storage at a time; changes meanwhile go with the next.
        saveSettings() {
            if (saving) { saveAgain = true; return; }
            saving = true;
            FS.syncfs(false, (err) => {
                if (err) console.log('settings: cannot be saved (' + err + ')');
                saving = false;
                if (saveAgain) { saveAgain = false; this.saveSettings(); }
            });
        },
        openUrl(url) { window.open(url, '_blank', 'noopener'); },
        started(referenceWidth) { refWidth = referenceWidth; loadFont(); document.body.classList.add('running'); },
        goodbye() {
            if (audio) audio.suspend();
            document.getElementById('goodbye').classList.add('shown');
        },
        // For the browser test: world units to page (CSS) pixels through this frame's camera.
        worldToPage(x, y) {
            const s = vp.h / (2 * camera.half);
            const r = canvas.getBoundingClientRect();
            const px = vp.x + vp.w / 2 + (x - camera.cx) * s, py = vp.y + vp.h / 2 - (y - camera.cy) * s;
            return [r.left + px * r.width / canvas.width, r.top + py * r.height / canvas.height];
        },
        // For the browser test: reference UI pixels (720 x 1280) to page (CSS) pixels.
        referenceToPage(x, y) {
            const k = vp.w / refWidth;
            const r = canvas.getBoundingClientRect();
            const px = vp.x + x * k, py = vp.y + y * k;
            return [r.left + px * r.width / canvas.width, r.top + py * r.height / canvas.height];
        },
        dump() { return JSON.parse(UTF8ToString(Module._candy_web_dump())); },
        // The game's own share of a frame (input, the frame, handing the list to the canvas),
        // in milliseconds on average since the last call.
        noteFrameCost(ms) { costSum += ms; ++costCount; },
        frameCost() {
            const avg = costCount ? costSum / costCount : 0;
            costSum = 0;
            costCount = 0;
            return avg;
        },
    };
})();
