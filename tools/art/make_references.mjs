// Draws every SVG of assets/art in Chromium as the page's painters draw them (an image of the
// SVG's bytes drawn onto a canvas), at a reduced size, and keeps the pixels beside this script:
// the references the window's rasteriser is held to (tests/platform/backend/art_raster_test.cpp).
// tools/art/make_art.py runs it after redrawing the art; by hand:
//
//   node tools/art/make_references.mjs [art folder] [output folder]
//
// It writes references/<collection>/<sprite>.png (straight RGBA, one small file a sprite, so a
// change to one drawing changes one reference) and references/index.json: for each sprite the
// size to ask the window's loader for and a checksum of the SVG drawn, so the test can tell a
// reference left stale by a change to the art. Needs Chromium and playwright-core
// (`(cd tests/web && npm install)`).
import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const repository = path.resolve(here, '../..');
const webTests = path.join(repository, 'tests/web');
let chromium;
try {
    ({chromium} = createRequire(path.join(webTests, 'package.json'))('playwright-core'));
} catch (_) {
    console.error('make_references: no playwright-core; install it with (cd tests/web && npm install)');
    process.exit(1);
}
const {chromiumArgs, findChromium} = await import(path.join(webTests, 'serve.mjs'));

const art = path.resolve(process.argv[2] || path.join(repository, 'assets/art'));
const out = path.resolve(process.argv[3] || path.join(here, 'references'));

// The longer side of each reference raster, in pixels: big enough that a highlight drawn in the
// wrong place covers a good share of the picture and an outline is a pixel or more wide, small
// enough that the references stay under a megabyte...
const kSide = 96;
// ...but no smaller than a fifth of the drawing's own size: the backdrops' rails and stripes,
// a tenth of a pixel tall at 96 px, are left thick enough to be compared.
const kLeast = 0.2;
// Each channel is kept to a multiple of this (at most 4 levels from the browser's, where the
// test allows 12): the browser dithers its gradients, and the noise costs bytes, not meaning.
const kStep = 8;

// The checksum the test recomputes from the SVG's bytes: 64-bit FNV-1a, as hex.
function fnv1a64(bytes) {
    let h = 0xcbf29ce484222325n;
    for (const b of bytes) h = BigInt.asUintN(64, (h ^ BigInt(b)) * 0x100000001b3n);
    return h.toString(16).padStart(16, '0');
}

// The size the game reads from an SVG: the root tag's width and height.
function nativeSize(text, file) {
    const root = /<svg\b[^>]*>/.exec(text);
    const w = root && /\swidth="([\d.]+)"/.exec(root[0]);
    const h = root && /\sheight="([\d.]+)"/.exec(root[0]);
    if (!w || !h) throw new Error(file + ': no width and height on the root tag');
    return [Number(w[1]), Number(h[1])];
}

const svgs = [];
for (const collection of fs.readdirSync(art).sort()) {
    const folder = path.join(art, collection);
    if (!fs.statSync(folder).isDirectory()) continue;
    for (const file of fs.readdirSync(folder).filter((f) => f.endsWith('.svg')).sort()) {
        const bytes = fs.readFileSync(path.join(folder, file));
        const [w, h] = nativeSize(bytes.toString('utf8'), path.join(collection, file));
        // Asked for at most kSide a side (or at kLeast of its own size), the window's loader
        // takes the smaller of the two ratios as the scale and rounds the scaled size up, in
        // single precision: a 90 px drawing asked for at 96 comes out 97 wide (its last column
        // almost empty).
        const k = Math.max(kSide / Math.max(w, h), kLeast);
        const ask = [Math.ceil(w * k), Math.ceil(h * k)];
        const scale = Math.min(Math.fround(ask[0] / w), Math.fround(ask[1] / h));
        svgs.push({name: collection + '/' + file.slice(0, -4), bytes, w, h, scale, ask,
                   rw: Math.ceil(Math.fround(w * scale)), rh: Math.ceil(Math.fround(h * scale))});
    }
}

