// The three browser engines a phone has, driven alike: Chromium (Android's browsers) through
// playwright-core, Gecko (Firefox) over WebDriver BiDi through puppeteer-core, and WebKit (every
// browser of an iPhone or iPad) through WebKitGTK's WebKitWebDriver with selenium-webdriver. Each
// opens one tab of a phone's size in CSS pixels, two device pixels a CSS pixel, and the tab does
// the same things in each: go to an address, run a function in the page, tap and drag (with a
// finger where the driver can send one), press a key, take a screenshot.
//
// What a driver cannot do here: WebKitGTK's driver sends no touch (its pointer actions arrive as
// a mouse), and neither WebKit's nor Gecko's driver takes the network away (the test's server
// cuts the connections instead); WebKit's window is a GTK window, so it needs an X display.
import {execFileSync, spawn} from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import {chromiumArgs, findChromium} from './serve.mjs';

export const kEngines = ['chromium', 'gecko', 'webkit'];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const which = (name) => {
    try {
        return execFileSync('which', [name], {stdio: ['ignore', 'pipe', 'ignore']}).toString().trim();
    } catch (_) {
        return null;
    }
};
const kMiniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// Why an engine cannot run here, or null when it can.
export function missing(engine) {
    if (engine === 'chromium') {
        try { findChromium(); } catch (e) { return e.message; }
        return null;
    }
    if (engine === 'gecko') return process.env.CANDY_FIREFOX || which('firefox-esr') || which('firefox') ? null : 'no firefox-esr on PATH (package firefox-esr)';
    if (engine === 'webkit') {
        if (!which('WebKitWebDriver')) return 'no WebKitWebDriver on PATH (package webkit2gtk-driver)';
        if (!fs.existsSync(process.env.CANDY_MINIBROWSER || kMiniBrowser)) return 'no MiniBrowser of WebKitGTK';
        if (!process.env.DISPLAY) return 'no X display (DISPLAY) for WebKitGTK\'s window';
        return null;
    }
    return 'no engine called ' + engine;
}

// Only the test's own server (and the page's blob: and data: addresses) may be asked: Chromium
// is told so; the others are asked nothing else, as the playthrough keeps links from opening.
const ours = (url) => /^(http:\/\/127\.0\.0\.1[:/]|blob:|data:|about:)/.test(url);

// [SECTION] Chromium: playwright-core on Debian's chromium; touches through the DevTools
// protocol, so the page sees a finger (pointerType "touch").
async function openChromium({width, height, scale}) {
    const {chromium} = await import('playwright-core');
    const browser = await chromium.launch({executablePath: findChromium(), args: chromiumArgs});
    const context = await browser.newContext({viewport: {width, height}, deviceScaleFactor: scale, isMobile: true, hasTouch: true});
    await context.route((url) => !ours(url.href), (r) => r.abort());
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points.map(([x, y]) => ({x, y}))});
    return {
        name: 'chromium', finger: true,
        goto: (url) => page.goto(url, {waitUntil: 'commit'}),
        run: (fn, arg) => page.evaluate(fn, arg),
        async tap(x, y) { await touch('touchStart', [[x, y]]); await sleep(80); await touch('touchEnd', []); },
        async drag(points) {
            await touch('touchStart', [points[0]]);
            for (const p of points.slice(1)) { await sleep(30); await touch('touchMove', [p]); }
            await touch('touchEnd', []);
        },
        async key(name) { await page.keyboard.down(name); await sleep(100); await page.keyboard.up(name); },
        screenshot: () => page.screenshot(),
        close: () => browser.close(),
    };
}

// [SECTION] Gecko: Firefox ESR over WebDriver BiDi, through puppeteer-core. Headless Firefox
// has no WebGL unless asked (then it runs in software, as here with no GPU). Touches are BiDi's
// touch pointer actions, sent whole: puppeteer's own touchscreen adds an altitude angle that
// this Firefox refuses (NS_ERROR_ILLEGAL_VALUE).
async function openGecko({width, height, scale}) {
    const {default: puppeteer} = await import('puppeteer-core');
    const browser = await puppeteer.launch({
        browser: 'firefox', headless: true,
        executablePath: process.env.CANDY_FIREFOX || which('firefox-esr') || which('firefox'),
        extraPrefsFirefox: {'webgl.force-enabled': true},
    });
    const page = await browser.newPage();
    await page.setViewport({width, height, deviceScaleFactor: scale, isMobile: true, hasTouch: true});
    const finger = (actions) => page.mainFrame().browsingContext.performActions([
        {type: 'pointer', id: 'finger', parameters: {pointerType: 'touch'}, actions}]);
    const at = (p, duration) => ({type: 'pointerMove', x: Math.round(p[0]), y: Math.round(p[1]), duration});
    return {
        name: 'gecko', finger: true,
        goto: (url) => page.goto(url, {waitUntil: 'domcontentloaded'}),
        run: (fn, arg) => page.evaluate(fn, arg),
        tap: (x, y) => finger([at([x, y], 0), {type: 'pointerDown', button: 0}, {type: 'pause', duration: 80},
                               {type: 'pointerUp', button: 0}]),
        drag: (points) => finger([at(points[0], 0), {type: 'pointerDown', button: 0},
                                  ...points.slice(1).map((p) => at(p, 30)), {type: 'pointerUp', button: 0}]),
        async key(name) { await page.keyboard.down(name); await sleep(100); await page.keyboard.up(name); },
        screenshot: async () => Buffer.from(await page.screenshot()),
        close: () => browser.close(),
    };
}

