// A benchmark of the web build's drawing in Chromium on a 390x844 phone screen at device pixel
// ratios 1, 2 and 3: frames a second and the main thread's busy share on the main page standing
// still and in the kitchen as the sugar slides in and the milk pours, the time from the
// interstitial closing to the kitchen's first frame with all its art, the frames of the
// decoration stage while a grid closes (its tiles greyed as they shrink away) and while a
// letter is dragged onto the candy, and how soon a touch is answered: the frames from the
// touch to the frame that reads it (1: the next one) and the time until that frame is painted.
// Figures, not a test: it prints them and fails only if the game does not get that far.
//
//   node tests/web/bench.mjs <web build folder> [seconds per figure, default 3]
//                            [--painter=webgl|2d] [--gpu] [--slowdown=N] [--dpr=1,2,3]
//                            [--profile]
//
// --slowdown=N runs the page's main thread N times slower (Chromium's CPU throttling), as a
// phone does: 4 stands for a mid-range phone, 6 for a low-end one. --profile prints, for each
// figure, where the main thread's time went (the functions with the most time of their own).
import {chromium} from 'playwright-core';
import path from 'node:path';
import {chromiumArgs, findChromium, serve} from './serve.mjs';
import {mainThreadSummary} from './trace_summary.mjs';

const root = path.resolve(process.argv[2] || 'build-web/src/app/web');
const seconds = Number(process.argv.slice(3).find((a) => !a.startsWith('--')) || 3);
const flag = (name) => (process.argv.find((a) => a.startsWith(`--${name}=`)) || '').slice(name.length + 3);
const server = await serve(root);
const origin = `http://127.0.0.1:${server.address().port}`;
// --gpu: Chromium composites on its software GPU too, as a phone composites on its GPU.
const gpu = process.argv.includes('--gpu');
// --painter=webgl or 2d: the page's choice of painter, overruled.
const painter = flag('painter');
const slowdown = Number(flag('slowdown') || 1);
const dprs = (flag('dpr') || '1,2,3').split(',').map(Number);
const profile = process.argv.includes('--profile');
const browser = await chromium.launch({executablePath: findChromium(),
                                       args: gpu ? chromiumArgs.filter((a) => a !== '--disable-gpu') : chromiumArgs});

// In the page before the game: the log lines with their times; the animation frames, counted;
// each touch with the frame it came in and the frame that took it from the page's queue; and
// the end of each frame's painting (the painter's `paint` or `unchanged`).
function watch() {
    window.candyBench = {log: [], closedAt: 0, readyAt: 0, frame: 0, touches: [], painted: 0, waiting: []};
    const b = window.candyBench;
    const print = console.log.bind(console);
    console.log = (...a) => {
        const text = a.join(' ');
        b.log.push(text);
        if (!b.closedAt && text.includes('HandleAdClosed event received')) b.closedAt = performance.now();
        print(...a);
    };
    let lastStamp = -1;
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) => raf((t) => {
        if (t !== lastStamp) { lastStamp = t; ++b.frame; }
        cb(t);
    });
    // (A capturing listener on the window hears a touch before the canvas's own, which queues
    // each of these for the frame loop in the same order.)
    for (const type of ['pointerdown', 'pointermove', 'pointerup']) {
        window.addEventListener(type, () => {
            b.waiting.push({type, at: performance.now(), frame: b.frame});
        }, true);
    }
    const hook = setInterval(() => {
        const web = window.Module && Module.candyWeb;
        if (!web) return;
        clearInterval(hook);
        const take = web.takeEvent;
        web.takeEvent = function (...args) {
            const had = take.apply(this, args);
            if (had && b.waiting.length) {
                const t = b.waiting.shift();
                t.takenIn = b.frame;
                if (t.type !== 'pointermove') b.touches.push(t);
            }
            return had;
        };
        for (const name of ['paint', 'unchanged']) {
            const call = web[name];
            web[name] = function (...args) {
                const r = call.apply(this, args);
                const now = performance.now();
                for (const t of b.touches) if (t.takenIn === b.frame && !t.paintedAt) t.paintedAt = now;
                if (b.closedAt && !b.readyAt && Module.candyWeb.dump().scene === 'kitchenScene' &&
                    !(web.artPending && web.artPending())) {
                    requestAnimationFrame(() => { b.readyAt = b.readyAt || performance.now(); });
                }
                return r;
            };
        }
    }, 1);
}