const browser = await chromium.launch({executablePath: findChromium(), args: chromiumArgs});
const page = await browser.newPage();
await page.setContent('<!doctype html><title>references</title>');
const rasters = [];
for (const s of svgs) {
    const data = await page.evaluate(async ({svg, w, h, scale, rw, rh}) => {
        const img = new Image();
        const url = URL.createObjectURL(new Blob([svg], {type: 'image/svg+xml'}));
        await new Promise((ok, fail) => { img.onload = ok; img.onerror = () => fail(new Error('cannot load')); img.src = url; });
        const c = document.createElement('canvas');
        c.width = rw;
        c.height = rh;
        c.getContext('2d').drawImage(img, 0, 0, w * scale, h * scale);
        URL.revokeObjectURL(url);
        return Array.from(c.getContext('2d').getImageData(0, 0, rw, rh).data);
    }, {svg: s.bytes.toString('utf8'), w: s.w, h: s.h, scale: s.scale, rw: s.rw, rh: s.rh});
    rasters.push(Uint8Array.from(data, (v) => Math.min(255, Math.round(v / kStep) * kStep)));
}
await browser.close();

// One small PNG a sprite, so that a change to one drawing changes one file; the references of
// sprites no longer drawn go.
const index = {};
let bytes = 0;
svgs.forEach((s, i) => {
    const file = path.join(out, s.name + '.png');
    fs.mkdirSync(path.dirname(file), {recursive: true});
    const encoded = png(Buffer.from(rasters[i]), s.rw, s.rh);
    fs.writeFileSync(file, encoded);
    bytes += encoded.length;
    index[s.name] = {ask: s.ask, svg: fnv1a64(s.bytes)};
});
for (const collection of fs.readdirSync(out)) {
    const folder = path.join(out, collection);
    if (!fs.statSync(folder).isDirectory()) continue;
    for (const file of fs.readdirSync(folder))
        if (file.endsWith('.png') && !index[collection + '/' + file.slice(0, -4)]) fs.unlinkSync(path.join(folder, file));
    if (fs.readdirSync(folder).length === 0) fs.rmdirSync(folder);
}
fs.writeFileSync(path.join(out, 'index.json'),
                 '{\n' + Object.entries(index).map(([k, v]) => JSON.stringify(k) + ': ' + JSON.stringify(v)).join(',\n') + '\n}\n');
console.log('references of ' + svgs.length + ' SVGs in ' + out + ': ' + bytes + ' bytes');

// A PNG of straight RGBA pixels, each row filtered the way that packs it best.
function png(rgba, w, h) {
    const stride = w * 4;
    const rows = [];
    let prev = Buffer.alloc(stride);
    for (let r = 0; r < h; ++r) {
        const line = rgba.subarray(r * stride, (r + 1) * stride);
        let best = null, bestCost = Infinity;
        for (let f = 0; f < 5; ++f) {
            const o = Buffer.alloc(stride + 1);
            o[0] = f;
            for (let i = 0; i < stride; ++i) {
                const a = i >= 4 ? line[i - 4] : 0, b = prev[i], c = i >= 4 ? prev[i - 4] : 0;
                const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
                const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
                o[i + 1] = (line[i] - pred) & 255;
            }
            let cost = 0;
            for (let i = 1; i <= stride; ++i) cost += o[i] < 128 ? o[i] : 256 - o[i];
            if (cost < bestCost) { best = o; bestCost = cost; }
        }
        rows.push(best);
        prev = line;
    }
    const chunk = (type, body) => {
        const head = Buffer.alloc(4);
        head.writeUInt32BE(body.length);
        const tail = Buffer.alloc(4);
        tail.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type), body])));
        return Buffer.concat([head, Buffer.from(type), body, tail]);
    };
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(w, 0);
    ihdr.writeUInt32BE(h, 4);
    ihdr.set([8, 6, 0, 0, 0], 8);  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
                          chunk('IDAT', zlib.deflateSync(Buffer.concat(rows), {level: 9})), chunk('IEND', Buffer.alloc(0))]);
}

function crc32(bytes) {
    let c = ~0;
    for (const b of bytes) {
        c ^= b;
        for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    }
    return ~c >>> 0;
}
