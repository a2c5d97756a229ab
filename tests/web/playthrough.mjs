// Plays the web build in Chromium on a phone-sized screen: the page loads and draws, Play
// leads through the loading bar into the kitchen, and the spoon is dragged into the pan. Checks
// the game's own log lines in the console, a screenshot, and that the page asked no other host.
//
//   node tests/web/playthrough.mjs <web build folder> [screenshot folder]
import {chromium} from 'playwright-core';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import * as checks from './checks.mjs';
import {chromiumArgs, findChromium, pngPixels, serve} from './serve.mjs';

const root = path.resolve(process.argv[2] || 'build-web/src/app/web');
const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const shots = path.resolve(process.argv[3] || path.join(root, 'shots'));
fs.mkdirSync(shots, {recursive: true});

const failures = [];
function check(ok, what) {
    console.log((ok ? 'ok   ' : 'FAIL ') + what);
    if (!ok) failures.push(what);
    return ok;
}

let stalling = false;  // the network opens connections and never answers
const server = await serve(root, {hold: () => (stalling ? 'stall' : null)});
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({executablePath: findChromium(), args: chromiumArgs});
const context = await browser.newContext({
    viewport: {width: 390, height: 844}, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
});
// The page must draw without the canvas's filter, which WebKit does not have: here it is taken
// away as there, and every use of it counted.
function noCanvasFilter() {
    window.candyFilterUses = 0;
    Object.defineProperty(CanvasRenderingContext2D.prototype, 'filter', {
        configurable: true, get: () => 'none', set: () => { ++window.candyFilterUses; },
    });
}
await context.addInitScript(noCanvasFilter);
const page = await context.newPage();
const log = [];
const foreign = [];
page.on('console', (m) => log.push(m.text()));
page.on('pageerror', (e) => log.push('page error: ' + e.message));
page.on('request', (r) => { if (!r.url().startsWith(origin) && !r.url().startsWith('blob:') && !r.url().startsWith('data:')) foreign.push(r.url()); });

const started = Date.now();
await page.goto(origin + '/index.html');
const waitFor = async (what, fn, ms = 20000) => {
    const until = Date.now() + ms;
    for (;;) {
        const v = await page.evaluate(fn).catch(() => undefined);
        if (v) return v;
        if (Date.now() > until) return undefined;
        await page.waitForTimeout(100);
    }
};
async function logged(line, ms = 20000, exact = false) {
    const until = Date.now() + ms;
    while (!log.some((l) => (exact ? l.trim() === line : l.includes(line)))) {
        if (Date.now() > until) return false;
        await page.waitForTimeout(100);
    }
    return true;
}
const object = async (name) => page.evaluate((n) => {
    const find = (objs) => {
        for (const o of objs || []) {
            if (o.name === n && o.active) return o;
            const c = find(o.children);
            if (c) return c;
        }
        return null;
    };
    return find(Module.candyWeb.dump().objects);
}, name);
const toPage = (p) => page.evaluate(([x, y]) => Module.candyWeb.worldToPage(x, y), p);
async function tap(world) {
    const [x, y] = await toPage(world);
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.waitForTimeout(80);
    await page.mouse.up();
}

// Types the gate's answer on its pad.
async function answer(gate) {
    for (const digit of String(gate.answer)) {
        const [x, y, w, h] = gate.keys[digit];
        const [px, py] = await page.evaluate(([a, b]) => Module.candyWeb.referenceToPage(a, b), [x + w / 2, y + h / 2]);
        await page.mouse.move(px, py);
        await page.mouse.down();
        await page.waitForTimeout(60);
        await page.mouse.up();
        await page.waitForTimeout(100);
    }
}

// The shield on the main page opens, through the gate, the privacy page beside the game: the
// policy's own words (the text the parents' corner shows), on a small phone's screen.
async function privacyPage() {
    const shield = await object('Privacy');
    check(!!shield, 'the main page shows the shield');
    if (!shield) return;
    await tap(shield.position);
    const gate = await waitFor('gate', `Module.candyWeb.dump().gate.up && Module.candyWeb.dump().gate`, 3000);
    if (!check(!!gate, 'a tap on the shield puts the grown-up gate up')) return;
    const opened = context.waitForEvent('page', {timeout: 5000}).catch(() => null);
    await answer(gate);
    check(await logged('open link: privacy.html', 3000), 'the right answer opens the privacy page beside the game');
    const policy = await opened;
    if (!check(!!policy, 'the privacy page opens in a tab of its own')) return;
    await policy.setViewportSize({width: 360, height: 640});
    await policy.waitForLoadState();
    const words = await policy.evaluate(() => [document.querySelector('h1')?.textContent, document.body.innerText]);
    const text = fs.readFileSync(path.join(repository, 'assets/texts/privacy.txt'), 'utf8');
    const second = text.split(/\n\s*\n/)[1].replace(/\s+/g, ' ').trim();
    check(policy.url() === origin + '/privacy.html' && words[0] === 'Privacy policy' &&
          words[1].replace(/\s+/g, ' ').includes(second),
          'the privacy page is the policy the parents\' corner shows');
    check(await policy.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
          'at 360 x 640 it reads without a sideways scroll');
    await policy.screenshot({path: path.join(shots, 'privacy.png'), fullPage: true});
    // Each language's page too, down to a 320-pixel phone: German's and Russian's titles are
    // one long word.
    const wide = [];
    for (const [w, h] of [[360, 640], [320, 568]]) {
        await policy.setViewportSize({width: w, height: h});
        for (const file of fs.readdirSync(root).filter((f) => /^privacy.*\.html$/.test(f))) {
            await policy.goto(`${origin}/${file}`);
            const scroll = await policy.evaluate(() => document.documentElement.scrollWidth);
            if (scroll > w) wide.push(`${file} at ${w} px: ${scroll} px wide`);
        }
    }
    check(wide.length === 0, 'every language\'s privacy page reads without a sideways scroll ' +
          'at 360 and 320 px' + (wide.length ? ': ' + wide.join(', ') : ''));
    await policy.close();
    await page.bringToFront();
}