const find = (page, name) => page.evaluate((n) => {
    const walk = (objs) => {
        for (const o of objs || []) {
            if (o.name === n && o.active) return o;
            const c = walk(o.children);
            if (c) return c;
        }
        return null;
    };
    return walk(Module.candyWeb.dump().objects);
}, name);
const toPage = (page, p) => page.evaluate(([x, y]) => Module.candyWeb.worldToPage(x, y), p);
const until = (page, fn, ms) => page.waitForFunction(fn, null, {timeout: ms, polling: 100}).then(() => true, () => false);
async function tapAt(page, name) {
    const o = await find(page, name);
    if (!o) return false;
    const [x, y] = await toPage(page, o.position);
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.waitForTimeout(80);
    await page.mouse.up();
    return true;
}
// A finger's drag from one world point to another over `ms`, a move every 16 ms, as a phone
// reports them.
async function drag(page, from, to, ms) {
    const [x0, y0] = await toPage(page, from), [x1, y1] = await toPage(page, to);
    await page.mouse.move(x0, y0);
    await page.mouse.down();
    const steps = Math.max(1, Math.round(ms / 16));
    const t0 = Date.now();
    for (let i = 1; i <= steps; ++i) {
        await page.mouse.move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        const wait = t0 + i * 16 - Date.now();
        if (wait > 0) await page.waitForTimeout(wait);
    }
    await page.mouse.up();
}

// The main thread's share and the animation frames while `during` runs (or, without it, for
// the figure's seconds): frames a second, the longest gap between two frames, the gaps over
// 33 ms (a frame missed at 60 Hz twice over), and where the time went with --profile. The
// main thread's share is read three ways: Chromium's own count of its tasks' time (which
// misses work that runs outside a task), the time of the thread's events in a trace, and the
// processor time of those events (the slowdown's own included: the others also count the
// time the thread waited for a processor that other programs kept busy).
async function measure(page, cdp, during) {
    const busy = async () => (await cdp.send('Performance.getMetrics')).metrics
        .find((m) => m.name === 'TaskDuration').value;
    await page.evaluate(() => {
        window.candyFrames = [];
        const tick = (t) => { if (window.candyFrames) { window.candyFrames.push(t); requestAnimationFrame(tick); } };
        requestAnimationFrame(tick);
    });
    await browser.startTracing(page, {categories: profile ? ['devtools.timeline', 'disabled-by-default-devtools.timeline',
                                                             'v8.execute', 'blink', 'cc', 'gpu', 'toplevel']
                                                          : ['devtools.timeline', 'toplevel']});
    if (profile) await cdp.send('Profiler.start');
    const b0 = await busy();
    const t0 = Date.now();
    if (during) await during();
    const left = seconds * 1000 - (Date.now() - t0);
    if (left > 0) await page.waitForTimeout(left);
    const b1 = await busy();
    const ms = Date.now() - t0;
    const js = profile ? topFunctions((await cdp.send('Profiler.stop')).profile) : null;
    const trace = mainThreadSummary(await browser.stopTracing());
    const where = profile ? [`the page's main thread, ${trace.total.toFixed(0)} ms in its events:`, ...trace.rows,
                             'its script, sampled:', ...js] : null;
    const t = await page.evaluate(() => { const f = window.candyFrames; window.candyFrames = null; return f; });
    const gaps = t.slice(1).map((v, i) => v - t[i]);
    return {fps: gaps.length * 1000 / Math.max(1, t[t.length - 1] - t[0]), busy: (b1 - b0) * 1000 / ms,
            traced: trace.total / ms, cpu: trace.cpu / ms, longest: Math.max(0, ...gaps), over: gaps.filter((g) => g > 33.4).length, where};
}
function topFunctions(p) {
    const self = new Map();
    const dt = new Map(p.nodes.map((n) => [n.id, 0]));
    for (let i = 0; i < p.samples.length; ++i) dt.set(p.samples[i], dt.get(p.samples[i]) + (p.timeDeltas[i] || 0));
    let total = 0;
    for (const n of p.nodes) {
        const f = n.callFrame;
        const key = `${f.functionName || '(anonymous)'} ${f.url ? path.basename(f.url) + ':' + (f.lineNumber + 1) : ''}`;
        if (key.startsWith('(idle)') || key.startsWith('(program)')) continue;
        self.set(key, (self.get(key) || 0) + dt.get(n.id));
        total += dt.get(n.id);
    }
    return [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 12)
        .map(([k, v]) => `${(v / 1000).toFixed(0).padStart(6)} ms ${(100 * v / Math.max(1, total)).toFixed(1).padStart(5)}%  ${k}`);
}

