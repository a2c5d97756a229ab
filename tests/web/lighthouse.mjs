// Audits the web build with Lighthouse in Chromium, as a phone (simulated slow network and CPU)
// and, with --desktop, as a desktop too, and prints the four scores of each with the timings
// behind Performance. With --check it fails when a score is under what the page holds to:
// Performance 90 (mobile), Accessibility 95, Best Practices and SEO 100. --runs N audits N times
// (each run is held to the scores).
//
//   node tests/web/lighthouse.mjs <web build folder> [--check] [--desktop] [--runs N]
//                                 [--report folder]
import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';
import fs from 'node:fs';
import path from 'node:path';
import {findChromium, serve} from './serve.mjs';

const args = process.argv.slice(2);
const root = path.resolve(args.find((a, i) => !a.startsWith('--') && !['--report', '--runs'].includes(args[i - 1])) ||
                          'build-web/src/app/web');
const check = args.includes('--check');
const reportAt = args.indexOf('--report');
const reportDir = reportAt >= 0 ? path.resolve(args[reportAt + 1]) : null;
const runsAt = args.indexOf('--runs');
const runs = runsAt >= 0 ? Math.max(1, Number(args[runsAt + 1]) || 1) : 1;
const forms = [['mobile', undefined]];
if (args.includes('--desktop')) forms.push(['desktop', desktopConfig]);
const least = {performance: 90, accessibility: 95, 'best-practices': 100, seo: 100};

const server = await serve(root);
const url = `http://127.0.0.1:${server.address().port}/index.html`;
const chrome = await chromeLauncher.launch({
    chromePath: findChromium(),
    chromeFlags: ['--headless=new', '--disable-gpu', '--no-sandbox', '--no-first-run',
                  '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const failures = [];
try {
    for (let run = 1; run <= runs; ++run) for (const [form, config] of forms) {
        const result = await lighthouse(url, {port: chrome.port, output: 'html', logLevel: 'error'}, config);
        const cats = result.lhr.categories;
        const score = (k) => (cats[k].score === null ? null : Math.round(cats[k].score * 100));
        console.log(`lighthouse ${form}: performance ${score('performance')}, accessibility ` +
                    `${score('accessibility')}, best practices ${score('best-practices')}, seo ${score('seo')} ` +
                    `(${['total-blocking-time', 'largest-contentful-paint', 'first-contentful-paint', 'speed-index']
                        .map((a) => `${a.split('-').map((w) => w[0]).join('').toUpperCase()} ${Math.round(result.lhr.audits[a].numericValue)} ms`)
                        .join(', ')})`);
        for (const [k, min] of Object.entries(least)) {
            if (k === 'performance' && form !== 'mobile') continue;
            if (!(score(k) >= min)) {
                const lost = Object.values(result.lhr.audits)
                    .filter((a) => a.score !== null && a.score < 1 && cats[k].auditRefs.some((r) => r.id === a.id && r.weight > 0))
                    .map((a) => a.id);
                failures.push(`${form} ${k} ${score(k)} < ${min} (${lost.join(', ')})`);
            }
        }
        if (reportDir) {
            fs.mkdirSync(reportDir, {recursive: true});
            fs.writeFileSync(path.join(reportDir, `lighthouse-${form}.html`), result.report);
        }
    }
} finally {
    await chrome.kill();
    server.close();
}
for (const f of failures) console.log((check ? 'FAIL ' : 'low  ') + 'lighthouse ' + f);
process.exit(check && failures.length ? 1 : 0);