// The star on the main page opens the store only through the grown-up gate: no tab until the
// sum is answered on its pad, then exactly one. The new tab goes nowhere (other hosts are cut).
async function gateBeforeTheStore() {
    await context.route((url) => !url.href.startsWith(origin), (r) => r.abort());
    const tabs = () => context.pages().length;
    const before = tabs();
    const rate = await object('Rate');
    check(!!rate, 'the main page shows the star');
    if (!rate) return;
    await tap(rate.position);
    const gate = await waitFor('gate', `Module.candyWeb.dump().gate.up && Module.candyWeb.dump().gate`, 3000);
    check(!!gate, 'a tap on the star puts the grown-up gate up');
    await page.waitForTimeout(1000);
    check(tabs() === before && !log.some((l) => l.startsWith('open link: ')), 'no tab opens while the gate is up');
    await page.screenshot({path: path.join(shots, 'gate.png')});
    if (!gate) return;
    await answer(gate);
    check(await logged('open link: https://', 3000), 'the right answer opens the store link');
    await page.waitForTimeout(500);
    check(tabs() === before + 1, `the right answer opens exactly one tab (${tabs() - before})`);
    for (const p of context.pages()) if (p !== page) await p.close();
    await page.bringToFront();
}

// The painters' checks (checks.mjs) on this page.
const run = (fn, arg) => page.evaluate(fn, arg);
const samePictures = (where, masked = false) => checks.samePictures(run, check, shots, where, masked);
async function greyedArt() {
    await checks.greyedArt(run, check);
    check(await page.evaluate(() => window.candyFilterUses) === 0, 'the painters use no canvas filter');
}

check(await logged('web: first frame drawn'), 'the page draws its first frame');
const firstFrameMs = Date.now() - started;
// The canvas is the whole game: a screen reader names it.
const named = () => page.getByRole('application', {name: 'Candy maker: the game'}).count();
check(await named() === 1, 'the game\'s canvas has an accessible name');
check(await waitFor('main page', `Module.candyWeb && Module.candyWeb.dump().scene === 'mainpage'`), 'the splash leads to the main page');
await page.waitForTimeout(1500);  // Play slides into place
await page.screenshot({path: path.join(shots, 'mainpage.png')});
await samePictures('the main page');
await checks.shownAsPainted(run, check, 'the main page');
await samePictures('the main page under a mask', true);
await checks.artFits(run, check, 'the main page');
await greyedArt();
// Two fingers at once, one on Play and one on the star (one touch event with both): the first
// to act wins, Play, so the gate stays shut; none lies over the interstitial or the kitchen.
async function twoFingers(a, b) {
    const cdp = await context.newCDPSession(page);
    const points = [];
    for (const [i, p] of [a, b].entries()) {
        const [x, y] = await toPage(p);
        points.push({x, y, id: i + 1});
    }
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: points});
    await page.waitForTimeout(80);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await cdp.detach();
}
const play = await object('Play');
const star = await object('Rate');
check(!!play && !!star, 'the main page shows Play and the star');
if (play && star) await twoFingers(play.position, star.position);
// Sound comes with the first touch: the music asked for before it is rendered in a frame
// after the touch's own, and plays.
check(!!await waitFor('music', `Module.candyWeb.sound().loops.includes('bgsound')`, 5000),
      'after the first touch the music plays');
const kitchen = await waitFor('kitchen', `Module.candyWeb.dump().scene === 'kitchenScene'`, 15000);
const gateSeen = log.some((l) => l.startsWith('grown-up gate: up for'));
check(kitchen, 'two fingers on Play and the star: Play leads through the loading bar into the kitchen');
check(!gateSeen && log.some((l) => l.includes('set the game going')), 'and the star\'s gate stays shut');

// The spoon becomes draggable once the sugar has slid into the pan.
await page.waitForTimeout(2500);
const spoon = await object('spoon');
check(!!spoon, 'the kitchen has its spoon');
if (spoon) {
    const [sx, sy] = await toPage(spoon.position);
    const [px, py] = await toPage([0.0, 0.45]);
    await page.mouse.move(sx, sy);
    await page.mouse.down();
    for (let i = 1; i <= 12; ++i) {
        await page.mouse.move(sx + (px - sx) * i / 12, sy + (py - sy) * i / 12);
        await page.waitForTimeout(30);
    }
    await page.mouse.up();
}
check(await logged('play', 5000, true), 'the spoon dropped into the pan starts stirring ("play" in the log)');
await page.waitForTimeout(800);
await page.screenshot({path: path.join(shots, 'kitchen.png')});
await samePictures('the kitchen');
await checks.shownAsPainted(run, check, 'the kitchen');
await checks.artFits(run, check, 'the kitchen');

// Frame time in the kitchen, measured by the page itself over two seconds: the interval
// between animation frames, and the game's own share of each.
await page.evaluate(() => Module.candyWeb.frameCost());
const frameMs = await page.evaluate(() => new Promise((resolve) => {
    let n = 0;
    const t0 = performance.now();
    const tick = () => { if (++n < 120) requestAnimationFrame(tick); else resolve((performance.now() - t0) / n); };
    requestAnimationFrame(tick);
}));

// The settings went to the browser's storage; after a reload the game starts again, and on
// the main page Escape is the back key: the exit dialog's quit shows the goodbye screen.
const gameMs = await page.evaluate(() => Module.candyWeb.frameCost());

