// A benchmark of the web build's drawing in Chromium on a 390x844 phone screen at device pixel
// ratios 1, 2 and 3: frames a second and the main thread's busy share on the main page standing
// still and in the kitchen, the time from the interstitial closing to the kitchen's first
// frame with all its art, and the frames of the decoration stage while a grid closes (its
// tiles greyed as they shrink away). Figures, not a test: it prints them and fails only if the
// game does not get that far.
//
//   node tests/web/bench.mjs <web build folder> [seconds per figure, default 3]
//                            [--painter=webgl|2d] [--gpu]
import {chromium} from 'playwright-core';
import path from 'node:path';
import {chromiumArgs, findChromium, serve} from './serve.mjs';

const root = path.resolve(process.argv[2] || 'build-web/src/app/web');
const seconds = Number(process.argv.slice(3).find((a) => !a.startsWith('--')) || 3);
const server = await serve(root);
const origin = `http://127.0.0.1:${server.address().port}`;
// --gpu: Chromium composites on its software GPU too, as a phone composites on its GPU.
const gpu = process.argv.includes('--gpu');
// --painter=webgl or 2d: the page's choice of painter, overruled.
const painter = (process.argv.find((a) => a.startsWith('--painter=')) || '').slice('--painter='.length);
const browser = await chromium.launch({executablePath: findChromium(),
                                       args: gpu ? chromiumArgs.filter((a) => a !== '--disable-gpu') : chromiumArgs});

// In the page before the game: the log lines with their times, and the end of each painted
// frame (the painter's `end`), so the kitchen's first frame can be found.
function watch() {
    window.candyBench = {log: [], closedAt: 0, readyAt: 0};
    const b = window.candyBench;
    const print = console.log.bind(console);
    console.log = (...a) => {
        const text = a.join(' ');
        b.log.push(text);
        if (!b.closedAt && text.includes('HandleAdClosed event received')) b.closedAt = performance.now();
        print(...a);
    };
    const hook = setInterval(() => {
        const web = window.Module && Module.candyWeb;
        if (!web) return;
        clearInterval(hook);
        // The painter's last call of a frame: `end` in the page that sent items one by one,
        // `paint` or `unchanged` in the one that sends the whole list.
        for (const name of ['end', 'paint', 'unchanged']) {
            const call = web[name];
            if (!call) continue;
            web[name] = function (...args) {
                const r = call.apply(this, args);
                if (b.closedAt && !b.readyAt && Module.candyWeb.dump().scene === 'kitchenScene' &&
                    !(web.artPending && web.artPending())) {
                    requestAnimationFrame(() => { b.readyAt = b.readyAt || performance.now(); });
                }
                return r;
            };
        }
    }, 1);
}

async function measure(page, cdp) {
    const busy = async () => (await cdp.send('Performance.getMetrics')).metrics
        .find((m) => m.name === 'TaskDuration').value;
    const b0 = await busy();
    const r = await page.evaluate((ms) => new Promise((resolve) => {
        let n = 0;
        const t0 = performance.now();
        const tick = () => {
            ++n;
            if (performance.now() - t0 < ms) requestAnimationFrame(tick);
            else resolve({frames: n, ms: performance.now() - t0});
        };
        requestAnimationFrame(tick);
    }), seconds * 1000);
    const b1 = await busy();
    return {fps: r.frames * 1000 / r.ms, busy: (b1 - b0) * 1000 / r.ms};
}