// The decoration stage: the letter grid opened, a letter chosen, and the frames of the next
// seconds while the grid closes; then the letter dragged onto the candy.
async function decoration(page, cdp) {
    await page.goto(origin + '/index.html?scene=decoration' + (painter ? '&painter=' + painter : ''));
    if (!await until(page, () => { try { return Module.candyWeb.dump().scene === 'decoration'; } catch (_) { return false; } }, 30000)) return null;
    await page.waitForTimeout(1500);  // the stage's own grids shrink away as it starts
    if (!await tapAt(page, 'abc')) return null;
    await page.waitForTimeout(1000);  // the grid grows open
    let chosen = false;
    const closing = await measure(page, cdp, async () => { chosen = await tapAt(page, 'ba_1'); });
    if (!chosen) return null;
    await page.waitForTimeout(500);
    const letter = await find(page, 'a1'), candy = await find(page, 'fillcandy');
    if (!letter || !candy) return null;
    const dragging = await measure(page, cdp, () => drag(page, letter.position, candy.position, seconds * 1000 - 200));
    return {closing, dragging};
}

// Each touch since the last call: the most frames from a touch to the frame that took it,
// and the longest time from the touch to the end of that frame's painting.
async function touchFigures(page) {
    const r = await page.evaluate(() => {
        const t = candyBench.touches.filter((x) => x.paintedAt);
        candyBench.touches = [];
        return {count: t.length, frames: Math.max(0, ...t.map((x) => x.takenIn - x.frame)),
                ms: Math.max(0, ...t.map((x) => x.paintedAt - x.at)), each: t};
    });
    if (process.env.CANDY_BENCH_TOUCHES) console.log(JSON.stringify(r.each));
    return r;
}