check(await page.evaluate(async () => (await indexedDB.databases()).some((d) => d.name === '/data')),
      'the settings are kept in the browser storage');
await page.reload();
check(await waitFor('main page again', `Module.candyWeb && Module.candyWeb.dump().scene === 'mainpage'`),
      'a reload starts the game again');
await page.waitForTimeout(1500);
await gateBeforeTheStore();
await page.waitForTimeout(500);
await privacyPage();
await page.keyboard.down('Escape');
await page.waitForTimeout(100);
await page.keyboard.up('Escape');
await page.waitForTimeout(1500);  // the dialog slides in
const quit = await object('exit_quit');
if (quit) await tap(quit.position);
check(await waitFor('goodbye', `document.getElementById('goodbye').classList.contains('shown')`, 5000),
      'Escape opens the exit dialog, and its quit shows the goodbye screen');
await page.screenshot({path: path.join(shots, 'goodbye.png')});

// Installed, the game starts behind a network that stalls: the page waits a few seconds for
// it, then plays from the cache.
check(await waitFor('installed', `navigator.serviceWorker.controller !== null && caches.keys().then((k) => k.some((n) => n.startsWith('candy-')))`, 10000),
      'the service worker keeps the game');
stalling = true;
const stalledAt = Date.now();
log.length = 0;
await page.reload({waitUntil: 'commit', timeout: 30000}).catch(() => {});
check(await logged('web: first frame drawn', 30000), 'behind a stalling network the installed game starts from the cache');
const stalledMs = Date.now() - stalledAt;
check(await waitFor('main page stalled', `Module.candyWeb && Module.candyWeb.dump().scene === 'mainpage'`),
      'and plays on to the main page');
stalling = false;
server.dropStalled();

// No network at all after the first load: the installed game reloads from the cache alone.
await context.setOffline(true);
log.length = 0;
await page.reload({waitUntil: 'commit', timeout: 30000}).catch(() => {});
check(await logged('web: first frame drawn', 30000), 'offline, a reload starts the installed game from the cache');
check(await waitFor('main page offline', `Module.candyWeb && Module.candyWeb.dump().scene === 'mainpage'`),
      'and plays on to the main page');
{
    const policy = await context.newPage();
    await policy.goto(origin + '/privacy.html').catch(() => {});
    check(await policy.evaluate(() => document.querySelector('h1')?.textContent).catch(() => null) === 'Privacy policy',
          'offline, the privacy page comes from the cache too');
    await policy.close();
    await page.bringToFront();
}
await context.setOffline(false);

// The GPU painting on screen (this machine's WebGL is software, so the page would choose Canvas
// 2D): it takes over the canvas, and a tap on the new canvas still reaches the game.
log.length = 0;
await page.goto(origin + '/index.html?painter=webgl');
check(await logged('web: painting with webgl', 10000) && await logged('web: first frame drawn', 20000),
      'asked to, the page paints with WebGL');
check(await named() === 1, 'the GPU\'s canvas has the accessible name too');
if (await waitFor('main page on the GPU', `Module.candyWeb && Module.candyWeb.dump().scene === 'mainpage'`)) {
    await page.waitForTimeout(1500);
    await page.screenshot({path: path.join(shots, 'mainpage-webgl.png')});
    const playAgain = await object('Play');
    if (playAgain) await tap(playAgain.position);
    check(await waitFor('panel', `Module.candyWeb.dump().ads.showing || Module.candyWeb.dump().scene === 'kitchenScene'`, 10000),
          'and a tap on Play on its canvas goes on to the ad and the kitchen');
}

check(foreign.length === 0, 'the page asks no other host' + (foreign.length ? ': ' + foreign.join(', ') : ''));
check(!log.some((l) => l.startsWith('page error')), 'no script errors');
console.log(`web: first frame ${firstFrameMs} ms after navigation (${stalledMs} ms behind a stalling network); ` +
            `kitchen frame ${frameMs.toFixed(1)} ms apart, the game's own share ${gameMs.toFixed(2)} ms`);
if (failures.length) console.log('console:\n  ' + log.slice(-40).join('\n  '));