// [SECTION] WebKit: WebKitGTK's MiniBrowser through WebKitWebDriver (classic WebDriver), with
// selenium-webdriver. GDK_SCALE gives two device pixels a CSS pixel; the window's toolbar is
// shrunk by a style sheet of its own (it would keep the window wider than a phone) and its height
// added to the window's, so the page gets the phone's size exactly.
async function freePort() {
    const s = net.createServer();
    await new Promise((resolve) => s.listen(0, '127.0.0.1', resolve));
    const port = s.address().port;
    await new Promise((resolve) => s.close(resolve));
    return port;
}
async function openWebKit({width, height, scale}) {
    const {Builder, Key} = await import('selenium-webdriver');
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'candy-webkit-'));
    fs.mkdirSync(path.join(home, 'gtk-3.0'));
    fs.writeFileSync(path.join(home, 'gtk-3.0', 'gtk.css'),
                     '* { font-size: 1px; min-width: 0; min-height: 0; padding: 0; margin: 0; border-width: 0; }\n' +
                     'image { -gtk-icon-transform: scale(0.1); }\n');
    const port = await freePort();
    const driverProcess = spawn('WebKitWebDriver', ['--port=' + port], {
        stdio: 'ignore',
        env: {...process.env, GDK_SCALE: String(scale), XDG_CONFIG_HOME: home, XDG_CACHE_HOME: home, XDG_DATA_HOME: home,
              MESA_SHADER_CACHE_DISABLE: 'true'},
    });
    const stop = async () => {
        if (driverProcess.exitCode === null) {
            const gone = new Promise((resolve) => driverProcess.once('exit', resolve));
            driverProcess.kill();
            await gone;
        }
        // The browser's own processes may outlive the driver a moment and still be writing.
        try {
            fs.rmSync(home, {recursive: true, force: true, maxRetries: 10, retryDelay: 100});
        } catch (e) {
            console.log(`webkit: its temporary folder ${home} is left (${e.code})`);
        }
    };
    let driver;
    try {
        for (let i = 0; ; ++i) {
            try {
                driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
                    browserName: 'MiniBrowser',
                    'webkitgtk:browserOptions': {binary: process.env.CANDY_MINIBROWSER || kMiniBrowser, args: ['--automation']},
                }).build();
                break;
            } catch (e) {
                if (i >= 50) throw e;
                await sleep(100);  // the driver is still starting
            }
        }
        const win = driver.manage().window();
        await win.setRect({x: 0, y: 0, width, height});
        const inner = await driver.executeScript('return [innerWidth, innerHeight]');
        await win.setRect({x: 0, y: 0, width: 2 * width - inner[0], height: 2 * height - inner[1]});
    } catch (e) {
        await stop();
        throw e;
    }
    const perform = (actions) => driver.actions({async: true}).clear().then(() => actions.perform());
    const at = (p) => ({x: Math.round(p[0]), y: Math.round(p[1]), origin: 'viewport'});
    return {
        name: 'webkit', finger: false,
        goto: (url) => driver.get(url),
        run: (fn, arg) => driver.executeScript(`return (${fn}).apply(null, arguments)`, arg === undefined ? null : arg),
        async tap(x, y) {
            await perform(driver.actions().move(at([x, y])).press().pause(80).release());
        },
        async drag(points) {
            let a = driver.actions().move(at(points[0])).press();
            for (const p of points.slice(1)) a = a.move({...at(p), duration: 30});
            await perform(a.release());
        },
        async key(name) {
            const k = {Escape: Key.ESCAPE}[name] || name;
            await perform(driver.actions().keyDown(k).pause(100).keyUp(k));
        },
        screenshot: async () => Buffer.from(await driver.takeScreenshot(), 'base64'),
        async close() {
            await driver.quit().catch(() => {});
            await stop();
        },
    };
}

// A tab of `engine` the size of a phone: {width, height} in CSS pixels, `scale` device pixels
// a CSS pixel.
export function openEngine(engine, {width = 390, height = 844, scale = 2} = {}) {
    const open = {chromium: openChromium, gecko: openGecko, webkit: openWebKit}[engine];
    if (!open) throw new Error('no engine called ' + engine);
    return open({width, height, scale});
}
