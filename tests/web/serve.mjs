// What the browser scripts share: a static server for the web build, the Chromium to run, and
// reading and comparing the pictures they take.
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
// opens and never answers), `'drop'` cuts the connection at once (no network, for a browser
// whose driver cannot take it offline). Files go out with `Cache-Control: no-cache`, and gzipped to a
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
        if (wait === 'drop') {
            req.socket.destroy();
            return;
        }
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

// A PNG's pixels (8 bits a channel, RGB or RGBA, not interlaced: what the browsers' screenshots
// and canvases give), as RGBA.
export function pngPixels(png) {
    let at = 8, width = 0, height = 0, type = 0;
    const idat = [];
    while (at < png.length) {
        const length = png.readUInt32BE(at), kind = png.toString('latin1', at + 4, at + 8);
        const body = png.subarray(at + 8, at + 8 + length);
        if (kind === 'IHDR') [width, height, type] = [body.readUInt32BE(0), body.readUInt32BE(4), body[9]];
        if (kind === 'IDAT') idat.push(body);
        at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const bpp = type === 6 ? 4 : 3, stride = width * bpp;
    const rgba = new Uint8Array(width * height * 4);
    let prev = new Uint8Array(stride);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
        for (let x = 0; x < stride; ++x) {
            const a = x >= bpp ? line[x - bpp] : 0, b = prev[x], c = x >= bpp ? prev[x - bpp] : 0;
            const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
            const add = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
            line[x] = (line[x] + add) & 255;
        }
        for (let x = 0; x < width; ++x)
            for (let k = 0; k < 4; ++k) rgba[(y * width + x) * 4 + k] = k < bpp ? line[x * bpp + k] : 255;
        prev = line;
    }
    return {width, height, rgba};
}

// How far apart two pictures of one size are: the mean difference of a colour channel (0-255)
// and the share of pixels where a channel is more than `far` apart.
export function pictureDistance(a, b, far) {
    if (a.width !== b.width || a.height !== b.height) return {mean: 255, off: 1};
    let sum = 0, off = 0;
    for (let i = 0; i < a.rgba.length; i += 4) {
        let worst = 0;
        for (let c = 0; c < 3; ++c) {
            const d = Math.abs(a.rgba[i + c] - b.rgba[i + c]);
            sum += d;
            if (d > worst) worst = d;
        }
        if (worst > far) ++off;
    }
    const pixels = a.rgba.length / 4;
    return {mean: sum / (pixels * 3), off: off / pixels};
}
