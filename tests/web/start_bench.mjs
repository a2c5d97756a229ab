// A benchmark of the web build's start in Chromium on a 390x844 phone screen at 2x: the time
// from navigation to the game's first frame (the page's own log line, in the page's clock), the
// longest task of the main thread before it, and the download of a first visit gzipped (each
// file the page fetched, as a host that compresses would send it). Each load is a fresh
// browser context, so nothing is cached. Figures, not a test: it fails only if no frame comes.
//
//   node tests/web/start_bench.mjs <web build folder> [loads, default 5]
import {chromium} from 'playwright-core';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {chromiumArgs, findChromium, serve} from './serve.mjs';

const root = path.resolve(process.argv[2] || 'build-web/src/app/web');
const loads = Number(process.argv[3] || 5);
const server = await serve(root);
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({executablePath: findChromium(), args: chromiumArgs});

const firsts = [], longest = [];
let fetched = new Set();
for (let i = 0; i < loads; ++i) {
    const context = await browser.newContext({viewport: {width: 390, height: 844}, deviceScaleFactor: 2,
                                              isMobile: true, hasTouch: true});
    await context.addInitScript(() => {
        window.candyLongest = 0;
        new PerformanceObserver((l) => {
            for (const e of l.getEntries()) window.candyLongest = Math.max(window.candyLongest, e.duration);
        }).observe({type: 'longtask', buffered: true});
    });
    const page = await context.newPage();
    const seen = new Set();
    page.on('request', (r) => { if (r.url().startsWith(origin)) seen.add(new URL(r.url()).pathname); });
    const drawn = new Promise((resolve) => page.on('console', (m) => {
        const at = /first frame drawn at (\d+) ms/.exec(m.text());
        if (at) resolve(Number(at[1]));
    }));
    await page.goto(origin + '/index.html');
    const ms = await Promise.race([drawn, new Promise((r) => setTimeout(() => r(NaN), 30000))]);
    firsts.push(ms);
    longest.push(await page.evaluate(() => window.candyLongest));
    fetched = seen;
    await context.close();
}
await browser.close();
server.close();

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
let raw = 0, gz = 0;
const rows = [];
for (const p of [...fetched].sort()) {
    const file = path.join(root, p === '/' ? 'index.html' : p.slice(1));
    if (!fs.existsSync(file)) continue;
    const bytes = fs.readFileSync(file);
    const z = zlib.gzipSync(bytes, {level: 9}).length;
    raw += bytes.length;
    gz += z;
    rows.push(`${p.slice(1)} ${(z / 1024).toFixed(0)} KB`);
}
console.log(`web start: first frame ${firsts.map((v) => v.toFixed(0)).join(', ')} ms after navigation ` +
            `(median ${median(firsts).toFixed(0)}); longest task before it ${longest.map((v) => v.toFixed(0)).join(', ')} ms`);
console.log(`web start: download ${(gz / 1024).toFixed(0)} KB gzipped (${(raw / 1024).toFixed(0)} KB as files): ${rows.join(', ')}`);
process.exit(firsts.some((v) => !Number.isFinite(v)) ? 1 : 0);
