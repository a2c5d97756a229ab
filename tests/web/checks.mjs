// The checks of the page's painting that every browser script makes, in whichever engine: each
// takes `run(fn, arg)`, which runs `fn(arg)` in the page and gives its result, and `check(ok,
// what)`, which prints and counts.
import fs from 'node:fs';
import path from 'node:path';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The WebGL and the Canvas 2D painter paint the page's current frame; the pictures must agree
// but for the smoothing of edges (a channel more than 48 apart on at most 1% of the pixels, a
// mean difference under 2 of 255). Both pictures are kept in `shots` when they do not.
// `masked`: with a mask over the frame (see comparePainters in candy_web.js).
export async function samePictures(run, check, shots, where, masked = false) {
    const r = await run((m) => Module.candyWeb.comparePainters(48, true, m), masked);
    if (!r) {
        console.log(`skip the painters' pictures of ${where}: this browser has no WebGL`);
        return;
    }
    const ok = r.off <= 0.01 && r.mean < 2;
    if (!ok) {
        const name = where.replace(/\W+/g, '-');
        r.pictures.forEach((p, i) => fs.writeFileSync(path.join(shots, `${name}-${i ? '2d' : 'webgl'}.png`),
                                                       Buffer.from(p.split(',')[1], 'base64')));
    }
    check(ok, `${where} looks the same painted by ${r.painter} and by Canvas 2D (${(r.off * 100).toFixed(2)}% ` +
              `of ${r.width}x${r.height} pixels apart, mean ${r.mean.toFixed(2)})`);
}

// The page's canvas, painted frame after frame only where the picture changed (a pulse, a
// drag), shows what the frame painted whole shows: no pixel more than 8 apart.
export async function shownAsPainted(run, check, where) {
    const r = await run(() => Module.candyWeb.compareShown(8));
    if (!r) {
        console.log(`skip the page's own picture of ${where}: another painter paints it`);
        return;
    }
    check(r.off === 0, `${where}: the page's canvas, painted where each frame changed, shows the frame painted whole ` +
                       `(${(r.off * 100).toFixed(3)}% of ${r.width}x${r.height} pixels apart, mean ${r.mean.toFixed(3)})`);
}

// Every piece of art of the frame fills the box it is drawn in, as its own picture stretched to
// that box would (to 2 pixels an edge): an engine that keeps an SVG's aspect in a box of another
// shape draws it narrower, with the backdrop's colour beside it (artFit in candy_web.js).
export async function artFits(run, check, where) {
    let fit = null;
    for (let i = 0; i < 50 && !fit; ++i) {
        fit = await run(() => Module.candyWeb.artFit());
        if (!fit) await sleep(100);
    }
    if (!check(!!fit, `${where}: the art comes in`)) return;
    check(fit.pixels <= 2, `${where}: each of ${fit.count} pieces of art fills the box it is drawn in ` +
                           `(the worst ${fit.art}, its edges ${fit.off.join(', ')} px off)`);
}

// Greyed art (a button that does not answer now) looks as the window's painter draws it, in
// both painters: each colour pulled 80% of the way to its grey, then a quarter of the way to
// white, drawn at 70%. A letter tile painted plain over black and over white shows where it is
// opaque; there, painted greyed over black, it must be that colour to within 3 of 255.
export async function greyedArt(run, check) {
    const paint = async (kind, muted, clear) => {
        for (let i = 0; i < 50; ++i) {
            const px = await run(([k, m, c]) => Module.candyWeb.paintSprite(k, 'decor', 'ba_1', m, c), [kind, muted, clear]);
            if (px) return px;
            await sleep(100);
        }
        return null;
    };
    for (const kind of ['2d', 'webgl']) {
        const [onBlack, onWhite, greyed] = [await paint(kind, false, [0, 0, 0]), await paint(kind, false, [1, 1, 1]),
                                            await paint(kind, true, [0, 0, 0])];
        if (!onBlack || !greyed) {
            check(kind === 'webgl', `the ${kind} painter paints a tile`);
            continue;
        }
        let opaque = 0, off = 0, colour = 0, left = 0;
        for (let i = 0; i < onBlack.length; i += 4) {
            if ([0, 1, 2].some((c) => Math.abs(onBlack[i + c] - onWhite[i + c]) > 1)) continue;
            ++opaque;
            const [r, g, b] = [onBlack[i], onBlack[i + 1], onBlack[i + 2]];
            const grey = 0.3 * r + 0.59 * g + 0.11 * b;
            for (const [c, v] of [r, g, b].entries()) {
                const pulled = grey + (v - grey) * 0.2;
                off += Math.abs(greyed[i + c] - 0.7 * (pulled + (255 - pulled) * 0.25));
            }
            colour += Math.max(r, g, b) - Math.min(r, g, b);
            left += Math.max(...greyed.slice(i, i + 3)) - Math.min(...greyed.slice(i, i + 3));
        }
        const mean = off / Math.max(1, opaque * 3);
        check(opaque > 2000 && mean < 3, `${kind}: greyed art is drawn as the window draws it (${opaque} opaque pixels, ` +
                                         `mean ${mean.toFixed(2)} of 255 apart; colour ${(colour / opaque).toFixed(0)} -> ${(left / opaque).toFixed(0)})`);
    }
}