// The candy made: started at the decoration stage, one item of each family goes onto the candy
// and Next keeps its picture in the browser's storage; after a reload the main page's jar
// shows it on the shelf. Then fifty-nine more pictures: the shelf's opening time with sixty.
async function candiesKept() {
    const c = await browser.newContext({viewport: {width: 390, height: 844}, deviceScaleFactor: 2, isMobile: true, hasTouch: true});
    await c.addInitScript(noCanvasFilter);
    const p = await c.newPage();
    const lines = [];
    p.on('console', (m) => lines.push(m.text()));
    p.on('pageerror', (e) => lines.push('page error: ' + e.message));
    const dumped = (fn, ms = 20000, polling = 100) => p.waitForFunction(fn, null, {timeout: ms, polling}).then((h) => h.jsonValue(), () => undefined);
    const find = (n) => p.evaluate((name) => {
        const f = (objs) => { for (const o of objs || []) { if (o.name === name && o.active) return o; const x = f(o.children); if (x) return x; } return null; };
        return f(Module.candyWeb.dump().objects);
    }, n);
    const at = (w) => p.evaluate(([x, y]) => Module.candyWeb.worldToPage(x, y), w);
    const press = async (w) => { const [x, y] = await at(w); await p.mouse.move(x, y); await p.mouse.down(); await p.waitForTimeout(80); await p.mouse.up(); };
    const drag = async (from, to) => {
        const [x0, y0] = await at(from), [x1, y1] = await at(to);
        await p.mouse.move(x0, y0);
        await p.mouse.down();
        for (let i = 1; i <= 10; ++i) { await p.mouse.move(x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10); await p.waitForTimeout(30); }
        await p.mouse.up();
    };
    // The jar is drawn over the game in the reference frame's pixels: its rectangle's middle.
    const tapJar = async () => {
        const jar = await find('Jar').then((o) => o && o.components.find((k) => k.type === 'UIImage').rect);
        const [x, y, w, h] = jar || [36, 470, 120, 140];
        const [px, py] = await p.evaluate(([a, b]) => Module.candyWeb.referenceToPage(a, b), [x + w / 2, y + h / 2]);
        await p.mouse.move(px, py);
        await p.mouse.down();
        await p.waitForTimeout(80);
        await p.mouse.up();
    };
    const storedPictures = () => p.evaluate(() => new Promise((resolve) => {
        const open = indexedDB.open('/data');
        open.onerror = () => resolve([]);
        open.onsuccess = () => {
            const db = open.result;
            const keys = db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
            keys.onsuccess = () => { resolve(keys.result.filter((k) => /\/candies\/candy-\d+\.png$/.test(k))); db.close(); };
            keys.onerror = () => { resolve([]); db.close(); };
        }
    }));
    try {
        await p.goto(origin + '/index.html?scene=decoration');
        if (!check(!!await dumped(() => { try { return Module.candyWeb.dump().scene === 'decoration'; } catch (_) { return false; } }),
                   'asked to, the page starts at the decoration stage')) return;
        await p.waitForTimeout(800);
        for (const [panel, tile, item] of [['abc', 'ba_1', 'a1'], ['funny', 'bf1', 'fe_1'], ['colors', 'bcg1', 'co_1']]) {
            await press((await find(panel)).position);
            await p.waitForTimeout(500);  // the grid grows open
            await press((await find(tile)).position);
            await p.waitForTimeout(500);  // the item comes out beside the candy
            const shown = await find(item), candy = await find('fillcandy');
            if (shown && candy) await drag(shown.position, candy.position);
            await p.waitForTimeout(250);
        }
        const next = await dumped(() => { const f = (objs) => { for (const o of objs || []) { if (o.name === 'next') return o; const x = f(o.children); if (x) return x; } return null; };
                                           const n = f(Module.candyWeb.dump().objects); return n && Math.abs(n.position[0] - 2.39) < 0.05 && n.position; }, 5000);
        if (!check(!!next, 'with one item of each family on the candy, Next comes')) return;
        check(await p.evaluate(() => window.candyFilterUses) === 0, 'the grids greyed as they close use no canvas filter');
        await press(next);
        const kept = await dumped(() => Module.candyWeb.pictureCost().stored !== null && Module.candyWeb.pictureCost(), 10000);
        check(!!kept && lines.some((l) => l.startsWith('candies: kept candy-')), 'Next keeps the candy\'s picture ("candies: kept" in the log)');
        await p.screenshot({path: path.join(shots, 'candy-kept.png')});
        const stored = await storedPictures();
        check(stored.length === 1, `the picture is in the browser's storage (${stored.join(', ')})`);
        await p.goto(origin + '/index.html');
        const shelf = await dumped(() => { try { const d = Module.candyWeb.dump(); return d.scene === 'mainpage' && d.shelf.pictures; } catch (_) { return false; } });
        check(!!shelf && shelf.length === 1 && (await storedPictures()).length === 1, 'after a reload the picture is still there');
        // A second tab of the game reads what is there and writes nothing back (its copy would
        // replace the storage whole), and says so.
        const q = await c.newPage();
        const qLines = [];
        q.on('console', (m) => qLines.push(m.text()));
        await q.goto(origin + '/index.html');
        await q.waitForFunction(() => { try { return Module.candyWeb.dump().scene === 'mainpage'; } catch (_) { return false; } },
                                null, {timeout: 20000}).catch(() => {});
        const secondShelf = await q.evaluate(() => {
            const d = Module.candyWeb.dump();
            FS.writeFile(d.shelf.folder + '/candy-000099.png', FS.readFile(d.shelf.folder + '/' + d.shelf.pictures[0]));
            Module.candyWeb.saveSettings();
            return d.shelf.pictures.length;
        }).catch(() => 0);
        await q.waitForTimeout(500);
        check(secondShelf === 1 && qLines.some((l) => l.includes('another tab of the game is open')) &&
              (await storedPictures()).length === 1, 'a second tab shows the candy, keeps nothing and says so');
        await q.close();
        await p.waitForTimeout(600);
        await tapJar();
        const open = await dumped(() => { const s = Module.candyWeb.dump().shelf; return s.open && Module.candyWeb.artWaiting() === 0 && s; }, 5000);
        check(!!open && open.on_page.length === 1, 'the main page\'s jar opens the shelf with the candy on it');
        await p.waitForTimeout(300);
        await p.screenshot({path: path.join(shots, 'shelf.png')});
        if (!kept || !open) return;

        // Sixty candies: the picture copied, the storage written, the page loaded again.
        await p.evaluate(async () => {
            const folder = Module.candyWeb.dump().shelf.folder;
            const bytes = FS.readFile(folder + '/' + Module.candyWeb.dump().shelf.pictures[0]);
            for (let i = 2; i <= 60; ++i) FS.writeFile(folder + '/candy-' + String(i).padStart(6, '0') + '.png', bytes);
            await new Promise((resolve) => FS.syncfs(false, resolve));
        });
        await p.goto(origin + '/index.html');
        await dumped(() => { try { return Module.candyWeb.dump().scene === 'mainpage'; } catch (_) { return false; } });
        await p.waitForTimeout(600);
        const t0 = await p.evaluate(() => performance.now());
        await tapJar();
        const opened = await dumped(() => { const s = Module.candyWeb.dump().shelf; return s.open && s.on_page.length === 6 && Module.candyWeb.artWaiting() === 0 &&
                                                   new Promise((r) => requestAnimationFrame(() => r(performance.now()))); }, 10000, 'raf');
        const count = await p.evaluate(() => Module.candyWeb.dump().shelf.pictures.length);
        check(!!opened && count === 60, `the shelf opens with ${count} candies`);
        await p.screenshot({path: path.join(shots, 'shelf-60.png')});
        console.log(`web: one candy picture painted and encoded in ${kept.painted.toFixed(1)} ms, in the browser's storage ` +
                    `${kept.stored.toFixed(1)} ms after the paint began; the shelf with ${count} candies shown ` +
                    `${opened ? (opened - t0 - 80).toFixed(0) : '?'} ms after the tap ended`);
    } finally {
        if (lines.some((l) => l.startsWith('page error'))) check(false, 'candies: ' + lines.filter((l) => l.startsWith('page error')).join('; '));
        await c.close();
    }
}
// What a visit downloads, counted by the server: the first fetches each file once (the service
// worker keeps what the page fetched, and fetches only what the page did not need: the other
// icons and the screenshots), and the worker then keeps every file the manifest names. A new
// build where only candy.js changed (made here from a copy of this one) fetches the page, the
// worker and candy.js alone, and offline the next start plays the new build.
async function fetchedOnce() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'candy-web-'));
    for (const f of fs.readdirSync(root)) if (fs.statSync(path.join(root, f)).isFile()) fs.copyFileSync(path.join(root, f), path.join(dir, f));
    const s = await serve(dir);
    const at = `http://127.0.0.1:${s.address().port}/index.html`;
    const c = await browser.newContext({viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
    const p = await c.newPage();
    const quiet = async () => {  // until the server has had nothing asked of it for a second
        for (let n = -1; n !== s.answers.length;) { n = s.answers.length; await p.waitForTimeout(1000); }
    };
    const tally = (what) => {
        const times = new Map();
        for (const a of s.answers) times.set(a.path, (times.get(a.path) || 0) + 1);
        const kib = s.answers.reduce((sum, a) => sum + a.bytes, 0) / 1024;
        console.log(`web: ${what}: ${s.answers.length} requests, ${kib.toFixed(0)} KiB (` +
                    [...times].map(([f, n]) => (f === '/' ? '/' : f.slice(1)) + (n > 1 ? ' x' + n : '')).join(', ') + ')');
        return times;
    };
    const cacheName = () => /const kCache = '([^']+)'/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'))[1];
    const onlyCache = async (name) => {  // the worker of build `name` in charge, its cache the only one
        for (const until = Date.now() + 20000; Date.now() < until; await p.waitForTimeout(200)) {
            const k = await p.evaluate(async () => navigator.serviceWorker.controller && await caches.keys()).catch(() => null);
            if (k && k.length === 1 && k[0] === name) return true;
        }
        return false;
    };
    try {
        await p.goto(at);
        if (!check(await onlyCache(cacheName()), 'a first visit installs the service worker')) return;
        await quiet();
        const first = tally('a first visit');
        const twice = [...first].filter(([, n]) => n > 1).map(([f]) => f);
        check(twice.length === 0, 'a first visit fetches each file once' + (twice.length ? ': not ' + twice.join(', ') : ''));
        const manifest = JSON.parse(fs.readFileSync(path.join(dir, 'manifest.webmanifest'), 'utf8'));
        const wanted = ['index.html', 'privacy.html', 'candy.js', 'candy.wasm', 'candy.data', 'manifest.webmanifest',
                        ...manifest.icons.map((i) => i.src), ...manifest.screenshots.map((i) => i.src)];
        const keptFiles = await p.evaluate(async (n) => (await (await caches.open(n)).keys()).map((r) => new URL(r.url).pathname.slice(1)), cacheName());
        const missing = wanted.filter((f) => !keptFiles.includes(f));
        check(missing.length === 0, 'the service worker keeps every file of the game and every icon and screenshot of the manifest' +
                                    (missing.length ? ': not ' + missing.join(', ') : ''));

        fs.appendFileSync(path.join(dir, 'candy.js'), '\nwindow.candyNewBuild = true;\n');
        const web = path.join(repository, 'src/platform/backend/web');
        execFileSync('cmake', [`-DWEB_DIR=${dir}`, `-DPAGE=${web}/page/index.html`, `-DTEMPLATE=${web}/sw.js.in`,
                               `-DSPLASH=${repository}/assets/art/splash`, '-P', `${web}/finish_page.cmake`]);
        s.answers.length = 0;
        await p.reload();
        if (!check(await onlyCache(cacheName()), 'a new build installs in the background')) return;
        await quiet();
        const update = tally('a new build with candy.js changed');
        const other = [...update.keys()].filter((f) => !['/index.html', '/sw.js', '/candy.js'].includes(f));
        check(update.get('/candy.js') === 1 && other.length === 0,
              'a new build fetches only the page, the worker and the changed file' + (other.length ? ': not ' + other.join(', ') : ''));
        await c.setOffline(true);
        await p.reload({waitUntil: 'commit'}).catch(() => {});
        check(await p.waitForFunction(() => window.candyNewBuild === true && Module.candyWeb.dump().scene === 'mainpage', null,
                                      {timeout: 20000, polling: 200}).then(() => true, () => false),
              'offline, the next start plays the new build to the main page');
    } finally {
        await c.close();
        s.close();
        fs.rmSync(dir, {recursive: true, force: true});
    }
}
await fetchedOnce();

