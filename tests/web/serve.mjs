// What the browser scripts share: a static server for the web build and the Chromium to run.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.data': 'application/octet-stream', '.png': 'image/png',
               '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml'};

// A static server on 127.0.0.1 that serves the build folder and nothing outside it. Each
// request first asks `hold(pathname)`: a promise it returns is waited on before the answer (a
// network that stalls), `'stall'` leaves the request open without an answer (a connection that
// opens and never answers). Files go out with `Cache-Control: no-cache`, and gzipped to a
// browser that takes it, as a plain host sends them. `server.answers` lists every file sent,
// as {path, bytes} (the bytes on the wire, gzipped or not).
export function serve(root, {hold = () => null} = {}) {
    const open = new Set();
    const answers = [];
    const zipped = new Map();  // file -> [modified time, gzipped bytes]
    const gzip = (file) => {
        const t = fs.statSync(file).mtimeMs;
        const kept = zipped.get(file);
        if (kept && kept[0] === t) return kept[1];
        const bytes = zlib.gzipSync(fs.readFileSync(file), {level: 6});
        zipped.set(file, [t, bytes]);
        return bytes;
    };
    const server = http.createServer(async (req, res) => {
        const url = new URL(req.url, 'http://127.0.0.1');
        const file = path.join(root, path.normalize(decodeURIComponent(url.pathname)).replace(/^[/\\]+/, '') || 'index.html');
        const wait = hold(url.pathname);
        if (wait === 'stall') {
            open.add(res);
            res.on('close', () => open.delete(res));
            return;
        }
        if (wait) await wait;
        if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
            res.writeHead(404).end();
            return;
        }
        const headers = {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                         'Cache-Control': 'no-cache'};
        if (/\bgzip\b/.test(req.headers['accept-encoding'] || '') && path.extname(file) !== '.png') {
            const bytes = gzip(file);
            answers.push({path: url.pathname, bytes: bytes.length});
            res.writeHead(200, {...headers, 'Content-Encoding': 'gzip', 'Content-Length': bytes.length});
            res.end(bytes);
            return;
        }
        answers.push({path: url.pathname, bytes: fs.statSync(file).size});
        res.writeHead(200, headers);
        fs.createReadStream(file).pipe(res);
    });
    server.answers = answers;
    server.dropStalled = () => { for (const r of open) r.destroy(); open.clear(); };
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export function findChromium() {
    if (process.env.CANDY_CHROMIUM) return process.env.CANDY_CHROMIUM;
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
        try {
            return execFileSync('which', [name]).toString().trim();
        } catch (_) { /* next */ }
    }
    throw new Error('no chromium on PATH (set CANDY_CHROMIUM)');
}

// Chromium as the browser scripts run it: no GPU of its own (WebGL runs in software), no
// traffic to other hosts, sound allowed without a touch.
export const chromiumArgs = [
    '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
];