const rows = [];
let failed = false;
for (const dpr of dprs) {
    const context = await browser.newContext({viewport: {width: 390, height: 844}, deviceScaleFactor: dpr,
                                              isMobile: true, hasTouch: true});
    await context.addInitScript(watch);
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    if (profile) await cdp.send('Profiler.enable');
    if (slowdown > 1) await cdp.send('Emulation.setCPUThrottlingRate', {rate: slowdown});
    await page.goto(origin + '/index.html' + (painter ? '?painter=' + painter : ''));
    // (A dump asked for before the program is there throws; that is not yet, not never.)
    if (!await until(page, () => { try { return Module.candyWeb.dump().scene === 'mainpage'; } catch (_) { return false; } }, 60000)) {
        console.log(`DPR ${dpr}: the main page never came`);
        failed = true;
        await context.close();
        continue;
    }
    await page.waitForTimeout(2500);  // Play slides in, the banner loads
    const drawnWith = await page.evaluate(() => Module.candyWeb.painter());
    const still = await measure(page, cdp);
    await tapAt(page, 'Play');
    const ready = await until(page, () => window.candyBench.readyAt > 0, 60000);
    const adToKitchen = ready ? await page.evaluate(() => (candyBench.readyAt - candyBench.closedAt) / 1000) : NaN;
    const kitchen = await measure(page, cdp);  // the sugar slides into the pan
    // The spoon stirs, then the milk comes and is poured into the pan.
    const spoon = await find(page, 'spoon');
    if (spoon) await drag(page, spoon.position, [0.0, 0.45], 300);
    const milk = ready && await until(page, () => {
        const f = (objs) => { for (const o of objs || []) { if (o.name === 'milk') return o; const c = f(o.children); if (c) return c; } return null; };
        const m = f(Module.candyWeb.dump().objects);
        return m && Math.abs(m.position[0] + 2.54) < 0.01;
    }, 20000);
    let pouring = null;
    if (milk) {
        await page.waitForTimeout(300);
        pouring = await measure(page, cdp, () => drag(page, [-2.54, 0.85], [-0.05, 1.0], 150));
    }
    const touches = await touchFigures(page);
    const deco = await decoration(page, cdp);
    const decoTouches = await touchFigures(page);
    const none = {fps: NaN, busy: NaN, traced: NaN, cpu: NaN, longest: NaN, over: NaN};
    rows.push({dpr, drawnWith, still, kitchen, pouring: pouring || none, adToKitchen,
               closing: deco ? deco.closing : none, dragging: deco ? deco.dragging : none,
               touches: {count: touches.count + decoTouches.count, frames: Math.max(touches.frames, decoTouches.frames),
                         ms: Math.max(touches.ms, decoTouches.ms)}});
    if (!ready || !pouring || !deco) failed = true;
    await context.close();
}
await browser.close();
server.close();

const f = (v, d = 0) => (Number.isFinite(v) ? v.toFixed(d) : '-');
const line = (what, fn) => console.log(`| ${what} | ` + rows.map(fn).join(' | ') + ' |');
console.log(`CPU ${slowdown}x slower; painter: ${[...new Set(rows.map((r) => r.drawnWith))].join(', ')}`);
console.log('| figure | ' + rows.map((r) => `DPR ${r.dpr}`).join(' | ') + ' |');
console.log('|---|' + rows.map(() => '---:').join('|') + '|');
line('main page still: frames a second', (r) => f(r.still.fps));
line('main page still: main thread busy (its tasks)', (r) => f(r.still.busy * 100) + '%');
line('main page still: main thread busy (traced)', (r) => f(r.still.traced * 100) + '%');
line('main page still: main thread busy (processor time)', (r) => f(r.still.cpu * 100) + '%');
for (const [name, key] of [['kitchen, sugar sliding in', 'kitchen'], ['kitchen, milk pouring', 'pouring'],
                           ['decoration, a grid closing', 'closing'], ['decoration, a letter dragged', 'dragging']]) {
    line(`${name}: frames a second`, (r) => f(r[key].fps));
    line(`${name}: main thread busy (its tasks)`, (r) => f(r[key].busy * 100) + '%');
    line(`${name}: main thread busy (traced)`, (r) => f(r[key].traced * 100) + '%');
    line(`${name}: main thread busy (processor time)`, (r) => f(r[key].cpu * 100) + '%');
    line(`${name}: longest frame`, (r) => f(r[key].longest) + ' ms');
    line(`${name}: frames over 33 ms`, (r) => f(r[key].over));
}
line('ad closed to kitchen drawn', (r) => f(r.adToKitchen, 2) + ' s');
line('a touch: frames until it is read (1: the next)', (r) => f(r.touches.frames) + ` (of ${r.touches.count})`);
line('a touch: longest until its frame is painted', (r) => f(r.touches.ms) + ' ms');
if (profile) {
    for (const r of rows) {
        for (const key of ['still', 'kitchen', 'pouring', 'closing', 'dragging']) {
            if (!r[key].where) continue;
            console.log(`\nDPR ${r.dpr}, ${key}: main thread, time of its own`);
            console.log(r[key].where.join('\n'));
        }
    }
}
process.exit(failed ? 1 : 0);