const candiesAt = Date.now();
await candiesKept();
console.log(`web: the candies' checks took ${((Date.now() - candiesAt) / 1000).toFixed(1)} s`);

// Two phones' shapes, taller than 9:16: the backdrop fills the page above and below the game's
// frame (no flat bars), and a tap on Play, through that frame, still starts the game. The
// second has a notch and a home bar (47 and 34 CSS px, as the browser gives them to CSS):
// the parents' padlock in the top corner stands below the notch.
for (const [w, h, notch, bar] of [[390, 844, 0, 0], [412, 915, 47, 34]]) {
    const c = await browser.newContext({viewport: {width: w, height: h}, deviceScaleFactor: 2, isMobile: true, hasTouch: true});
    const p = await c.newPage();
    if (notch) {
        await p.addInitScript(([t, b]) => document.addEventListener('DOMContentLoaded', () => {
            const s = document.createElement('style');
            s.textContent = `#safe-area { padding: ${t}px 0 ${b}px 0 !important; }`;
            document.head.appendChild(s);
        }), [notch, bar]);
    }
    await p.goto(origin + '/index.html?painter=2d');
    const ready = await p.waitForFunction(() => { try { return Module.candyWeb.dump().scene === 'mainpage'; } catch (_) { return false; } },
                                          null, {timeout: 30000, polling: 200}).then(() => true, () => false);
    check(ready, `${w}x${h}: the main page comes`);
    if (!ready) { await c.close(); continue; }
    await p.waitForTimeout(1500);
    const corner = await p.evaluate(() => {
        const d = Module.candyWeb.dump();
        const find = (objs) => { for (const o of objs || []) { if (o.name === 'Parents') return o; const f = find(o.children); if (f) return f; } return null; };
        const r = find(d.objects).components.find((k) => k.type === 'UIImage').rect;
        return {insets: d.screen.safe_insets, top: Module.candyWeb.referenceToPage(r[0], r[1])[1]};
    });
    check(JSON.stringify(corner.insets) === JSON.stringify([notch * 2, 0, bar * 2, 0]),
          `${w}x${h}: the game reads the page's safe area (${corner.insets})`);
    // 28 reference pixels below the clear top are about 16 CSS px on these phones.
    check(corner.top >= notch + 8 && corner.top <= notch + 30,
          `${w}x${h}: the padlock stands just below the screen's clear top (its top ${corner.top.toFixed(0)} CSS px down)`);
    const colours = await p.evaluate(() => {
        const canvas = document.querySelector('canvas');
        const k = canvas.width / canvas.getBoundingClientRect().width;
        const top = Module.candyWeb.worldToPage(0, 5)[1] * k;
        const count = (y0, y1) => {
            const d = canvas.getContext('2d').getImageData(0, Math.floor(y0), canvas.width, Math.max(1, Math.floor(y1 - y0))).data;
            const seen = new Set();
            for (let i = 0; i < d.length; i += 4 * 7) seen.add(d[i] << 16 | d[i + 1] << 8 | d[i + 2]);
            return seen.size;
        };
        return [count(0, top - 2), count(canvas.height - top + 2, canvas.height)];
    });
    check(colours[0] > 8 && colours[1] > 8, `${w}x${h}: the backdrop fills the page above and below the frame (${colours.join(' and ')} colours)`);
    await p.screenshot({path: path.join(shots, `mainpage-${w}x${h}.png`)});
    const play = await p.evaluate(() => {
        const find = (objs) => { for (const o of objs || []) { if (o.name === 'Play' && o.active) return o; const f = find(o.children); if (f) return f; } return null; };
        return find(Module.candyWeb.dump().objects).position;
    });
    const [px, py] = await p.evaluate(([x, y]) => Module.candyWeb.worldToPage(x, y), play);
    await p.mouse.move(px, py);
    await p.mouse.down();
    await p.waitForTimeout(80);
    await p.mouse.up();
    const kitchen = await p.waitForFunction(() => Module.candyWeb.dump().scene === 'kitchenScene', null, {timeout: 20000, polling: 200})
        .then(() => true, () => false);
    check(kitchen, `${w}x${h}: Play leads into the kitchen`);
    await c.close();
}

