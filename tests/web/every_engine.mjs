// Plays the whole game in each engine a phone's browser has (Chromium, Gecko, WebKit; see
// engines.mjs) on a phone-sized screen, as a child who follows the helping hand would: from the
// main page through the kitchen, the mould and the decoration, the candy kept and eaten, home
// again; the grown-up gate before the store on the way, and at the end the installed game
// started again with no network. In each stage, in each engine: the WebGL and the Canvas 2D
// painter paint the frame alike, each piece of art fills the box it is drawn in, and the frame
// painted by the engine looks as Chromium paints the same frame (the reference). The page's
// script errors are counted.
//
//   node tests/web/every_engine.mjs <web build folder> [screenshot folder] [--engines a,b]
//                                   [--size WxH]
import fs from 'node:fs';
import path from 'node:path';
import * as checks from './checks.mjs';
import {kEngines, missing, openEngine} from './engines.mjs';
import {pictureDistance, pngPixels, serve} from './serve.mjs';

const places = process.argv.slice(2).filter((a, i, all) => !a.startsWith('--') && !(all[i - 1] || '').startsWith('--'));
const option = (name, otherwise) => {
    const i = process.argv.indexOf('--' + name);
    return i > 0 ? process.argv[i + 1] : otherwise;
};
const root = path.resolve(places[0] || 'build-web/src/app/web');
const shots = path.resolve(places[1] || path.join(root, 'shots'));
fs.mkdirSync(shots, {recursive: true});
const engines = option('engines', kEngines.join(',')).split(',');
const [width, height] = option('size', '390x844').split('x').map(Number);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const failures = [];
function check(ok, what) {
    console.log((ok ? 'ok   ' : 'FAIL ') + what);
    if (!ok) failures.push(what);
    return ok;
}

// Each engine's frames of each stage, for Chromium to paint as the reference at the end.
const frames = [];

// [SECTION] What the page says, read in the page: the dump is large, and only this crosses over.
function gameState() {
    try {
        const d = Module.candyWeb.dump();
        let next = null;
        const walk = (objs) => {
            for (const o of objs || []) {
                for (const c of o.components || []) if (c.type === 'Hint' && o.active !== false && c.next) next = c.next;
                walk(o.children);
            }
        };
        walk(d.objects);
        return {scene: d.scene, ad: d.ads ? d.ads.showing : null, gate: d.gate.up, next: next, shelf: d.shelf.pictures.length};
    } catch (_) {
        return null;  // not started yet, or the page is going
    }
}
function findObject(name) {
    const find = (objs) => {
        for (const o of objs || []) {
            if (o.name === name && o.active) return o;
            const c = find(o.children);
            if (c) return c;
        }
        return null;
    };
    return find(Module.candyWeb.dump().objects);
}

