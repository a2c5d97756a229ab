// The page's half of the web backend, linked in front of the program (after the painters): the
// canvas and its painter, the event queue the frame loop reads, WebAudio, the settings in the
// browser's storage, links, and the goodbye screen.
/* global Module, FS, IDBFS, HEAPF32, HEAP16, HEAPU8, addRunDependency, removeRunDependency,
          candyGlPainter, candyCanvas2dPainter */

// The game's debug log reads as plain console lines. The page keeps the last of them, and every
// script error, for the browser test to read in each engine (WebKit's driver shows no console).
const candyLog = [], candyErrors = [];
// One of the page's words (index.html) in the language the page is in.
function pageWord(key, english) {
    const w = typeof candyWords !== 'undefined' && candyWords[window.candyPageLanguage || 'en'];
    return (w && w[key]) || english;
}
function candySay(text) {
    candyLog.push(String(text));
    if (candyLog.length > 500) candyLog.shift();
    console.log(text);
}
function candyError(text) {
    if (candyErrors.length < 50) candyErrors.push('page error: ' + text);
    candySay('page error: ' + text);
}
Module.print = candySay;
Module.printErr = candySay;
window.addEventListener('error', (e) => candyError(e.message));
window.addEventListener('unhandledrejection', (e) => candyError((e.reason && e.reason.message) || e.reason));

// One tab of the game writes the browser's storage at a time: each tab plays on a copy of its
// own, and a copy written back replaces the storage whole (another tab's candies and settings
// with it). A second tab reads what is there and plays on without writing, and says so.
Module.candyStorageOwned = true;

Module.preRun = Module.preRun || [];
Module.preRun.push(() => {
    // The settings folder lives in the browser's storage and survives a reload.
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('candy-settings');
    let waiting = 2;
    const ready = () => { if (--waiting === 0) removeRunDependency('candy-settings'); };
    FS.syncfs(true, (err) => {
        if (err) candySay('settings: the browser storage cannot be read (' + err + ')');
        ready();
    });
    if (!navigator.locks) { ready(); return; }  // an older browser: every tab writes
    // Held as long as the tab lives. A tab just reloaded may find the old page's hold not yet
    // let go of: a moment's wait tells that from another tab.
    const stop = new AbortController();
    const timer = setTimeout(() => stop.abort(), 1500);
    navigator.locks.request('candy-data', {signal: stop.signal}, () => {
        clearTimeout(timer);
        ready();
        return new Promise(() => {});
    }).catch(() => {
        Module.candyStorageOwned = false;
        candySay('settings: another tab of the game is open: this one plays on without ' +
                    'keeping its settings or candies');
        ready();
    });
});