// A laptop's browser, 16:9, a mouse and no touch, with each painter: the game's picture stops at
// 3:4 of the page's height, a quiet border of one colour stands beside it, and a click on the
// border where the exit dialog waits off stage (its door at x 7.45) does nothing.
for (const painter of ['webgl', '2d']) {
    const c = await browser.newContext({viewport: {width: 1280, height: 720}, deviceScaleFactor: 1});
    const p = await c.newPage();
    const lines = [];
    p.on('console', (m) => lines.push(m.text()));
    await p.goto(origin + '/index.html?painter=' + painter);
    const ready = await p.waitForFunction(() => { try { return Module.candyWeb.dump().scene === 'mainpage'; } catch (_) { return false; } },
                                          null, {timeout: 30000, polling: 200}).then(() => true, () => false);
    check(ready, `1280x720 (${painter}): the main page comes`);
    if (!ready) { await c.close(); continue; }
    await p.waitForTimeout(1500);
    check(await p.evaluate(() => getComputedStyle(document.getElementById('turn')).display) === 'none',
          `1280x720 (${painter}): with a mouse, no picture asks to turn the screen`);
    const seen = await p.evaluate(() => Module.candyWeb.dump().screen.world);
    check(Math.abs(seen[2] - seen[0] - 7.5) < 0.01, `1280x720 (${painter}): the world shown is 3:4 (x ${seen[0].toFixed(2)} to ${seen[2].toFixed(2)})`);
    const [left] = await p.evaluate(() => Module.candyWeb.worldToPage(-3.75, 0));
    const [right] = await p.evaluate(() => Module.candyWeb.worldToPage(3.75, 0));
    const shot = pngPixels(await p.screenshot({path: path.join(shots, `mainpage-1280x720-${painter}.png`)}));
    const colours = (x0, x1) => {
        const seen = new Set();
        for (let y = 0; y < shot.height; y += 3)
            for (let x = Math.max(0, Math.floor(x0)); x < Math.min(shot.width, x1); x += 3) {
                const i = (y * shot.width + x) * 4;
                seen.add(shot.rgba[i] << 16 | shot.rgba[i + 1] << 8 | shot.rgba[i + 2]);
            }
        return seen.size;
    };
    const border = [colours(0, left - 2), colours(right + 2, shot.width), colours(left + 2, right - 2)];
    check(border[0] === 1 && border[1] === 1 && border[2] > 8,
          `1280x720 (${painter}): one quiet colour beside the picture, the game's art on it (${border.join(', ')} colours)`);
    const [dx, dy] = await p.evaluate(() => Module.candyWeb.worldToPage(7.45, -2.05));
    await p.mouse.move(dx, dy);
    await p.mouse.down();
    await p.waitForTimeout(80);
    await p.mouse.up();
    await p.waitForTimeout(1000);
    check(!lines.some((l) => l.trim() === 'no') && await p.evaluate(() => Module.candyWeb.dump().scene === 'mainpage'),
          `1280x720 (${painter}): a click where the exit dialog's door waits off stage does not quit`);
    await c.close();
}