// The decoration stage: the letter grid opened, a letter chosen, and the frames of the next
// three seconds while the grid closes: the mean time between frames and the longest.
async function gridClosing(page) {
    const until = async (fn, ms) => page.waitForFunction(fn, null, {timeout: ms, polling: 100}).then(() => true, () => false);
    await page.goto(origin + '/index.html?scene=decoration' + (painter ? '&painter=' + painter : ''));
    if (!await until(() => { try { return Module.candyWeb.dump().scene === 'decoration'; } catch (_) { return false; } }, 30000)) return null;
    await page.waitForTimeout(1500);  // the stage's own grids shrink away as it starts
    const tap = async (name) => {
        const at = await page.evaluate((n) => {
            const find = (objs) => {
                for (const o of objs || []) {
                    if (o.name === n && o.active) return o;
                    const c = find(o.children);
                    if (c) return c;
                }
                return null;
            };
            const o = find(Module.candyWeb.dump().objects);
            return o && Module.candyWeb.worldToPage(o.position[0], o.position[1]);
        }, name);
        if (!at) return false;
        await page.mouse.move(at[0], at[1]);
        await page.mouse.down();
        await page.waitForTimeout(80);
        await page.mouse.up();
        return true;
    };
    if (!await tap('abc')) return null;
    await page.waitForTimeout(1000);  // the grid grows open
    await page.evaluate(() => {
        window.candyFrames = [];
        const tick = (t) => { window.candyFrames.push(t); requestAnimationFrame(tick); };
        requestAnimationFrame(tick);
    });
    if (!await tap('ba_1')) return null;
    await page.waitForTimeout(3000);
    return page.evaluate(() => {
        const t = window.candyFrames;
        const gaps = t.slice(1).map((v, i) => v - t[i]);
        return {mean: gaps.reduce((a, b) => a + b, 0) / Math.max(1, gaps.length), longest: Math.max(...gaps)};
    });
}

const rows = [];
let failed = false;
for (const dpr of [1, 2, 3]) {
    const context = await browser.newContext({viewport: {width: 390, height: 844}, deviceScaleFactor: dpr,
                                              isMobile: true, hasTouch: true});
    await context.addInitScript(watch);
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    await page.goto(origin + '/index.html' + (painter ? '?painter=' + painter : ''));
    const until = async (fn, ms) => page.waitForFunction(fn, null, {timeout: ms, polling: 100}).then(() => true, () => false);
    // (A dump asked for before the program is there throws; that is not yet, not never.)
    if (!await until(() => { try { return Module.candyWeb.dump().scene === 'mainpage'; } catch (_) { return false; } }, 30000)) {
        console.log(`DPR ${dpr}: the main page never came`);
        failed = true;
        await context.close();
        continue;
    }
    await page.waitForTimeout(2500);  // Play slides in, the banner loads
    const still = await measure(page, cdp);
    const play = await page.evaluate(() => {
        const find = (objs) => {
            for (const o of objs || []) {
                if (o.name === 'Play' && o.active) return o;
                const c = find(o.children);
                if (c) return c;
            }
            return null;
        };
        const p = find(Module.candyWeb.dump().objects);
        return p && Module.candyWeb.worldToPage(p.position[0], p.position[1]);
    });
    await page.mouse.move(play[0], play[1]);
    await page.mouse.down();
    await page.waitForTimeout(80);
    await page.mouse.up();
    const ready = await until(() => window.candyBench.readyAt > 0, 30000);
    const adToKitchen = ready ? await page.evaluate(() => (candyBench.readyAt - candyBench.closedAt) / 1000) : NaN;
    await page.waitForTimeout(3000);  // the sugar slides into the pan
    const kitchen = await measure(page, cdp);
    const closing = await gridClosing(page);
    rows.push({dpr, still, kitchen, adToKitchen, closing: closing || {mean: NaN, longest: NaN}});
    if (!ready || !closing) failed = true;
    await context.close();
}
await browser.close();
server.close();

const f = (v, d = 0) => (Number.isFinite(v) ? v.toFixed(d) : '-');
console.log('| figure | ' + rows.map((r) => `DPR ${r.dpr}`).join(' | ') + ' |');
console.log('|---|' + rows.map(() => '---:').join('|') + '|');
console.log('| main page still: frames a second | ' + rows.map((r) => f(r.still.fps)).join(' | ') + ' |');
console.log('| main page still: main thread busy | ' + rows.map((r) => f(r.still.busy * 100) + '%').join(' | ') + ' |');
console.log('| kitchen: frames a second | ' + rows.map((r) => f(r.kitchen.fps)).join(' | ') + ' |');
console.log('| kitchen: main thread busy | ' + rows.map((r) => f(r.kitchen.busy * 100) + '%').join(' | ') + ' |');
console.log('| ad closed to kitchen drawn | ' + rows.map((r) => f(r.adToKitchen, 2) + ' s').join(' | ') + ' |');
console.log('| decoration, a grid closing: mean frame | ' + rows.map((r) => f(r.closing.mean) + ' ms').join(' | ') + ' |');
console.log('| decoration, a grid closing: longest frame | ' + rows.map((r) => f(r.closing.longest) + ' ms').join(' | ') + ' |');
process.exit(failed ? 1 : 0);