Module.candyWeb = (() => {
    let canvas = document.getElementById('game');  // replaced once if the GPU takes over
    // Enough for every phone to be sharp (1170 x 2532 is 2.96 million); a bigger screen (a
    // tablet at 3x) gets fewer pixels than it has rather than a frame the GPU cannot keep up with.
    const kMaxBackingPixels = 3.0e6;

    // [SECTION] Size: the canvas covers the page in device pixels, so it is sharp on high-DPI
    // screens. Where the game's 9:16 picture lies in it (its safe frame) the program says with
    // every frame, so the page paints exactly where the taps are read.
    // Its size on the page, read again only when it changes: a read of it each frame costs a
    // style pass whenever anything on the page has changed since the last one.
    let cssSize = null;
    const sized = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => { cssSize = null; });
    function observe() { if (sized) sized.observe(canvas); }
    observe();
    window.addEventListener('resize', () => { cssSize = null; });
    function fit() {
        if (!cssSize || !sized) cssSize = [canvas.clientWidth, canvas.clientHeight];
        const cw = cssSize[0], ch = cssSize[1];
        const dpr = Math.min(window.devicePixelRatio || 1, Math.sqrt(kMaxBackingPixels / Math.max(1, cw * ch)));
        const w = Math.max(1, Math.round(cw * dpr));
        const h = Math.max(1, Math.round(ch * dpr));
        if (canvas.width !== w || canvas.height !== h) {
            canvas.width = w;
            canvas.height = h;
        }
    }
    // What the phone keeps for itself at the screen's edges (a notch, a home bar), in canvas
    // pixels: the browser gives it to CSS only, as env(safe-area-inset-*), which pads the
    // page's hidden #safe-area element. Read again only when the canvas changes size (a turn
    // of the phone), as reading a computed style costs a style pass.
    let insetsFor = '', insetsRead = [0, 0, 0, 0];
    function readInsets() {
        if (!cssSize) fit();
        const key = cssSize + '@' + canvas.width + 'x' + canvas.height;
        if (key === insetsFor) return insetsRead;
        insetsFor = key;
        const probe = document.getElementById('safe-area');
        if (!probe) return insetsRead;
        const s = getComputedStyle(probe);
        const kx = canvas.width / Math.max(1, cssSize[0]), ky = canvas.height / Math.max(1, cssSize[1]);
        const px = (v) => Math.max(0, parseFloat(v) || 0);
        insetsRead = [px(s.paddingTop) * ky, px(s.paddingRight) * kx, px(s.paddingBottom) * ky, px(s.paddingLeft) * kx];
        return insetsRead;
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
    function listen(el) {
        el.addEventListener('pointerdown', (e) => {
            e.preventDefault();
            unlockSound();
            try { el.setPointerCapture(e.pointerId); } catch (_) { /* already gone */ }
            push(kDown, e);
        });
        el.addEventListener('pointermove', (e) => { e.preventDefault(); push(kMove, e); });
        el.addEventListener('pointerup', (e) => { e.preventDefault(); push(kUp, e); });
        el.addEventListener('pointercancel', (e) => push(kCancel, e));
    }
    listen(canvas);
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

    // [SECTION] Art: the SVG files come out of the art pack of the preloaded assets (one file
    // for them all: a line of JSON, {"collection/sprite": [offset, length]}, then the SVGs one
    // after another), one image each. An image that comes in after its first frame asks for
    // that frame to be painted again.
    let pack = null;
    function packed(key) {
        if (!pack) {
            const bytes = FS.readFile('/art.pack');
            const line = bytes.indexOf(10);
            pack = {bytes: bytes, base: line + 1,
                    index: JSON.parse(new TextDecoder().decode(bytes.subarray(0, line)))};
        }
        const at = pack.index[key];
        if (!at) throw new Error('no art ' + key);
        return pack.bytes.subarray(pack.base + at[0], pack.base + at[0] + at[1]);
    }
    // The painters rasterise art at the size it is drawn at, each side rounded up on its own
    // (see `bucket`), so a raster's aspect is a little off the art's own. Chromium and WebKit
    // stretch an SVG to whatever box it is drawn into; Gecko lays the SVG out in that box and
    // keeps its aspect (world art about 5% narrower, a pale strip down each side of a
    // backdrop). Told to fill the box it gets, the art stretches alike in every engine.
    function stretched(svg) {
        return new TextDecoder().decode(svg).replace(/<svg\b[^>]*/, (tag) =>
            tag.replace(/\spreserveAspectRatio\s*=\s*("[^"]*"|'[^']*')/, '') + ' preserveAspectRatio="none"');
    }
    const images = new Map();
    let artPending = 0, repaint = false, whole = false;
    let arrived = new Set();  // art that came in since the last painted frame
    function image(collection, sprite) {
        const key = collection + '/' + sprite;
        let img = images.get(key);
        if (img === undefined) {
            img = null;
            try {
                // A kept candy: its file in the browser's storage (after '|' comes its version).
                const picture = collection === '@file';
                const bytes = picture ? FS.readFile(sprite.slice(0, sprite.lastIndexOf('|'))) : stretched(packed(key));
                const el = new Image();
                ++artPending;
                el.onload = () => { images.set(key, el); --artPending; arrived.add(key); repaint = true; };
                el.onerror = () => { --artPending; candySay('web: the art for ' + key + ' cannot be read'); };
                el.src = URL.createObjectURL(new Blob([bytes], {type: picture ? 'image/png' : 'image/svg+xml'}));
            } catch (_) {
                candySay('web: no art for ' + key);
            }
            images.set(key, null);
        }
        return img;
    }
    function rgb(r, gg, b) {
        return 'rgb(' + Math.round(r * 255) + ',' + Math.round(gg * 255) + ',' + Math.round(b * 255) + ')';
    }
    let fontFamily = 'sans-serif';
    function loadFont() {
        try {
            const font = new FontFace('CandyText', FS.readFile('/fonts/DejaVuSans-Bold.ttf').buffer);
            font.load().then((f) => { document.fonts.add(f); fontFamily = 'CandyText, sans-serif'; repaint = whole = true; });
        } catch (_) { /* sans-serif, then */ }
    }
    // World items in runs the painters draw in turn: items side by side that the same masks
    // hide form one run with those masks; the rest form runs without.
    function maskedRuns(items) {
        const masks = items.filter((it) => it.kind === 1);
        const runs = [];
        for (const it of items) {
            if (it.kind === 1) continue;
            const set = masks.filter((m) => it.f[12] >= m.f[13] && it.f[12] <= m.f[14]);
            const last = runs[runs.length - 1];
            if (last && last.masks.length === set.length && last.masks.every((m, i) => m === set[i])) {
                last.items.push(it);
            } else {
                runs.push({masks: set, items: [it]});
            }
        }
        return runs;
    }
    // What the painters ask of the page.
    const art = {
        refWidth: () => refWidth,
        // A size in pixels rounded up to the next step of an eighth of its power of two (at
        // least 16): art drawn a little smaller than it was rasterised stays sharp, and a
        // pulsing button needs only a few rasters.
        bucket(px, max) {
            const p = Math.max(1, px);
            const step = Math.max(16, Math.pow(2, Math.floor(Math.log2(p))) / 8);
            return Math.min(max, Math.ceil(p / step) * step);
        },
        image: image,
        rgb: rgb,
        // Rounded down, as the window does: a text fitted to its box stays inside it.
        font: (px) => 'bold ' + Math.floor(px + 0.01) + 'px ' + fontFamily,
        // From one line of a text to the next, in font sizes: the font's own ascent and
        // descent, as the program fits the lines by (platform/render/text_fit.hpp).
        lineSpacing: (1901 + 483) / 2048,
        maskedRuns: maskedRuns,
        repaint: () => { repaint = whole = true; },
        // The art ("collection/sprite") that came in since the last painted frame.
        arrived: () => arrived,
        // A UI rectangle on the canvas; a backdrop over the whole reference layout (a loading
        // panel, a full-screen ad) covers the whole canvas, cropped rather than squeezed, as
        // the native painter draws it.
        uiRect(it, vp, cw, ch) {
            const k = vp.w / refWidth;
            let x = vp.x + it.f[15] * k, y = vp.y + it.f[16] * k, w = it.f[17] * k, h = it.f[18] * k;
            const backdrop = it.kind !== 3 && it.f[19] >= 1 && it.f[15] <= 0 && it.f[16] <= 0 &&
                             it.f[15] + it.f[17] >= refWidth && it.f[16] + it.f[18] >= refWidth * 16 / 9;
            if (backdrop) {
                const s = Math.max(cw / w, ch / h), cx = x + w / 2, cy = y + h / 2;
                w *= s;
                h *= s;
                x = Math.min(0, Math.max(cw - w, cx - w / 2));
                y = Math.min(0, Math.max(ch - h, cy - h / 2));
            }
            return [x, y, w, h];
        },
        // A button that does not answer now: its colours pulled most of the way to grey and a
        // little lighter, as the window's painter greys them, and drawn a little see-through.
        // The painters grey a raster's own pixels once, when they make it: a canvas filter on
        // every drawing held the decoration stage to a few frames a second while a grid of
        // greyed tiles closed, and WebKit's canvas has no filter at all.
        greyed(pixels) {
            const p = pixels.data;
            for (let i = 0; i < p.length; i += 4) {
                const grey = 0.3 * p[i] + 0.59 * p[i + 1] + 0.11 * p[i + 2];
                for (let c = i; c < i + 3; ++c) {
                    const v = grey + (p[c] - grey) * 0.2;
                    p[c] = v + (255 - v) * 0.25;
                }
            }
            return pixels;
        },
        mutedAlpha: 0.7,
    };

    // [SECTION] Painting. The frame comes from the program as numbers (see web_backend.cpp):
    // the clear colour, the camera, the safe frame (x, y, w, h in canvas pixels), the three
    // layers' counts, then each item as kind,
    // collection, sprite and text (numbers of names sent before) and 23 numbers the painters
    // read as `f`. The GPU draws it; the Canvas 2D painter where WebGL is refused, and where
    // the browser would run WebGL in software only: there every WebGL frame is read back whole
    // for the compositor (a phone-sized canvas at 3x held the main thread to 20 frames a
    // second), while Canvas 2D paints only what changed.
    //
    // Which it is, a worker finds out (making a WebGL context can take a tenth of a second);
    // Canvas 2D paints until it answers, and a GPU then takes over on a new canvas in the old
    // one's place (a canvas keeps the kind of context it was first given).
    // `?painter=webgl` or `?painter=2d` in the page's address chooses for a test.
    // WebKit names every GPU "Apple GPU" (and, like Gecko, takes failIfMajorPerformanceCaveat
    // as no more than a wish), so there it gets WebGL whatever runs it: on an iPhone, iPad or
    // Mac that is the GPU; on a Linux machine without one, WebKitGTK's software GL, which there
    // paints about as fast as its Canvas 2D (21 against 20 ms a frame on two cores).
    const kSoftware = /swiftshader|llvmpipe|softpipe|software/i;
    function rendererName(t) {
        const info = t.getExtension('WEBGL_debug_renderer_info');
        return String(t.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : t.RENDERER));
    }
    // Calls back with the renderer's name, or null where there is no WebGL.
    function probeGpu(done) {
        const here = () => {
            const probe = document.createElement('canvas');
            const t = probe.getContext('webgl2') || probe.getContext('webgl');
            if (!t) return null;
            const name = rendererName(t);
            const lose = t.getExtension('WEBGL_lose_context');
            if (lose) lose.loseContext();
            return name;
        };
        if (typeof Worker === 'undefined' || typeof OffscreenCanvas === 'undefined') {
            done(here());
            return;
        }
        const source = 'const t = new OffscreenCanvas(1, 1).getContext("webgl2") || ' +
            'new OffscreenCanvas(1, 1).getContext("webgl"); ' + rendererName.toString() +
            '; postMessage(t ? rendererName(t) : null);';
        const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
        const worker = new Worker(url);
        const finish = (name) => {
            worker.terminate();
            URL.revokeObjectURL(url);
            done(name === null ? here() : name);  // a worker without WebGL: ask the page's
        };
        worker.onmessage = (e) => finish(e.data);
        worker.onerror = () => finish(null);
    }
    function takeGpu(name) {
        const fresh = canvas.cloneNode(false);
        const gl = candyGlPainter(fresh, art, asked === 'webgl');
        if (!gl) return;
        canvas.replaceWith(fresh);
        if (sized) sized.disconnect();
        canvas = fresh;
        cssSize = null;
        observe();
        listen(canvas);
        fit();
        painter = gl;
        repaint = whole = true;
        candySay('web: painting with ' + painter.kind + (name ? ' (' + name + ')' : ''));
        paintFrame();
    }
    const kItemFloats = 27;
    let names = [];
    let frame = null;
    let camera = {cx: 0, cy: 0, half: 5};
    let paintedW = 0, paintedH = 0, frames = 0;
    let picture = null;  // the last candy picture painted, until the program takes it
    // The last picture's cost in milliseconds: painted and encoded, and until it was in the
    // browser's storage (null while the write is still on its way).
    let pictureCosts = {started: Infinity, painted: null, stored: null};
    function decode(ptr, n) {
        const v = HEAPF32.slice(ptr >> 2, (ptr >> 2) + n);
        camera = {cx: v[3], cy: v[4], half: v[5]};
        vp = {x: v[6], y: v[7], w: Math.max(1, v[8]), h: Math.max(1, v[9])};
        const f = {clear: [v[0], v[1], v[2]], camera: camera, world: [], ui: [], overlay: []};
        let o = 13;
        [[f.world, v[10]], [f.ui, v[11]], [f.overlay, v[12]]].forEach(([list, count]) => {
            for (let i = 0; i < count; ++i, o += kItemFloats) {
                list.push({kind: v[o], collection: names[v[o + 1]], sprite: names[v[o + 2]],
                           text: names[v[o + 3]], f: v.subarray(o + 4, o + kItemFloats)});
            }
        });
        return f;
    }
    function paintFrame() {
        if (!frame) return;
        const all = whole || canvas.width !== paintedW || canvas.height !== paintedH;
        repaint = whole = false;
        paintedW = canvas.width;
        paintedH = canvas.height;
        painter.paint(frame, vp, all);
        arrived = new Set();
        if (++frames === 1) {
            // The splash picture of the loading screen gives way to the game's own.
            document.body.classList.add('running');
            candySay('web: first frame drawn at ' + Math.round(performance.now()) + ' ms');
            if (asked !== 'webgl' && asked !== '2d') setTimeout(chooseGpu, 0);
            keepForOffline();
        }
    }

    // The service worker that keeps the game for playing offline is asked for once the game has
    // all its files: it fills its cache from what this visit has fetched, where asked for at
    // the start it fetched the whole game a second time beside the page.
    function keepForOffline() {
        if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
        navigator.serviceWorker.register('sw.js').catch(() => { /* plays online only */ });
    }

    const asked = new URLSearchParams(location.search).get('painter');
    let painter = candyCanvas2dPainter(canvas, art);
    // The question waits for the first frame (a task of its own after it): until then the
    // start has the page's time to itself.
    function chooseGpu() {
        probeGpu((name) => {
            if (name && !kSoftware.test(name)) takeGpu(name);
            else candySay('web: painting with canvas 2d (' + (name ? 'WebGL here is software: ' + name : 'no WebGL') + ')');
        });
    }
    if (asked === 'webgl') takeGpu();

    let saving = false, saveAgain = false;
    let costSum = 0, costCount = 0;
    return {
        width() { fit(); return canvas.width; },
        height() { return canvas.height; },
        // The insets (top, right, bottom, left) into four floats at `out`.
        insets(out) {
            const v = readInsets();
            for (let i = 0; i < 4; ++i) HEAPF32[(out >> 2) + i] = v[i];
        },
        takeEvent(out) {
            if (queue.length === 0) return 0;
            const e = queue.shift();
            for (let i = 0; i < 5; ++i) HEAPF32[(out >> 2) + i] = e[i];
            return 1;
        },
        setCursor(visible) {
            const cursor = visible ? 'default' : 'none';
            if (canvas.style.cursor !== cursor) canvas.style.cursor = cursor;  // (a write restyles the page)
        },
        name(id, text) { names[id] = text; },
        forgetNames() { names = []; },
        paint(ptr, n) {
            frame = decode(ptr, n);
            paintFrame();
        },
        // The same list as last frame: the picture stands, unless the canvas changed size
        // (which clears it) or art it was waiting for has come.
        unchanged() {
            if (repaint || canvas.width !== paintedW || canvas.height !== paintedH) paintFrame();
        },
        artPending() { return artPending; },
        painter() { return painter.kind; },
        addClip(name, ptr, count, rate, channels) {
            const frames = Math.floor(count / channels);
            const buffer = new AudioBuffer({length: Math.max(1, frames), numberOfChannels: channels, sampleRate: rate});
            for (let c = 0; c < channels; ++c) {
                const data = buffer.getChannelData(c);
                for (let i = 0; i < frames; ++i) data[i] = HEAP16[(ptr >> 1) + i * channels + c] / 32768;
            }
            clips.set(name, buffer);
            voices.forEach((v, id) => { if (audio && v.name === name && v.loop && !v.source) startVoice(id, v); });
        },
        soundReady() { return audio ? 1 : 0; },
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
            if (!Module.candyStorageOwned) return;
            if (saving) { saveAgain = true; return; }
            saving = true;
            const began = performance.now();
            FS.syncfs(false, (err) => {
                if (err) candySay('settings: cannot be saved (' + err + ')');
                if (!err && pictureCosts.stored === null && began >= pictureCosts.started)
                    pictureCosts.stored = performance.now() - pictureCosts.started;
                saving = false;
                if (saveAgain) { saveAgain = false; this.saveSettings(); }
            });
        },
        openUrl(url) { window.open(url, '_blank', 'noopener'); },
        // The grown-ups' words changed language (the parents' corner): the page's follow.
        language(code) { if (window.candyLanguage) window.candyLanguage(code); },
        // [SECTION] Candy pictures: painted by the 2D painter on a canvas of their own (the
        // screen's camera and frame stay as they are), cut square, kept as PNG bytes until
        // the program takes them.
        paintPicture(ptr, n, w, h, cropX, cropY, size) {
            const keepCamera = camera, keepVp = vp;
            const began = performance.now();
            let bytes = null;
            try {
                const f = decode(ptr, n);
                const pictureVp = vp;
                const full = document.createElement('canvas');
                full.width = w;
                full.height = h;
                const p = candyCanvas2dPainter(full, art);
                if (p) {
                    p.paint(f, pictureVp, true);
                    const square = document.createElement('canvas');
                    square.width = size;
                    square.height = size;
                    square.getContext('2d').drawImage(full, cropX, cropY, size, size, 0, 0, size, size);
                    const data = square.toDataURL('image/png');
                    const text = atob(data.slice(data.indexOf(',') + 1));
                    bytes = new Uint8Array(text.length);
                    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
                }
            } finally {
                camera = keepCamera;
                vp = keepVp;
            }
            picture = bytes;
            pictureCosts = {started: began, painted: performance.now() - began, stored: null};
            return bytes ? bytes.length : 0;
        },
        takePicture(ptr) {
            if (picture) HEAPU8.set(picture, ptr);
            picture = null;
        },
        // A grown-up's "save": the share sheet with the picture where the browser has one,
        // else a download of it.
        sharePicture(path, name) {
            let bytes;
            try { bytes = FS.readFile(path); } catch (_) { candySay('candies: ' + path + ' cannot be read'); return; }
            const file = new File([bytes], name, {type: 'image/png'});
            if (navigator.canShare && navigator.canShare({files: [file]})) {
                navigator.share({files: [file], title: pageWord('shared', 'My candy')}).catch((e) => candySay('candies: not shared (' + e + ')'));
                return;
            }
            const a = document.createElement('a');
            a.href = URL.createObjectURL(file);
            a.download = name;
            document.body.appendChild(a);
            a.click();
            a.remove();
            setTimeout(() => URL.revokeObjectURL(a.href), 10000);
        },
        started(referenceWidth) { refWidth = referenceWidth; loadFont(); },
        goodbye() {
            if (audio) audio.suspend();
            document.getElementById('goodbye').classList.add('shown');
        },
        // For the browser test: the clips the page has, and the loops sounding now.
        sound() {
            const loops = [];
            voices.forEach((v) => { if (v.loop && v.source) loops.push(v.name); });
            return {clips: [...clips.keys()], loops: loops};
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
        // For the browser test: this frame painted by the WebGL painter (in software too) and
        // by the Canvas 2D one, each on a canvas of the page's size, and how far apart the
        // pictures are: the mean difference of a channel (0-255) and the share of pixels where
        // a channel is more than `far` apart. Null where the browser has no WebGL at all.
        // `masked`: with a mask over every order added (the shape of the frame's last world
        // sprite, larger and moved aside), which the main page and the kitchen do not have.
        comparePainters(far, pictures, masked) {
            const made = () => {
                const c = document.createElement('canvas');
                c.width = canvas.width;
                c.height = canvas.height;
                return c;
            };
            const gl = candyGlPainter(made(), art, true);
            if (!gl || !frame) return null;
            let shown = frame;
            const shape = frame.world.filter((it) => it.kind === 0 && it.sprite).pop();
            if (masked && shape) {
                const f = Float32Array.from(shape.f);
                f[4] *= 1.5; f[5] *= 1.5; f[6] *= 1.5; f[7] *= 1.5;  // larger
                f[8] -= 1;  // a unit to the left
                f[3] = 1;
                f[13] = -1e6; f[14] = 1e6;  // every order
                shown = Object.assign({}, frame, {world: frame.world.concat([Object.assign({}, shape, {kind: 1, f: f})])});
            }
            const flat = candyCanvas2dPainter(made(), art);
            gl.paint(shown, vp, true);
            const a = gl.pixels();
            flat.paint(shown, vp, true);
            const b = flat.pixels();
            let sum = 0, off = 0;
            for (let i = 0; i < a.length; i += 4) {
                let worst = 0;
                for (let c = 0; c < 3; ++c) {
                    const d = Math.abs(a[i + c] - b[i + c]);
                    sum += d;
                    if (d > worst) worst = d;
                }
                if (worst > far) ++off;
            }
            const pixels = a.length / 4;
            const png = (px) => {
                const c = made();
                c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(px), c.width, c.height), 0, 0);
                return c.toDataURL('image/png');
            };
            return {painter: gl.kind, width: canvas.width, height: canvas.height,
                    mean: sum / (pixels * 3), off: off / pixels,
                    pictures: pictures ? [png(a), png(b)] : undefined};
        },
        // For the browser test: the page's canvas as the Canvas 2D painter has painted it,
        // frame after frame only where each changed (over what stays under it, see
        // painter_2d.js), against this frame painted whole on a canvas of its own: the mean
        // difference of a channel (0-255), and the share of pixels where one is more than `far`
        // apart. Null while another painter paints the page.
        compareShown(far) {
            if (!frame || painter.kind !== 'canvas 2d') return null;
            const c = document.createElement('canvas');
            c.width = canvas.width;
            c.height = canvas.height;
            const whole = candyCanvas2dPainter(c, art);
            whole.paint(frame, vp, true);
            const a = painter.pixels(), b = whole.pixels();
            let sum = 0, off = 0;
            for (let i = 0; i < a.length; i += 4) {
                let worst = 0;
                for (let k = 0; k < 3; ++k) {
                    const d = Math.abs(a[i + k] - b[i + k]);
                    sum += d;
                    if (d > worst) worst = d;
                }
                if (worst > far) ++off;
            }
            const pixels = a.length / 4;
            return {mean: sum / (pixels * 3), off: off / pixels, width: c.width, height: c.height};
        },
        // For the browser test: this frame's list as plain data (for another engine to paint
        // with `paintList`), with the canvas's size and the safe frame.
        frameList() {
            if (!frame) return null;
            const items = (list) => list.map((it) => ({kind: it.kind, collection: it.collection, sprite: it.sprite,
                                                        text: it.text, f: Array.from(it.f)}));
            return {size: [canvas.width, canvas.height], vp: vp, clear: Array.from(frame.clear), camera: frame.camera,
                    world: items(frame.world), ui: items(frame.ui), overlay: items(frame.overlay)};
        },
        // For the browser test: a list from `frameList` painted by the WebGL painter ('webgl',
        // in software too) or the Canvas 2D one ('2d') on a canvas of the list's size, as a PNG
        // data URL. Null while its art is still on its way (ask again), or where there is no
        // WebGL.
        paintList(list, kind) {
            const all = list.world.concat(list.ui, list.overlay);
            let ready = true;
            for (const it of all) if (it.sprite && it.kind !== 3 && !image(it.collection, it.sprite)) ready = false;
            if (!ready) return null;
            const c = document.createElement('canvas');
            c.width = list.size[0];
            c.height = list.size[1];
            const p = kind === 'webgl' ? candyGlPainter(c, art, true) : candyCanvas2dPainter(c, art);
            if (!p) return null;
            const items = (l) => l.map((it) => Object.assign({}, it, {f: Float32Array.from(it.f)}));
            const keepCamera = camera;
            camera = list.camera;
            try {
                p.paint({clear: list.clear, camera: list.camera, world: items(list.world), ui: items(list.ui),
                         overlay: items(list.overlay)}, list.vp, true);
            } finally {
                camera = keepCamera;
            }
            const out = document.createElement('canvas');
            out.width = c.width;
            out.height = c.height;
            out.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(p.pixels()), c.width, c.height), 0, 0);
            return out.toDataURL('image/png');
        },
        // For the browser test: does each piece of art of this frame fill the box it is drawn in
        // as its own picture stretched to that box would? Each is rasterised as the painters
        // rasterise it (at the rounded-up size of the box), and beside it its picture at its own
        // size scaled to the same box as pixels, which every engine stretches; where they are
        // opaque must agree. The worst art: its name, the raster's size, and how many pixels
        // an edge of its opaque part lies off (left, top, right, bottom). Null while art is on
        // its way.
        artFit() {
            if (!frame) return null;
            const s = vp.h / (2 * camera.half);
            const sizes = new Map();  // key -> {collection, sprite, w, h}
            for (const it of frame.world) {
                if (it.kind !== 0 || !it.sprite) continue;
                const w = art.bucket(Math.abs(it.f[10] * s * Math.hypot(it.f[4], it.f[6])), 2048);
                const h = art.bucket(Math.abs(it.f[11] * s * Math.hypot(it.f[5], it.f[7])), 2048);
                sizes.set(it.collection + '/' + it.sprite + '|' + w + 'x' + h, {collection: it.collection, sprite: it.sprite, w: w, h: h});
            }
            for (const it of frame.ui.concat(frame.overlay)) {
                if (it.kind === 3 || !it.sprite) continue;
                const r = art.uiRect(it, vp, canvas.width, canvas.height);
                const w = art.bucket(r[2], 2048), h = art.bucket(r[3], 2048);
                sizes.set(it.collection + '/' + it.sprite + '|' + w + 'x' + h, {collection: it.collection, sprite: it.sprite, w: w, h: h});
            }
            const opaque = (c) => {
                const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
                let x0 = c.width, y0 = c.height, x1 = -1, y1 = -1;
                for (let y = 0; y < c.height; ++y) {
                    for (let x = 0; x < c.width; ++x) {
                        if (d[(y * c.width + x) * 4 + 3] < 128) continue;
                        x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y);
                    }
                }
                return [x0, y0, x1, y1];
            };
            const sheet = (w, h) => { const c = document.createElement('canvas'); c.width = w; c.height = h; return c; };
            let worst = {art: null, size: [0, 0], off: [0, 0, 0, 0], pixels: 0, count: sizes.size};
            for (const key of sizes.keys()) {  // (no destructuring: the build's minifier loses it)
                const a0 = sizes.get(key), w = a0.w, h = a0.h;
                if (a0.collection === '@file') continue;
                const img = image(a0.collection, a0.sprite);
                if (!img) return null;
                const drawn = sheet(w, h);
                drawn.getContext('2d').drawImage(img, 0, 0, w, h);
                const own = sheet(img.naturalWidth || img.width, img.naturalHeight || img.height);
                own.getContext('2d').drawImage(img, 0, 0, own.width, own.height);
                const scaled = sheet(w, h);
                scaled.getContext('2d').drawImage(own, 0, 0, w, h);
                const a = opaque(drawn), b = opaque(scaled);
                const off = a.map((v, i) => v - b[i]);
                const pixels = Math.max(...off.map(Math.abs));
                if (pixels > worst.pixels) worst = {art: key, size: [w, h], off: off, pixels: pixels, count: sizes.size};
            }
            return worst;
        },
        // For the browser test: one sprite, muted or not, painted by the WebGL painter (in
        // software too) or the Canvas 2D one over the colour `clear` on a small canvas of its
        // own, filling most of it: its RGBA bytes, top row first. Null while the art is still
        // on its way (ask again), or where there is no WebGL.
        paintSprite(kind, collection, sprite, muted, clear) {
            if (!image(collection, sprite)) return null;
            const c = document.createElement('canvas');
            c.width = c.height = 96;
            const p = kind === 'webgl' ? candyGlPainter(c, art, true) : candyCanvas2dPainter(c, art);
            if (!p) return null;
            const f = new Float32Array(kItemFloats - 4);
            f.set([1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 8, 8]);  // white, upright, in the middle, 8 units
            f[22] = muted ? 1 : 0;
            const item = {kind: 0, collection: collection, sprite: sprite, text: '', f: f};
            p.paint({clear: clear, camera: {cx: 0, cy: 0, half: 5}, world: [item], ui: [], overlay: []},
                    {x: 0, y: 0, w: c.width, h: c.height}, true);
            return Array.from(p.pixels());
        },
        // Empty until the program runs: candy.js defines this page's side at once, but the
        // program's functions exist only once its WebAssembly has been set up.
        dump() { return Module.calledRun ? JSON.parse(UTF8ToString(Module._candy_web_dump())) : {}; },
        // For the browser test: the page's last log lines, and its script errors (see candySay).
        log() { return candyLog.slice(); },
        errors() { return candyErrors.slice(); },
        // The game's own share of a frame (input, the frame, handing the list to the canvas),
        // in milliseconds on average since the last call.
        noteFrameCost(ms) { costSum += ms; ++costCount; },
        pictureCost() { return {painted: pictureCosts.painted, stored: pictureCosts.stored}; },
        // Art and kept pictures still being decoded, or come in and not yet painted.
        artWaiting() { return artPending + (repaint ? 1 : 0); },
        frameCost() {
            const avg = costCount ? costSum / costCount : 0;
            costSum = 0;
            costCount = 0;
            return avg;
        },
    };
})();