// A phone held sideways shows the picture of a phone turning upright over the game; upright, it
// is gone. A tablet held sideways (a touch screen too) just shows the game.
{
    const c = await browser.newContext({viewport: {width: 844, height: 390}, deviceScaleFactor: 1, isMobile: true, hasTouch: true});
    const p = await c.newPage();
    await p.goto(origin + '/index.html');
    const turn = () => p.evaluate(() => getComputedStyle(document.getElementById('turn')).display);
    check(await turn() !== 'none', 'a phone held sideways is asked, with a picture, to turn upright');
    await p.setViewportSize({width: 390, height: 844});
    check(await turn() === 'none', 'upright, the picture is gone');
    for (const [width, height] of [[1280, 800], [1024, 768]]) {
        await p.setViewportSize({width, height});
        check(await turn() === 'none', `a tablet held sideways (${width}x${height}, touch) shows the game, no turn picture`);
    }
    const ready = await p.waitForFunction(() => { try { return Module.candyWeb.dump().scene === 'mainpage'; } catch (_) { return false; } },
                                          null, {timeout: 30000, polling: 200}).then(() => true, () => false);
    const hit = ready && await p.evaluate(() => {
        const e = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
        return e && e.id;
    });
    check(hit === 'game', `a tablet held sideways: the main page comes and the game is what is on top (${hit})`);
    await p.screenshot({path: path.join(shots, 'mainpage-tablet-1024x768-sideways.png')});
    await c.close();
}

// A phone set to Russian: the page's title and manifest and the grown-ups' words are in Russian,
// and a grown-up who reads only the words on the screen answers the gate.
{
    const c = await browser.newContext({viewport: {width: 360, height: 640}, deviceScaleFactor: 2,
                                        isMobile: true, hasTouch: true, locale: 'ru-RU'});
    const p = await c.newPage();
    await p.goto(origin + '/index.html');
    const dump = () => p.evaluate(() => { try { return Module.candyWeb.dump(); } catch (_) { return null; } });
    const until = async (fn, ms) => {
        for (const end = Date.now() + ms; Date.now() < end; await p.waitForTimeout(100)) {
            const d = await dump();
            if (d && fn(d)) return d;
        }
        return null;
    };
    const head = await p.evaluate(() => [document.documentElement.lang, document.title,
                                         document.querySelector('link[rel=manifest]').getAttribute('href')]);
    check(head[0] === 'ru' && head[1] === 'Фабрика конфет' && head[2] === 'manifest-ru.webmanifest',
          'ru-RU: the page\'s language, title and manifest are Russian (' + head.join(', ') + ')');
    const main = await until((d) => d.scene === 'mainpage', 20000);
    check(main && main.language === 'ru', 'ru-RU: the game shows its grown-ups\' words in Russian');
    const press = async (x, y) => {
        const [px, py] = await p.evaluate(([a, b]) => Module.candyWeb.referenceToPage(a, b), [x, y]);
        await p.mouse.move(px, py);
        await p.mouse.down();
        await p.waitForTimeout(60);
        await p.mouse.up();
        await p.waitForTimeout(150);
    };
    await p.waitForTimeout(1200);
    await press(64, 70);  // the parents' corner's quiet button, top left
    const up = await until((d) => d.gate.up, 3000);
    if (check(!!up, 'ru-RU: the parents\' corner asks the grown-up gate')) {
        await p.screenshot({path: path.join(shots, 'gate-ru.png')});
        const numbers = {'два': 2, 'три': 3, 'четыре': 4, 'пять': 5, 'шесть': 6, 'семь': 7, 'восемь': 8, 'девять': 9};
        const words = up.draw_list.overlay.filter((i) => i.kind === 'ui_text').map((i) => i.text).join(' ');
        const found = words.split(/[\s:,.?]+/).filter((w) => w in numbers).map((w) => numbers[w]);
        check(found.length === 2, 'ru-RU: the gate\'s sum is two numbers in Russian words: ' + words.replace(/\n/g, ' '));
        for (const digit of String(found.length === 2 ? found[0] * found[1] : 0)) {
            const [x, y, w, h] = up.gate.keys[digit];
            await press(x + w / 2, y + h / 2);
        }
        const corner = await until((d) => d.scene === 'parents', 3000);
        check(!!corner, 'ru-RU: answered from the screen\'s words, the gate opens the parents\' corner');
        await p.waitForTimeout(300);
        await p.screenshot({path: path.join(shots, 'corner-ru.png')});
        const title = corner && corner.draw_list.ui.find((i) => i.object === 'menu/title');
        check(title && title.text === 'Уголок для родителей', 'ru-RU: the corner\'s title is Russian');
    }
    await c.close();
}