// Each engine has a server of its own (so one engine's network can go while another plays on)
// and a tab of its own.
async function play(engine) {
    const where = `${engine} ${width}x${height}`;
    const say = (ok, what) => check(ok, `${where}: ${what}`);
    const started = Date.now();
    let offline = false;  // the server cuts every connection, as no network would
    const server = await serve(root, {hold: () => (offline ? 'drop' : null)});
    const origin = `http://127.0.0.1:${server.address().port}`;
    const tab = await openEngine(engine, {width, height}).catch((e) => { server.close(); throw e; });
    const run = async (fn, arg) => {
        try { return await tab.run(fn, arg); } catch (_) { return undefined; }  // the page going
    };
    const until = async (fn, arg, ms = 20000) => {
        for (const end = Date.now() + ms; Date.now() < end; await sleep(150)) {
            const v = await run(fn, arg);
            if (v) return v;
        }
        return undefined;
    };
    const errors = [];
    const keepErrors = async () => errors.push(...((await run(() => Module.candyWeb.errors())) || []));
    const toPage = (p) => run(([x, y]) => Module.candyWeb.worldToPage(x, y), p);
    const shot = async (name) => fs.writeFileSync(path.join(shots, `${engine}-${width}x${height}-${name}.png`), await tab.screenshot());
    // Links are recorded, not opened (a new tab would ask a host outside this machine), and the
    // kind of pointer a tap arrives as is noted.
    const watchPage = () => run(() => {
        window.candyOpened = [];
        window.open = (url) => { window.candyOpened.push(url); return null; };
        document.addEventListener('pointerdown', (e) => { window.candyPointer = e.pointerType; }, true);
        return true;
    });
    try {
        await tab.goto(origin + '/index.html');
        const main = await until(() => { try { return Module.candyWeb.dump().scene === 'mainpage'; } catch (_) { return false; } }, null, 40000);
        if (!say(!!main, `the page starts and the splash leads to the main page (${((Date.now() - started) / 1000).toFixed(1)} s)`)) return;
        await watchPage();
        const painter = await run(() => Module.candyWeb.painter());
        const log = (await run(() => Module.candyWeb.log())) || [];
        console.log(`${where}: paints with ${painter}; ${log.filter((l) => l.startsWith('web: painting')).join('; ')}`);
        await sleep(1500);  // Play slides into place

        // The grown-up gate: the star opens the store only once its sum is answered on its pad.
        const rate = await run(findObject, 'Rate');
        if (say(!!rate, 'the main page shows the star')) {
            await tab.tap(...await toPage(rate.position));
            const gate = await until(() => { const g = Module.candyWeb.dump().gate; return g.up && g; }, null, 5000);
            await sleep(800);
            say(!!gate && (await run(() => window.candyOpened.length)) === 0, 'a tap on the star puts the gate up, and no link opens');
            await shot('gate');
            for (const digit of String(gate ? gate.answer : '')) {
                const [x, y, w, h] = gate.keys[digit];
                await tab.tap(...await run(([a, b]) => Module.candyWeb.referenceToPage(a, b), [x + w / 2, y + h / 2]));
                await sleep(150);
            }
            const opened = await until(() => window.candyOpened.length > 0 && window.candyOpened, null, 3000);
            say(!!opened && opened.length === 1 && opened[0].startsWith('https://'), `the right answer opens the store link (${opened})`);
            const pointer = await run(() => window.candyPointer);
            console.log(`${where}: taps arrive as ${pointer} pointers`);
            if (tab.finger) say(pointer === 'touch', 'the driver\'s finger reaches the page as a touch');
        }

        // The game, played by the hand. In each stage, at its first step: the checks of the
        // painting, a screenshot, and the frame kept for the reference.
        const stages = [];
        const checked = new Set();
        const checkStage = async (scene) => {
            checked.add(scene);
            await sleep(600);
            await shot(scene);
            await checks.samePictures(run, say, shots, `${where} ${scene}`);
            await checks.artFits(run, say, scene);
            if (scene === 'mainpage') await checks.greyedArt(run, say);
            const list = await run(() => Module.candyWeb.frameList());
            if (list) {
                for (const layer of ['world', 'ui', 'overlay']) list[layer] = list[layer].filter((it) => it.collection !== '@file');
                const painted = {};
                for (const kind of ['2d', 'webgl']) {
                    let png = null;
                    for (let i = 0; i < 50 && !png; ++i) {
                        png = await run(([l, k]) => Module.candyWeb.paintList(l, k), [list, kind]);
                        if (!png) await sleep(100);
                    }
                    if (png) painted[kind] = Buffer.from(png.split(',')[1], 'base64');
                }
                frames.push({engine, scene, list, painted});
            }
            // Frames in this stage, measured by the page over a second (a figure, not a check).
            const ms = await run(() => new Promise((resolve) => {
                let n = 0;
                const t0 = performance.now();
                const tick = () => { if (++n < 60) requestAnimationFrame(tick); else resolve((performance.now() - t0) / n); };
                requestAnimationFrame(tick);
            }));
            console.log(`${where}: ${scene}: a frame every ${ms ? ms.toFixed(1) : '?'} ms`);
        };
        let last = null, steps = 0, kept = false;
        const deadline = Date.now() + Number(process.env.CANDY_WEB_PLAY_S || 300) * 1000;
        for (;;) {
            if (Date.now() > deadline) {
                say(false, `the game is played to the end in time (stages: ${stages.join(', ')})`);
                await shot('stuck');
                break;
            }
            const s = await run(gameState);
            if (!s) { await sleep(200); continue; }
            if (stages[stages.length - 1] !== s.scene) { stages.push(s.scene); last = null; }
            if (s.scene === 'mainpage' && stages.includes('decoration')) break;
            if (s.ad || s.gate || !s.next) { last = null; await sleep(150); continue; }
            // The step holds still for a moment (a pulsing button's middle sways a little).
            const step = s.next;
            const still = last && last.kind === step.kind &&
                          [0, 1].every((i) => Math.abs(last.from[i] - step.from[i]) < 0.1 && Math.abs(last.to[i] - step.to[i]) < 0.1);
            if (!still) { last = step; await sleep(150); continue; }
            if (!checked.has(s.scene)) { await checkStage(s.scene); last = null; continue; }
            if (++steps > 200) { say(false, `the hand leads to the end in 200 steps (the last ${JSON.stringify(step)} in ${s.scene})`); break; }
            if (process.env.CANDY_WEB_STEPS) console.log(`${where}: ${s.scene}: ${JSON.stringify(step)}`);
            const from = await toPage(s.next.from);
            if (s.next.kind === 'tap') {
                await tab.tap(...from);
            } else {
                const to = await toPage(s.next.to);
                const points = [];
                for (let i = 0; i <= 12; ++i) points.push([from[0] + (to[0] - from[0]) * i / 12, from[1] + (to[1] - from[1]) * i / 12]);
                await tab.drag(points);
            }
            last = null;
            await sleep(400);
            if (!kept && s.scene === 'decoration') kept = ((await run(() => Module.candyWeb.log())) || []).some((l) => l.startsWith('candies: kept candy-'));
        }
        say(['kitchenScene', 'mouldscene', 'decoration'].every((x) => stages.includes(x)) && stages[stages.length - 1] === 'mainpage',
            `following the hand plays the whole game and home (${stages.join(' -> ')}, ${((Date.now() - started) / 1000).toFixed(0)} s in all)`);
        say(kept, 'the finished candy is kept ("candies: kept" in the log)');
        await sleep(800);
        const shelf = await until(() => Module.candyWeb.dump().shelf.pictures.length, null, 5000);
        say(shelf === 1, `back on the main page the candy is on the shelf (${shelf})`);
        await shot('home');

        // Installed, the game starts again with no network at all, the candy still there.
        const installed = await until(() => navigator.serviceWorker && navigator.serviceWorker.controller &&
                                             caches.keys().then((k) => k.some((n) => n.startsWith('candy-'))), null, 20000);
        if (say(!!installed, 'the service worker keeps the game')) {
            await keepErrors();
            offline = true;
            await run(() => { setTimeout(() => location.reload(), 0); return true; });
            await sleep(1000);
            const again = await until(() => { try { const d = Module.candyWeb.dump(); return d.scene === 'mainpage' && d.shelf.pictures.length; } catch (_) { return false; } },
                                      null, 40000);
            say(again === 1, `with no network a reload plays the installed game to the main page, the candy still on its shelf (${again})`);
            offline = false;
        }
        await keepErrors();
        say(errors.length === 0, `no script errors${errors.length ? ': ' + errors.slice(0, 5).join('; ') : ''}`);
    } finally {
        await tab.close().catch(() => {});
        server.close();
    }
}