// Wrong answers at the gate, then the page reloaded (a child's way round them): the gate is as
// strict as before.
{
    const c = await browser.newContext({viewport: {width: 390, height: 844}, deviceScaleFactor: 1, isMobile: true, hasTouch: true});
    const p = await c.newPage();
    const dump = () => p.evaluate(() => { try { return Module.candyWeb.dump(); } catch (_) { return null; } });
    const until = async (fn, ms) => {
        for (const end = Date.now() + ms; Date.now() < end; await p.waitForTimeout(100)) {
            const d = await dump();
            if (d && fn(d)) return d;
        }
        return null;
    };
    const press = async (x, y) => {
        const [px, py] = await p.evaluate(([a, b]) => Module.candyWeb.referenceToPage(a, b), [x, y]);
        await p.mouse.move(px, py);
        await p.mouse.down();
        await p.waitForTimeout(60);
        await p.mouse.up();
        await p.waitForTimeout(150);
    };
    const quiet = async () => {  // the parents' corner's quiet button
        const d = await until((d) => d.draw_list.ui.some((i) => i.object === 'Parents'), 5000);
        const [x, y, w, h] = d ? d.draw_list.ui.find((i) => i.object === 'Parents').rect : [0, 0, 0, 0];
        await press(x + w / 2, y + h / 2);
    };
    const ask = async () => {
        await quiet();
        return until((d) => d.gate.up && d.gate.keys_wait === 0, 8000);
    };
    await p.goto(origin + '/index.html');
    let ok = !!await until((d) => d.scene === 'mainpage', 20000);
    await p.waitForTimeout(1200);
    for (let wrong = 1; ok && wrong <= 2; ++wrong) {
        const up = await ask();
        ok = !!up;
        if (!ok) break;
        for (const digit of String(up.gate.answer === 99 ? 98 : up.gate.answer + 1)) {
            const [x, y, w, h] = up.gate.keys[digit];
            await press(x + w / 2, y + h / 2);
        }
        ok = !!await until((d) => !d.gate.up && d.gate.wrong_in_a_row === wrong, 3000);
        await p.waitForTimeout(wrong === 1 ? 3200 : 300);
    }
    check(ok, 'two wrong answers typed on the gate\'s pad');
    await p.reload();
    ok = ok && !!await until((d) => d.scene === 'mainpage', 20000);
    await p.waitForTimeout(1200);
    await quiet();
    const again = ok && await until((d) => d.gate.up, 3000);
    check(again && again.gate.wrong_in_a_row === 2 && again.gate.sums === 3 && again.gate.keys_wait > 0,
          'after a reload the gate is as strict: ' + (again ? `${again.gate.wrong_in_a_row} wrong, ${again.gate.sums} sums, keys wait ${again.gate.keys_wait.toFixed(1)} s` : 'not up'));
    await c.close();
}

// The parents' corner in each of the ten languages on a small phone's page: every line of its
// words, as the browser measures it in the game's font, stays inside its box, at 12 CSS px or more.
{
    const spilled = [];
    let measured = 0;
    for (const locale of ['en-GB', 'es-ES', 'fr-FR', 'de-DE', 'it-IT', 'pt-BR', 'nl-NL', 'pl-PL', 'tr-TR', 'ru-RU']) {
        const c = await browser.newContext({viewport: {width: 360, height: 640}, deviceScaleFactor: 1,
                                            isMobile: true, hasTouch: true, locale});
        const p = await c.newPage();
        await p.goto(origin + '/index.html?scene=parents');
        const ready = await p.waitForFunction(() => {
            try {
                return Module.candyWeb.dump().scene === 'parents' && Module.candyWeb.frameList() &&
                       document.fonts.check('bold 12px CandyText');
            } catch (_) { return false; }
        }, null, {timeout: 20000}).then(() => true, () => false);
        if (!ready) {
            spilled.push(locale + ': the corner or its font did not come');
        } else {
            const [lines, wrong] = await p.evaluate((where) => {
                // What the painters are given: a text's rectangle is f[15..18], its size f[20].
                const list = Module.candyWeb.frameList(), k = list.vp.w / 720, out = [];
                let lines = 0;
                const g = document.createElement('canvas').getContext('2d');
                for (const i of list.ui.concat(list.overlay)) {
                    if (i.kind !== 3 || !i.text) continue;
                    const px = Math.floor(i.f[20] * k + 0.01);
                    if (px < 12) out.push(`${where} "${i.text}": ${px} px`);
                    g.font = `bold ${px}px CandyText`;
                    for (const line of i.text.split('\n')) {
                        ++lines;
                        const w = g.measureText(line).width;
                        if (w > i.f[17] * k + 1) out.push(`${where} "${line}": ${w.toFixed(1)} px in ${(i.f[17] * k).toFixed(1)}`);
                    }
                }
                return [lines, out];
            }, locale);
            measured += lines;
            spilled.push(...wrong);
        }
        await c.close();
    }
    check(spilled.length === 0 && measured >= 10 * 13,
          `the parents' corner's words fit their boxes in every language at 360 x 640 (${measured} lines)` +
          (spilled.length ? ': ' + spilled.join('; ') : ''));
}

await browser.close();
server.close();
process.exit(failures.length ? 1 : 0);