// The engines play side by side: most of a playthrough is the game's own time (the clock in
// the kitchen, the loading bars, the ads), which they can wait out together.
await Promise.all(engines.map(async (engine) => {
    const why = missing(engine);
    if (why) {
        console.log(`skip ${engine}: ${why}`);
        return;
    }
    const at = Date.now();
    try {
        await play(engine);
    } catch (e) {
        check(false, `${engine}: the playthrough runs (${e.stack || e})`);
    }
    console.log(`web: ${engine} played in ${((Date.now() - at) / 1000).toFixed(1)} s`);
}));

// [SECTION] The reference: Chromium's Canvas 2D painter paints each frame the other engines
// painted; their pictures must look the same (a channel more than 48 apart on at most 1% of
// the pixels, a mean difference under 2 of 255), or both are kept.
const others = frames.filter((f) => f.engine !== 'chromium');
if (others.length && !missing('chromium')) {
    const server = await serve(root);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const tab = await openEngine('chromium', {width, height});
    try {
        await tab.goto(origin + '/index.html?painter=2d');
        // (Art asked for before the game has its files would be taken for missing.)
        for (let i = 0; i < 200; ++i) {
            if (await tab.run(() => { try { return Module.candyWeb.dump().scene === 'mainpage'; } catch (_) { return false; } })) break;
            await sleep(100);
        }
        for (const f of others) {
            let png = null;
            for (let i = 0; i < 100 && !png; ++i) {
                png = await tab.run(([l]) => { try { return Module.candyWeb.paintList(l, '2d'); } catch (_) { return null; } }, [f.list]);
                if (!png) await sleep(100);
            }
            if (!check(!!png, `chromium paints ${f.engine}'s frame of ${f.scene}`)) continue;
            const reference = Buffer.from(png.split(',')[1], 'base64');
            for (const [kind, picture] of Object.entries(f.painted)) {
                const d = pictureDistance(pngPixels(picture), pngPixels(reference), 48);
                const ok = d.off <= 0.01 && d.mean < 2;
                if (!ok) {
                    const name = `${f.engine}-${width}x${height}-${f.scene}`;
                    fs.writeFileSync(path.join(shots, `${name}-${kind}.png`), picture);
                    fs.writeFileSync(path.join(shots, `${name}-reference.png`), reference);
                }
                check(ok, `${f.engine} ${width}x${height}: ${f.scene} painted by its ${kind} painter looks as Chromium paints it ` +
                          `(${(d.off * 100).toFixed(2)}% of the pixels apart, mean ${d.mean.toFixed(2)})`);
            }
        }
    } finally {
        await tab.close();
        server.close();
    }
}

console.log(`${failures.length ? failures.length + ' failed' : 'all passed'}`);
process.exit(failures.length ? 1 : 0);
