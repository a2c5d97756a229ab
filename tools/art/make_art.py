#!/usr/bin/env python3
"""Writes every sprite of the candy game as SVG under assets/art/<collection>/<sprite>.svg, and
the candy shapes as the game eats them (assets/shapes/candies.json).

All the look lives in STYLE below: the palette, the outline width, how much darker an outline
is than its fill, how strong the highlight and the shine are, how round the corners are.
Change it there and run `python3 tools/art/make_art.py` to redraw the whole game.

The SVG kept to what the window's SVG rasteriser draws as a browser does: paths, circles,
ellipses, rects with rx, linear and radial gradients written out in each shape's own units,
opacity on shapes that are only filled or only outlined, round joins. Letters are drawn as
strokes, never as text. 100 SVG pixels are one world unit; the ui collection's loading panel
parts are in 720x1280 reference pixels.

Written into the game's own art folder, the art is then drawn in Chromium once more by
make_references.mjs beside this file: the references the window's drawing of every SVG is held
to (tests/platform/backend/art_raster_test.cpp).
"""

import json
import math
import os
import re
import random
import subprocess
import sys

# [SECTION] style: the one place the look of the game is decided

STYLE = {
    # outline width in SVG px of a sprite about one world unit big; bigger sprites get a
    # little more, tiny ones less, so outlines look alike on the phone
    "outline": 5.0,
    # outlines are the fill pulled this far towards `ink` (a soft plum, never black)
    "outline_dark": 0.45,
    "ink": "#4B2354",
    # highlight: the fill pulled this far towards white at the lit side
    "light": 0.5,
    # the soft shaded side: the fill pulled this far towards ink
    "shade": 0.14,
    # the glossy hard-candy shine
    "gloss_opacity": 0.62,
    # corner rounding as a share of the smaller side of a box
    "corner": 0.22,
    "palette": {
        "strawberry": "#FF4F6E",
        "orange": "#FF9A2E",
        "lemon": "#FFD93D",
        "lime": "#7DD957",
        "blueberry": "#4F8CFF",
        "grape": "#A45CFF",
        "pink": "#FF7EB6",
        "mint": "#5EDDB4",
        "sky": "#9FE2FF",
        "cream": "#FFF5E3",
        "white": "#FFFFFF",
        "wood": "#E3A15F",
        "steel": "#B9C3D6",
        "gold": "#FFC93C",
        "green": "#4CCB62",
        "choco": "#9A5A3A",
        "lilac": "#CDB4FF",
        "peach": "#FFC9A3",
    },
}

P = STYLE["palette"]
FLAVOURS = [P["strawberry"], P["orange"], P["lemon"], P["lime"], P["blueberry"], P["grape"]]
# eight colours for letters, sprinkles and icing
CANDY_COLOURS = [P["strawberry"], P["orange"], P["lemon"], P["lime"], P["mint"],
                 P["blueberry"], P["grape"], P["pink"]]


# [SECTION] colours

def _rgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def _hex(c):
    return "#%02X%02X%02X" % tuple(max(0, min(255, int(round(v)))) for v in c)


def mix(a, b, t):
    A, B = _rgb(a), _rgb(b)
    return _hex([x + (y - x) * t for x, y in zip(A, B)])


def light(c, t=None):
    return mix(c, "#FFFFFF", STYLE["light"] if t is None else t)


def dark(c, t=None):
    return mix(c, STYLE["ink"], STYLE["outline_dark"] if t is None else t)


def shade(c, t=None):
    return mix(c, STYLE["ink"], STYLE["shade"] if t is None else t)


# [SECTION] the SVG document

def num(x):
    s = "%.1f" % x
    if s.endswith(".0"):
        s = s[:-2]
    return "0" if s == "-0" else s


def unit(x):
    # gradient geometry in the shape's box, where 0.38 and 0.4 are far apart
    s = "%.4f" % x
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("", "-0") else s


def path_box(d):
    """The box a path's outline fills (x0, y0, x1, y1): its curves' own extremes, not their
    control points, as a browser bounds a shape. Absolute commands, as this file writes them."""
    tokens = re.findall(r"[A-Za-z]|-?(?:\d+\.?\d*|\.\d+)(?:e-?\d+)?", d)
    xs, ys = [], []
    at = start = (0.0, 0.0)
    ctrl = None  # the last quadratic's control point, for T
    i, cmd = 0, None

    def take(n):
        nonlocal i
        vals = [float(v) for v in tokens[i:i + n]]
        assert len(vals) == n, "path %r ends in the middle of a command" % d
        i += n
        return vals

    def extremes(ps):
        # a Bezier's extremes, axis by axis: where its derivative is zero
        ts = []
        for k in (0, 1):
            c = [p[k] for p in ps]
            if len(c) == 3:
                den = c[0] - 2 * c[1] + c[2]
                if den:
                    ts.append((c[0] - c[1]) / den)
            else:
                a = -c[0] + 3 * c[1] - 3 * c[2] + c[3]
                b = 2 * (c[0] - 2 * c[1] + c[2])
                cc = c[1] - c[0]
                if abs(a) < 1e-12:
                    if b:
                        ts.append(-cc / b)
                else:
                    disc = b * b - 4 * a * cc
                    if disc >= 0:
                        ts += [(-b + sq * math.sqrt(disc)) / (2 * a) for sq in (1, -1)]
        for t in ts:
            if 0 < t < 1:
                n = len(ps) - 1
                pt = [sum(math.comb(n, j) * (1 - t) ** (n - j) * t ** j * ps[j][k]
                          for j in range(n + 1)) for k in (0, 1)]
                xs.append(pt[0])
                ys.append(pt[1])

    while i < len(tokens):
        if tokens[i].isalpha():
            cmd = tokens[i]
            i += 1
        assert cmd in "MLHVQTCAZ", "path_box: no bounds for %r in %r" % (cmd, d)
        if cmd == "Z":
            at = start
            continue
        if cmd == "H":
            nxt = (take(1)[0], at[1])
        elif cmd == "V":
            nxt = (at[0], take(1)[0])
        elif cmd == "Q":
            c1x, c1y, x, y = take(4)
            nxt, ctrl = (x, y), (c1x, c1y)
            extremes([at, ctrl, nxt])
        elif cmd == "T":
            x, y = take(2)
            c = ctrl if ctrl else at
            ctrl = (2 * at[0] - c[0], 2 * at[1] - c[1])
            nxt = (x, y)
            extremes([at, ctrl, nxt])
        elif cmd == "C":
            v = take(6)
            nxt = (v[4], v[5])
            extremes([at, (v[0], v[1]), (v[2], v[3]), nxt])
        elif cmd == "A":
            rx, ry, rot, large, sweep, x, y = take(7)
            nxt = (x, y)
            for px, py in arc_points(at, nxt, rx, ry, rot, large, sweep):
                xs.append(px)
                ys.append(py)
        else:
            nxt = tuple(take(2))
        if cmd not in "QT":
            ctrl = None
        if cmd == "M":
            start = nxt
            cmd = "L"  # numbers after a move's first point are lines
        at = nxt
        xs.append(at[0])
        ys.append(at[1])
    return min(xs), min(ys), max(xs), max(ys)


def arc_points(p0, p1, rx, ry, rot, large, sweep, n=96):
    """Points along an SVG arc from p0 to p1, close enough together to bound it."""
    phi = math.radians(rot)
    c, s_ = math.cos(phi), math.sin(phi)
    dx, dy = (p0[0] - p1[0]) / 2, (p0[1] - p1[1]) / 2
    x1, y1 = c * dx + s_ * dy, -s_ * dx + c * dy
    rx, ry = abs(rx), abs(ry)
    grow = (x1 / rx) ** 2 + (y1 / ry) ** 2
    if grow > 1:  # radii too small for the two ends: scaled up, as SVG says
        rx, ry = rx * math.sqrt(grow), ry * math.sqrt(grow)
    num_ = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1
    k = math.sqrt(max(0.0, num_) / (rx * rx * y1 * y1 + ry * ry * x1 * x1))
    if large == sweep:
        k = -k
    cx1, cy1 = k * rx * y1 / ry, -k * ry * x1 / rx
    cx = c * cx1 - s_ * cy1 + (p0[0] + p1[0]) / 2
    cy = s_ * cx1 + c * cy1 + (p0[1] + p1[1]) / 2
    a0 = math.atan2((y1 - cy1) / ry, (x1 - cx1) / rx)
    a1 = math.atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx)
    da = a1 - a0
    if sweep and da < 0:
        da += 2 * math.pi
    elif not sweep and da > 0:
        da -= 2 * math.pi
    pts = []
    for j in range(n + 1):
        a = a0 + da * j / n
        ex, ey = rx * math.cos(a), ry * math.sin(a)
        pts.append((cx + c * ex - s_ * ey, cy + s_ * ex + c * ey))
    return pts


def shape_box(tag, kw):
    """The box of a shape's own outline, in its own units, as a gradient in the shape's box
    spans it."""
    if tag == "rect":
        return kw["x"], kw["y"], kw["x"] + kw["width"], kw["y"] + kw["height"]
    if tag == "circle":
        return kw["cx"] - kw["r"], kw["cy"] - kw["r"], kw["cx"] + kw["r"], kw["cy"] + kw["r"]
    if tag == "ellipse":
        return (kw["cx"] - kw["rx"], kw["cy"] - kw["ry"], kw["cx"] + kw["rx"],
                kw["cy"] + kw["ry"])
    assert tag == "path", "no box for a <%s>" % tag
    return path_box(kw["d"])


def outline_for(w, h):
    side = min(w, h)
    return STYLE["outline"] * max(0.45, min(1.6, (side / 100.0) ** 0.35))


class Svg:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs, self.out = [], []
        self.ids = 0
        self.boxed = {}    # gradient token -> (element, geometry in the box, stops)
        self.written = {}  # (token, box) -> the gradient written for that box
        self.ow = outline_for(w, h)

    def _attrs(self, kw):
        parts = []
        for k, v in kw.items():
            if v is None:
                continue
            if isinstance(v, float):
                v = num(v)
            parts.append('%s="%s"' % (k.rstrip("_").replace("_", "-"), v))
        return " ".join(parts)

    def el(self, tag, **kw):
        for paint in ("fill", "stroke"):
            if kw.get(paint) in self.boxed:
                kw[paint] = self._gradient_for(kw[paint], shape_box(tag, kw))
        if (kw.get("opacity", 1) < 1 and kw.get("fill", "black") != "none" and
                kw.get("stroke", "none") != "none"):
            # A browser fades a see-through shape as a whole, its outline over its fill; the
            # window's rasteriser fades the fill and the outline one by one, so the fill shows
            # through the inner half of the outline. Drawn as two shapes, the fill and then
            # the outline, it is the same in both.
            outline = {k: v for k, v in kw.items() if k != "fill"}
            self.out.append("<%s %s/>" % (tag, self._attrs(
                {k: v for k, v in kw.items() if not k.startswith("stroke")})))
            self.out.append("<%s %s/>" % (tag, self._attrs(dict(outline, fill="none"))))
            return
        self.out.append("<%s %s/>" % (tag, self._attrs(kw)))

    def path(self, d, **kw):
        kw.setdefault("stroke_linejoin", "round")
        kw.setdefault("stroke_linecap", "round")
        self.el("path", d=d, **kw)

    def circle(self, cx, cy, r, **kw):
        self.el("circle", cx=float(cx), cy=float(cy), r=float(r), **kw)

    def ellipse(self, cx, cy, rx, ry, **kw):
        self.el("ellipse", cx=float(cx), cy=float(cy), rx=float(rx), ry=float(ry), **kw)

    def rect(self, x, y, w, h, rx=0, **kw):
        self.el("rect", x=float(x), y=float(y), width=float(w), height=float(h),
                rx=float(rx) if rx else None, **kw)

    def begin(self, transform):
        self.out.append('<g transform="%s">' % transform)

    def end(self):
        self.out.append("</g>")

    def _stops(self, stops):
        s = []
        for st in stops:
            off, col = st[0], st[1]
            op = st[2] if len(st) > 2 else 1
            s.append('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (num(off), col,
                                                                               num(op)))
        return "".join(s)

    # A gradient is drawn across the box of the shape it fills, as each shape's own: the same
    # gradient on two shapes spans each one's box. It is written out for each box in the
    # shape's own units (gradientUnits="userSpaceOnUse", the box put in by its
    # gradientTransform), not as a share of the box: the window's rasteriser draws a radial
    # gradient in a box's shares as a circle however wide the box is, where a browser draws the
    # ellipse that fills it.
    def _gradient(self, tag, geometry, stops):
        self.ids += 1
        token = "url(#box%d)" % self.ids
        self.boxed[token] = (tag, geometry, stops)
        return token

    def _gradient_for(self, token, box):
        key = (token, box)
        if key not in self.written:
            tag, geometry, stops = self.boxed[token]
            x0, y0, x1, y1 = box
            assert x1 > x0 and y1 > y0, "a gradient on a shape without area: %r" % (box,)
            gid = "g%d" % (len(self.written) + 1)
            attrs = " ".join('%s="%s"' % (k, unit(v)) for k, v in geometry)
            self.defs.append('<%s id="%s" gradientUnits="userSpaceOnUse" %s '
                             'gradientTransform="matrix(%s 0 0 %s %s %s)">%s</%s>'
                             % (tag, gid, attrs, unit(x1 - x0), unit(y1 - y0), unit(x0),
                                unit(y0), self._stops(stops), tag))
            self.written[key] = "url(#%s)" % gid
        return self.written[key]

    def lin(self, stops, x1=0, y1=0, x2=0, y2=1):
        return self._gradient("linearGradient", (("x1", x1), ("y1", y1), ("x2", x2),
                                                  ("y2", y2)), stops)

    def rad(self, stops, cx=0.5, cy=0.5, r=0.5):
        return self._gradient("radialGradient", (("cx", cx), ("cy", cy), ("r", r)), stops)

    def text(self):
        head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
                'viewBox="0 0 %d %d">' % (self.w, self.h, self.w, self.h))
        return "\n".join([head, "<defs>" + "".join(self.defs) + "</defs>"] + self.out +
                         ["</svg>", ""])


def embed(s, fn, src_w, src_h, x, y, w, h, rotate=0):
    """Draws fn (made for a src_w x src_h box) scaled to fit the box x, y, w, h, centred,
    keeping the outline as thick as the host's."""
    k = min(w / src_w, h / src_h)
    tx = x + (w - src_w * k) / 2
    ty = y + (h - src_h * k) / 2
    t = "translate(%s %s) scale(%s)" % (num(tx), num(ty), "%.4f" % k)
    if rotate:
        t = ("rotate(%s %s %s) " % (rotate, num(x + w / 2), num(y + h / 2))) + t
    s.begin(t)
    saved = s.ow
    s.ow = saved / k
    fn(s, src_w, src_h)
    s.ow = saved
    s.end()


# [SECTION] geometry helpers

def pts_d(pts, closed=True):
    d = "M" + " L".join("%s %s" % (num(x), num(y)) for x, y in pts)
    return d + (" Z" if closed else "")


def smooth_d(pts, closed=True):
    """Catmull-Rom through the points: organic blobs from a handful of points."""
    n = len(pts)
    d = ["M%s %s" % (num(pts[0][0]), num(pts[0][1]))]
    last = n if closed else n - 1
    for i in range(last):
        p0 = pts[(i - 1) % n] if closed or i > 0 else pts[0]
        p1 = pts[i % n]
        p2 = pts[(i + 1) % n]
        p3 = pts[(i + 2) % n] if closed or i + 2 < n else pts[-1]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        d.append("C%s %s %s %s %s %s" % tuple(num(v) for v in (*c1, *c2, *p2)))
    return " ".join(d) + (" Z" if closed else "")


def rounded_poly(pts, r, steps=6):
    out = []
    n = len(pts)
    for i in range(n):
        a, p, b = pts[i - 1], pts[i], pts[(i + 1) % n]
        la = math.hypot(a[0] - p[0], a[1] - p[1])
        lb = math.hypot(b[0] - p[0], b[1] - p[1])
        rr = min(r, la / 2, lb / 2)
        p1 = (p[0] + (a[0] - p[0]) / la * rr, p[1] + (a[1] - p[1]) / la * rr)
        p2 = (p[0] + (b[0] - p[0]) / lb * rr, p[1] + (b[1] - p[1]) / lb * rr)
        for k in range(steps + 1):
            t = k / steps
            x = (1 - t) ** 2 * p1[0] + 2 * (1 - t) * t * p[0] + t * t * p2[0]
            y = (1 - t) ** 2 * p1[1] + 2 * (1 - t) * t * p[1] + t * t * p2[1]
            out.append((x, y))
    return out


def star_pts(cx, cy, ro, ri, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        a = math.radians(rot + i * 180 / n)
        r = ro if i % 2 == 0 else ri
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def polar_pts(fn, cx, cy, n=160):
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n
        r = fn(a)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def _ray_ellipse(a, e):
    """Far distance along the ray from the origin at angle a to the rim of ellipse e."""
    ex, ey, rx, ry, rot = e
    c, s = math.cos(-math.radians(rot)), math.sin(-math.radians(rot))
    dx, dy = math.cos(a), math.sin(a)
    ox, oy = -ex, -ey
    dx, dy = dx * c - dy * s, dx * s + dy * c
    ox, oy = ox * c - oy * s, ox * s + oy * c
    A = (dx / rx) ** 2 + (dy / ry) ** 2
    B = 2 * (ox * dx / rx ** 2 + oy * dy / ry ** 2)
    C = (ox / rx) ** 2 + (oy / ry) ** 2 - 1
    disc = B * B - 4 * A * C
    if disc < 0:
        return 0
    t = (-B + math.sqrt(disc)) / (2 * A)
    return max(t, 0)


def union_pts(ellipses, n=240):
    return polar_pts(lambda a: max(_ray_ellipse(a, e) for e in ellipses), 0, 0, n)


def fit_pts(pts, x, y, w, h):
    """Scales points (keeping their aspect) to fill the box."""
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    k = min(w / (x1 - x0), h / (y1 - y0))
    ox = x + (w - (x1 - x0) * k) / 2 - x0 * k
    oy = y + (h - (y1 - y0) * k) / 2 - y0 * k
    return [(px * k + ox, py * k + oy) for px, py in pts]


def _inside(pts, x, y):
    c = False
    n = len(pts)
    for i in range(n):
        x1, y1 = pts[i]
        x2, y2 = pts[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            c = not c
    return c


def inner_circle(pts):
    """The biggest circle inside the outline (roughly): where swirls and shine can sit
    without a clip path."""
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    best = (0, 0, 0)
    for i in range(1, 30):
        for j in range(1, 30):
            x = min(xs) + (max(xs) - min(xs)) * i / 30
            y = min(ys) + (max(ys) - min(ys)) * j / 30
            if not _inside(pts, x, y):
                continue
            r = min(math.hypot(px - x, py - y) for px, py in pts)
            if r > best[2]:
                best = (x, y, r)
    return best


def spiral_d(cx, cy, r, turns=2.2, n=90, rot=0):
    pts = []
    for i in range(n + 1):
        t = i / n
        a = math.radians(rot) + t * turns * 2 * math.pi
        rr = r * (0.08 + 0.92 * t)
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return pts_d(pts, closed=False)


# [SECTION] style primitives: every sprite is made of these

def body_fill(s, col):
    return s.rad([(0, light(col)), (0.55, col), (1, shade(col))], cx=0.38, cy=0.32, r=0.72)


def gloss(s, cx, cy, rx, ry, angle=-30, strength=1.0):
    op = STYLE["gloss_opacity"] * strength
    s.ellipse(cx, cy, rx, ry, fill="#FFFFFF", opacity=op,
              transform="rotate(%s %s %s)" % (angle, num(cx), num(cy)))
    s.circle(cx + rx * 1.1, cy + ry * 1.6, max(1.0, ry * 0.45), fill="#FFFFFF",
             opacity=min(1, op * 1.3))


def blob(s, d, col, ow=None, flat=False):
    """A filled shape in the house style: soft gradient, outline a darker shade of itself."""
    ow = s.ow if ow is None else ow
    s.path(d, fill=col if flat else body_fill(s, col), stroke=dark(col), stroke_width=ow)


def ball(s, cx, cy, r, col, shine=True):
    s.circle(cx, cy, r, fill=body_fill(s, col), stroke=dark(col), stroke_width=s.ow)
    if shine:
        gloss(s, cx - r * 0.38, cy - r * 0.42, r * 0.3, r * 0.16)


def box(s, x, y, w, h, col, rx=None, shine=True):
    rx = STYLE["corner"] * min(w, h) if rx is None else rx
    s.rect(x, y, w, h, rx, fill=body_fill(s, col), stroke=dark(col), stroke_width=s.ow)
    if shine:
        gloss(s, x + w * 0.22, y + min(h * 0.2, rx * 0.9 + 2), min(w * 0.14, 30),
              min(h * 0.07, 9), angle=-12)


def round_button(s, w, h, col):
    """The game's round push button: a coloured dome on a darker rim. Returns the dome's
    centre and radius for the icon."""
    o = s.ow
    r = min(w, h) / 2 - o / 2 - 0.5
    cx, cy = w / 2, h / 2
    s.circle(cx, cy, r, fill=dark(col, 0.25), stroke=dark(col), stroke_width=o)
    r2 = r - o * 1.1
    s.circle(cx, cy - o * 0.5, r2, fill=body_fill(s, col))
    gloss(s, cx - r2 * 0.42, cy - r2 * 0.5, r2 * 0.3, r2 * 0.15, strength=0.8)
    return cx, cy - o * 0.5, r2


def tile(s, w, h, col):
    o = s.ow
    x0, y0 = o / 2 + 0.5, o / 2 + 0.5
    ww, hh = w - 2 * x0, h - 2 * x0
    rx = STYLE["corner"] * min(ww, hh)
    s.rect(x0, y0, ww, hh, rx, fill=dark(col, 0.2), stroke=dark(col), stroke_width=o)
    s.rect(x0 + o * 0.6, y0 + o * 0.4, ww - o * 1.2, hh - o * 1.6, rx * 0.85,
           fill=s.rad([(0, "#FFFFFF"), (0.7, light(col, 0.55)), (1, light(col, 0.25))],
                      cx=0.4, cy=0.35, r=0.75))
    return x0 + o, y0 + o, ww - 2 * o, hh - 2.4 * o


def candy_stroke(s, d, col, width):
    """A stroke drawn as a candy rope: outline, body, a lighter streak along it."""
    o = s.ow
    s.path(d, fill="none", stroke=dark(col), stroke_width=width + 2 * o)
    s.path(d, fill="none", stroke=col, stroke_width=width)
    s.begin("translate(%s %s)" % (num(-width * 0.12), num(-width * 0.14)))
    s.path(d, fill="none", stroke=light(col, 0.55), stroke_width=width * 0.3, opacity=0.8)
    s.end()


def sprinkles(s, rnd, x, y, w, h, count, cols, size=1.0, avoid=None):
    for _ in range(count):
        for _try in range(20):
            px = x + rnd.random() * w
            py = y + rnd.random() * h
            if not avoid or not avoid(px, py):
                break
        a = rnd.random() * 180
        ln, th = 14 * size, 5 * size
        col = rnd.choice(cols)
        s.rect(px - ln / 2, py - th / 2, ln, th, th / 2, fill=col,
               transform="rotate(%s %s %s)" % (int(a), num(px), num(py)))


# [SECTION] letters: candy ropes on a 100x100 grid

LETTERS = {
    "A": "M20 88 L50 12 L80 88 M33 61 L67 61",
    "B": "M25 12 L25 88 M25 12 L52 12 Q75 12 75 31 Q75 49 52 49 L25 49 M52 49 Q80 49 80 68"
         " Q80 88 52 88 L25 88",
    "C": "M79 26 A38 38 0 1 0 79 74",
    "D": "M25 12 L25 88 L45 88 Q82 88 82 50 Q82 12 45 12 Z",
    "E": "M75 12 L25 12 L25 88 L75 88 M25 50 L64 50",
    "F": "M75 12 L25 12 L25 88 M25 50 L64 50",
    "G": "M79 25 A38 38 0 1 0 87 54 L60 54",
    "H": "M22 12 L22 88 M78 12 L78 88 M22 50 L78 50",
    "I": "M50 12 L50 88 M30 12 L70 12 M30 88 L70 88",
    "J": "M36 12 L70 12 M62 12 L62 66 Q62 88 42 88 Q24 88 22 70",
    "K": "M25 12 L25 88 M75 12 L27 56 M43 42 L78 88",
    "L": "M28 12 L28 88 L76 88",
    "M": "M16 88 L18 12 L50 58 L82 12 L84 88",
    "N": "M22 88 L22 12 L78 88 L78 12",
    "O": "M50 13 A35 37 0 1 1 50 87 A35 37 0 1 1 50 13 Z",
    "P": "M25 88 L25 12 L52 12 Q78 12 78 34 Q78 56 52 56 L25 56",
    "Q": "M50 13 A35 37 0 1 1 50 87 A35 37 0 1 1 50 13 Z M58 64 L84 90",
    "R": "M25 88 L25 12 L52 12 Q78 12 78 34 Q78 56 52 56 L25 56 M50 56 L78 88",
    "S": "M76 24 Q68 12 50 12 Q24 12 24 31 Q24 48 50 50 Q78 52 78 70 Q78 88 50 88 Q30 88 22 75",
    "T": "M18 12 L82 12 M50 12 L50 88",
    "U": "M22 12 L22 60 Q22 88 50 88 Q78 88 78 60 L78 12",
    "V": "M18 12 L50 88 L82 12",
    "W": "M12 12 L30 88 L50 40 L70 88 L88 12",
    "X": "M20 12 L80 88 M80 12 L20 88",
    "Y": "M18 12 L50 52 L82 12 M50 52 L50 88",
    "Z": "M20 12 L80 12 L20 88 L80 88",
}


def letter(ch, col, width=20):
    # The ropes run from 12 to 88 on the grid and their outlines reach 16 past that, so the
    # grid gets a margin of 10 all round: no letter is cut at the edge of its sprite.
    def draw(s, w, h):
        k = w / 120.0
        s.begin("translate(%s %s) scale(%s)" % (num(10 * k), num(10 * k), num(k)))
        saved = s.ow
        s.ow = saved / k
        candy_stroke(s, LETTERS[ch], col, width)
        s.ow = saved
        s.end()
    return draw


def word(s, text, x, y, size, cols, width=20, tilt=8):
    for i, ch in enumerate(text):
        k = size / 100.0
        px = x + i * size * 0.82
        rot = tilt if i % 2 else -tilt
        s.begin("translate(%s %s) rotate(%s 50 50) scale(%s)" % (num(px), num(y), 0, num(k)))
        s.begin("rotate(%s 50 50)" % rot)
        saved = s.ow
        s.ow = saved / k
        candy_stroke(s, LETTERS[ch], cols[i % len(cols)], width)
        s.ow = saved
        s.end()
        s.end()


# [SECTION] little things: fruits, lollipops, wrapped sweets

def leaf(s, x, y, size, angle):
    d = "M0 0 Q%s %s %s 0 Q%s %s 0 0 Z" % (num(size * 0.5), num(-size * 0.45), num(size),
                                            num(size * 0.5), num(size * 0.45))
    s.begin("translate(%s %s) rotate(%s)" % (num(x), num(y), angle))
    blob(s, d, P["green"])
    s.end()


def fruit_strawberry(s, cx, cy, r):
    pts = [(0, 1.0), (-0.55, 0.5), (-0.85, -0.15), (-0.6, -0.6), (0, -0.62), (0.6, -0.6),
           (0.85, -0.15), (0.55, 0.5)]
    blob(s, smooth_d([(cx + x * r, cy + y * r) for x, y in pts]), P["strawberry"])
    for sx, sy in [(-0.4, -0.2), (0.05, -0.3), (0.45, -0.15), (-0.2, 0.2), (0.25, 0.15),
                   (0, 0.55), (-0.5, 0.2), (0.5, 0.3)]:
        s.ellipse(cx + sx * r, cy + sy * r, r * 0.05, r * 0.08, fill="#FFE9A8")
    top = star_pts(cx, cy - r * 0.62, r * 0.5, r * 0.2, 5, -90)
    blob(s, pts_d(rounded_poly(top, r * 0.08)), P["green"])
    gloss(s, cx - r * 0.35, cy - r * 0.2, r * 0.16, r * 0.08, strength=0.7)


def fruit_slice(s, cx, cy, r, col, rind):
    s.circle(cx, cy, r, fill=rind, stroke=dark(rind), stroke_width=s.ow)
    s.circle(cx, cy, r * 0.84, fill="#FFFBEF")
    s.circle(cx, cy, r * 0.74, fill=body_fill(s, col))
    for i in range(8):
        a = i * math.pi / 4
        s.path("M%s %s L%s %s" % (num(cx), num(cy), num(cx + r * 0.74 * math.cos(a)),
                                  num(cy + r * 0.74 * math.sin(a))),
               stroke="#FFFBEF", stroke_width=max(1.2, r * 0.07), fill="none")
    s.circle(cx, cy, r * 0.1, fill="#FFFBEF")
    gloss(s, cx - r * 0.4, cy - r * 0.45, r * 0.22, r * 0.1, strength=0.6)


def fruit_orange(s, cx, cy, r):
    fruit_slice(s, cx, cy, r, P["orange"], "#FF8A1A")
    leaf(s, cx + r * 0.55, cy - r * 0.9, r * 0.6, -30)


def fruit_lemon(s, cx, cy, r):
    d = smooth_d([(cx - r, cy), (cx - r * 0.6, cy - r * 0.62), (cx, cy - r * 0.72),
                  (cx + r * 0.6, cy - r * 0.62), (cx + r, cy), (cx + r * 0.6, cy + r * 0.62),
                  (cx, cy + r * 0.72), (cx - r * 0.6, cy + r * 0.62)])
    blob(s, d, P["lemon"])
    gloss(s, cx - r * 0.35, cy - r * 0.35, r * 0.25, r * 0.1)
    leaf(s, cx + r * 0.15, cy - r * 0.7, r * 0.65, -40)


def fruit_lime(s, cx, cy, r):
    fruit_slice(s, cx, cy, r, "#9BE36B", "#3FA63A")


def fruit_blueberry(s, cx, cy, r):
    for bx, by, br in [(-0.42, 0.25, 0.5), (0.42, 0.25, 0.5), (0, -0.33, 0.52)]:
        x, y, rr = cx + bx * r, cy + by * r, br * r
        ball(s, x, y, rr, P["blueberry"])
        top = star_pts(x + rr * 0.25, y - rr * 0.25, rr * 0.28, rr * 0.12, 5)
        s.path(pts_d(top), fill=dark(P["blueberry"], 0.3))


def fruit_grape(s, cx, cy, r):
    s.path("M%s %s Q%s %s %s %s" % (num(cx), num(cy - r * 0.55), num(cx + r * 0.1),
                                    num(cy - r * 0.85), num(cx + r * 0.3), num(cy - r)),
           stroke=P["choco"], stroke_width=s.ow * 1.2, fill="none")
    leaf(s, cx + r * 0.1, cy - r * 0.8, r * 0.6, -20)
    for gx, gy in [(-0.45, -0.35), (0.05, -0.4), (0.5, -0.3), (-0.25, 0.1), (0.28, 0.12),
                   (0, 0.55)]:
        ball(s, cx + gx * r, cy + gy * r, r * 0.3, P["grape"])


FRUITS = [fruit_strawberry, fruit_orange, fruit_lemon, fruit_lime, fruit_blueberry,
          fruit_grape]


def lollipop(s, cx, cy, r, col, stick=1.6):
    s.rect(cx - r * 0.1, cy, r * 0.2, r * stick + r * 0.2, r * 0.1, fill="#FFFFFF",
           stroke=dark("#E8DCCB"), stroke_width=s.ow * 0.8)
    ball(s, cx, cy, r, col, shine=False)
    s.path(spiral_d(cx, cy, r * 0.8, 2.3), fill="none", stroke="#FFFFFF",
           stroke_width=r * 0.16, opacity=0.85)
    gloss(s, cx - r * 0.4, cy - r * 0.45, r * 0.28, r * 0.13)


def wrapped_sweet(s, cx, cy, r, col, angle=0):
    s.begin("rotate(%s %s %s)" % (angle, num(cx), num(cy)))
    for side in (-1, 1):
        x0 = cx + side * r * 0.8
        x1 = cx + side * r * 1.9
        d = "M%s %s L%s %s Q%s %s %s %s Z" % (num(x0), num(cy), num(x1), num(cy - r * 0.75),
                                               num(x1 - side * r * 0.25), num(cy), num(x1),
                                               num(cy + r * 0.75))
        blob(s, d, light(col, 0.25))
    ball(s, cx, cy, r, col, shine=False)
    s.path(spiral_d(cx, cy, r * 0.75, 1.6), fill="none", stroke="#FFFFFF",
           stroke_width=r * 0.15, opacity=0.7)
    gloss(s, cx - r * 0.38, cy - r * 0.42, r * 0.28, r * 0.13)
    s.end()


def candy_cane(s, x, y, h, col):
    w = h * 0.12
    d = "M%s %s L%s %s A%s %s 0 0 0 %s %s" % (num(x), num(y + h), num(x), num(y + h * 0.28),
                                             num(h * 0.16), num(h * 0.16), num(x - h * 0.32),
                                             num(y + h * 0.28))
    s.path(d, fill="none", stroke=dark("#FFFFFF", 0.3), stroke_width=w + 2 * s.ow)
    s.path(d, fill="none", stroke="#FFFFFF", stroke_width=w)
    s.path(d, fill="none", stroke=col, stroke_width=w, stroke_dasharray="%s %s" % (
        num(w * 0.9), num(w * 0.9)), stroke_linecap="butt")


def cloud(s, cx, cy, r, op=1.0):
    for dx, dy, rr in [(-1.0, 0.2, 0.55), (-0.4, -0.2, 0.75), (0.35, -0.3, 0.7),
                       (0.95, 0.15, 0.55), (0, 0.3, 0.6)]:
        s.circle(cx + dx * r, cy + dy * r, rr * r, fill="#FFFFFF", opacity=op)


def heart_pts(cx, cy, size):
    pts = []
    for i in range(120):
        t = 2 * math.pi * i / 120
        x = 16 * math.sin(t) ** 3
        y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        pts.append((x, y))
    return fit_pts(pts, cx - size / 2, cy - size / 2, size, size)


def sunburst(s, cx, cy, r, col, n=16, op=0.25):
    for i in range(n):
        a0 = 2 * math.pi * i / n
        a1 = a0 + math.pi / n
        s.path(pts_d([(cx, cy), (cx + r * math.cos(a0), cy + r * math.sin(a0)),
                      (cx + r * math.cos(a1), cy + r * math.sin(a1))]), fill=col, opacity=op)


# [SECTION] candy shapes: one outline each, shared by the frame and its six fills

def _moon_raw():
    R, cx1, cy1, r = 1.0, 0.5, -0.28, 0.8
    d = math.hypot(cx1, cy1)
    a = (R * R - r * r + d * d) / (2 * d)
    hh = math.sqrt(R * R - a * a)
    ux, uy = cx1 / d, cy1 / d
    px, py = a * ux, a * uy
    i1 = (px - hh * uy, py + hh * ux)
    i2 = (px + hh * uy, py - hh * ux)
    beta = math.atan2(cy1, cx1)

    def arc(c, rad, p_from, p_to, through):
        a0 = math.atan2(p_from[1] - c[1], p_from[0] - c[0])
        a1 = math.atan2(p_to[1] - c[1], p_to[0] - c[0])
        # go whichever way passes `through`
        span = (a1 - a0) % (2 * math.pi)
        if not ((through - a0) % (2 * math.pi) < span):
            span -= 2 * math.pi
        return [(c[0] + rad * math.cos(a0 + span * k / 80), c[1] + rad * math.sin(a0 + span *
                                                                                   k / 80))
                for k in range(81)]

    outer = arc((0, 0), R, i1, i2, beta + math.pi)
    inner = arc((cx1, cy1), r, i2, i1, beta + math.pi)
    return outer + inner[1:-1]


def _shape_raw(n):
    if n == 1:
        return heart_pts(0, 0, 2)
    if n == 2:
        return rounded_poly(star_pts(0, 0.08, 1, 0.5), 0.16)
    if n == 3:
        return polar_pts(lambda a: 1.0, 0, 0, 120)
    if n == 4:
        return polar_pts(lambda a: 0.62 + 0.38 * abs(math.cos(2.5 * (a + math.pi / 2))) ** 0.7,
                         0, 0, 240)
    if n == 5:
        return union_pts([(0.5, -0.3, 0.52, 0.42, -25), (-0.5, -0.3, 0.52, 0.42, 25),
                          (0.38, 0.42, 0.36, 0.28, 30), (-0.38, 0.42, 0.36, 0.28, -30),
                          (0, 0.05, 0.13, 0.58, 0)])
    if n == 6:
        return union_pts([(0.18, 0, 0.78, 0.55, 0), (-0.72, -0.26, 0.34, 0.14, 38),
                          (-0.72, 0.26, 0.34, 0.14, -38), (0.12, -0.5, 0.28, 0.12, -12)])
    if n == 7:
        return _moon_raw()
    if n == 8:
        return union_pts([(0, 0.12, 0.8, 0.74, 0), (0.6, -0.55, 0.3, 0.3, 0),
                          (-0.6, -0.55, 0.3, 0.3, 0)])
    raise ValueError(n)


SHAPE_SIZE = 260
RIM = 20  # width of the candy frame's rim in px


def shape_pts(n):
    m = RIM / 2 + STYLE["outline"] + 2
    return fit_pts(_shape_raw(n), m, m, SHAPE_SIZE - 2 * m, SHAPE_SIZE - 2 * m)


def shape_extras(s, n, pts, col, frame):
    """What makes the shape read at a glance: the bear's ears and nose, the fish's eye."""
    if n == 8:
        xs = [p[0] for p in pts]
        cx = (min(xs) + max(xs)) / 2
        for side in (-1, 1):
            s.circle(cx + side * 78, 62, 22, fill=dark(col, 0.18) if not frame else "none",
                     stroke=dark(col) if frame else "none", stroke_width=s.ow,
                     opacity=0.55 if not frame else 1)
    if n == 6 and not frame:
        s.circle(190, 112, 11, fill="#FFFFFF", stroke=dark(col), stroke_width=s.ow * 0.8)
        s.circle(192, 113, 5, fill=dark(col, 0.7))


def shape_frame(n):
    def draw(s, w, h):
        pts = shape_pts(n)
        d = pts_d(pts)
        rim = "#FFE6F1"
        s.path(d, fill="none", stroke=dark(rim, 0.55), stroke_width=RIM + 2 * s.ow)
        s.path(d, fill="none", stroke=rim, stroke_width=RIM)
        s.begin("translate(-2 -3)")
        s.path(d, fill="none", stroke="#FFFFFF", stroke_width=RIM * 0.3, opacity=0.9,
               stroke_dasharray="40 26")
        s.end()
        shape_extras(s, n, pts, "#E0B0C8", True)
    return draw


def shape_fill(n, col):
    def draw(s, w, h):
        pts = shape_pts(n)
        d = pts_d(pts)
        s.path(d, fill=s.rad([(0, light(col, 0.55)), (0.5, col), (1, shade(col, 0.22))],
                             cx=0.4, cy=0.36, r=0.7), stroke=dark(col), stroke_width=s.ow)
        cx, cy, r = inner_circle(pts)
        s.path(spiral_d(cx, cy, r * 0.8, 2.0, rot=n * 40), fill="none",
               stroke=light(col, 0.45), stroke_width=r * 0.16, opacity=0.8)
        shape_extras(s, n, pts, col, False)
        gloss(s, cx - r * 0.45, cy - r * 0.5, r * 0.3, r * 0.13, strength=1.1)
        s.circle(cx + r * 0.5, cy + r * 0.45, r * 0.06, fill="#FFFFFF", opacity=0.7)
    return draw


# [SECTION] collections

SPRITES = []  # (collection, name, w, h, draw)


def sprite(collection, name, w, h):
    def reg(fn):
        SPRITES.append((collection, name, w, h, fn))
        return fn
    return reg


def add(collection, name, w, h, fn):
    SPRITES.append((collection, name, w, h, fn))


# ---- backdrops ----

def sweets_burst(s, ox=0, oy=0, w=562, h=1000):
    # the rays of a backdrop w x h, in a piece where the backdrop's origin lies at (ox, oy)
    sunburst(s, w / 2 + ox, h * 0.42 + oy, h, "#FFFFFF", 20, 0.16)


def backdrop_sweets(s, w, h, seed, top, bottom):
    rnd = random.Random(seed)
    s.rect(0, 0, w, h, fill=s.lin([(0, top), (1, bottom)]))
    sweets_burst(s, 0, 0, w, h)
    for _ in range(14):
        s.circle(rnd.random() * w, rnd.random() * h, 20 + rnd.random() * 60, fill="#FFFFFF",
                 opacity=0.16)
    sprinkles(s, rnd, 0, 0, w, h, 70, CANDY_COLOURS, 1.2)


@sprite("splash", "bg", 562, 1000)
def splash_bg(s, w, h):
    backdrop_sweets(s, w, h, 11, "#FFB6DA", "#FFE1B5")
    lollipop(s, 70, h - 170, 55, P["mint"], 2.6)
    lollipop(s, w - 80, h - 200, 62, P["strawberry"], 3.0)
    wrapped_sweet(s, 110, 150, 34, P["lemon"], -20)
    wrapped_sweet(s, w - 110, 120, 30, P["blueberry"], 25)


@sprite("splash", "logo", 400, 240)
def splash_logo(s, w, h):
    o = s.ow
    d = smooth_d([(20, 120), (40, 40), (130, 18), (200, 30), (290, 16), (370, 40),
                  (384, 120), (370, 200), (280, 226), (200, 214), (120, 228), (34, 200)])
    blob(s, d, "#FFFFFF")
    s.path(d, fill="none", stroke=P["pink"], stroke_width=o * 2.2, opacity=0.5,
           transform="translate(200 120) scale(0.94) translate(-200 -120)")
    word(s, "CANDY", 22, 60, 88, [P["strawberry"], P["orange"], P["lime"], P["blueberry"],
                                  P["grape"]], 22)
    for x, y in [(40, 40), (360, 52), (350, 200)]:
        s.path(pts_d(rounded_poly(star_pts(x, y, 16, 7, 5), 2)), fill=P["gold"],
               stroke=dark(P["gold"]), stroke_width=o * 0.7)


def main_burst(s, ox=0, oy=0):
    # the sky's rays, in a piece where the backdrop's origin lies at (ox, oy)
    sunburst(s, 281 + ox, 330 + oy, 900, "#FFFFFF", 18, 0.14)


@sprite("main", "bg", 562, 1000)
def main_bg(s, w, h):
    rnd = random.Random(5)
    s.rect(0, 0, w, h, fill=s.lin([(0, "#8EDBFF"), (0.6, "#D9F4FF"), (1, "#FFF0F7")]))
    main_burst(s)
    cloud(s, 110, 130, 44, 0.95)
    cloud(s, 440, 220, 36, 0.9)
    cloud(s, 300, 70, 26, 0.8)
    # the hills' outlines run on past the sides in the direction they have there, so their
    # outline keeps its line out to the last column and meets the pieces beside it unbent
    hill1 = "M-10 696.4 L0 690 Q140 600 290 660 T562 630 L572 622.6 L572 1010 L-10 1010 Z"
    hill2 = "M-10 804.4 L0 800 Q160 730 330 790 T562 770 L572 757.1 L572 1010 L-10 1010 Z"
    blob(s, hill1, "#FFB3D4", flat=True)
    for x, y, r, col in [(70, 620, 38, P["strawberry"]), (480, 600, 44, P["grape"]),
                         (290, 615, 30, P["orange"])]:
        lollipop(s, x, y, r, col, 2.0)
    blob(s, hill2, "#9DEBC2", flat=True)
    candy_cane(s, 140, 770, 120, P["strawberry"])
    candy_cane(s, 470, 740, 110, P["grape"])
    sprinkles(s, rnd, 0, 820, w, 180, 40, CANDY_COLOURS, 1.2)
    for x, y, c in [(380, 900, P["lemon"]), (90, 930, P["blueberry"])]:
        wrapped_sweet(s, x, y, 26, c, 15)


@sprite("main", "title", 480, 180)
def main_title(s, w, h):
    o = s.ow
    d = smooth_d([(12, 90), (30, 22), (140, 10), (240, 24), (340, 8), (460, 26), (470, 90),
                  (456, 156), (340, 172), (240, 160), (140, 172), (28, 158)])
    blob(s, d, P["pink"])
    s.path(d, fill="none", stroke="#FFFFFF", stroke_width=o * 1.4, opacity=0.6,
           stroke_dasharray="18 14",
           transform="translate(240 90) scale(0.9 0.82) translate(-240 -90)")
    word(s, "CANDY", 60, 32, 100, [P["lemon"], "#FFFFFF", P["mint"], "#FFFFFF", P["sky"]], 22)
    lollipop(s, 34, 58, 22, P["mint"], 1.2)
    lollipop(s, 448, 60, 22, P["lemon"], 1.2)


def play_icon(s, cx, cy, r, col="#FFFFFF"):
    pts = [(cx - r * 0.38, cy - r * 0.55), (cx + r * 0.6, cy), (cx - r * 0.38, cy + r * 0.55)]
    s.path(pts_d(rounded_poly(pts, r * 0.14)), fill=col, stroke=dark(P["green"]),
           stroke_width=s.ow * 0.8)


@sprite("main", "play", 180, 180)
def main_play(s, w, h):
    cx, cy, r = round_button(s, w, h, P["green"])
    play_icon(s, cx + r * 0.08, cy, r)


def star_icon(s, cx, cy, r):
    pts = rounded_poly(star_pts(cx, cy + r * 0.06, r, r * 0.48), r * 0.14)
    blob(s, pts_d(pts), P["gold"])
    gloss(s, cx - r * 0.25, cy - r * 0.2, r * 0.18, r * 0.09, strength=0.8)


def grid_icon(s, cx, cy, r):
    k = r * 0.42
    for i, col in enumerate([P["strawberry"], P["lemon"], P["mint"], P["blueberry"]]):
        x = cx - k * 1.05 + (i % 2) * k * 1.1
        y = cy - k * 1.05 + (i // 2) * k * 1.1
        s.rect(x, y, k, k, k * 0.3, fill=col, stroke=dark(col), stroke_width=s.ow * 0.7)


def shield_icon(s, cx, cy, r):
    d = ("M%s %s Q%s %s %s %s L%s %s Q%s %s %s %s Q%s %s %s %s L%s %s Q%s %s %s %s Z" %
         tuple(num(v) for v in (cx, cy - r * 0.8, cx + r * 0.3, cy - r * 0.6, cx + r * 0.7,
                                cy - r * 0.6, cx + r * 0.7, cy, cx + r * 0.68, cy + r * 0.55,
                                cx, cy + r * 0.85, cx - r * 0.68, cy + r * 0.55, cx - r * 0.7,
                                cy, cx - r * 0.7, cy - r * 0.6, cx - r * 0.3, cy - r * 0.6,
                                cx, cy - r * 0.8)))
    blob(s, d, P["mint"])
    s.path("M%s %s L%s %s L%s %s" % (num(cx - r * 0.3), num(cy), num(cx - r * 0.05),
                                     num(cy + r * 0.25), num(cx + r * 0.35), num(cy - r * 0.25)),
           fill="none", stroke="#FFFFFF", stroke_width=r * 0.16)


@sprite("main", "rate", 90, 90)
def main_rate(s, w, h):
    cx, cy, r = round_button(s, w, h, P["orange"])
    star_icon(s, cx, cy, r * 0.72)


@sprite("main", "more", 90, 90)
def main_more(s, w, h):
    cx, cy, r = round_button(s, w, h, P["blueberry"])
    grid_icon(s, cx, cy, r)


@sprite("main", "privacy", 90, 90)
def main_privacy(s, w, h):
    cx, cy, r = round_button(s, w, h, P["grape"])
    shield_icon(s, cx, cy, r * 0.85)


# ---- the gifts of watched videos: stickers stuck on the title sign ----

def circle_d(cx, cy, r):
    return "M%s %s A%s %s 0 1 0 %s %s A%s %s 0 1 0 %s %s Z" % (
        num(cx - r), num(cy), num(r), num(r), num(cx + r), num(cy), num(r), num(r),
        num(cx - r), num(cy))


def sticker(backing, motif):
    """A die-cut sticker: the motif on a white margin that follows its outline (`backing`, the
    paths of its silhouette), with a faint edge so it reads as stuck on."""
    def draw(s, w, h):
        o = s.ow
        margin = 9
        for d in backing:
            s.path(d, fill=dark("#FFFFFF", 0.2), stroke=dark("#FFFFFF", 0.2),
                   stroke_width=margin * 2 + o)
        for d in backing:
            s.path(d, fill="#FFFFFF", stroke="#FFFFFF", stroke_width=margin * 2)
        motif(s)
    return draw


def sticker_star(s):
    d = pts_d(rounded_poly(star_pts(40, 43, 27, 12.5), 3))
    blob(s, d, P["gold"])
    gloss(s, 33, 36, 5, 2.5)


def sticker_heart(s):
    blob(s, smooth_d(heart_pts(40, 42, 50)), P["strawberry"])
    gloss(s, 29, 32, 6, 3)


def sticker_rainbow(s):
    for r, col in [(24, P["strawberry"]), (17.5, P["lemon"]), (11, P["blueberry"])]:
        d = "M%s 52 A%s %s 0 0 1 %s 52" % (num(40 - r), num(r), num(r), num(40 + r))
        s.path(d, fill="none", stroke=dark(col), stroke_width=6.5 + s.ow)
        s.path(d, fill="none", stroke=col, stroke_width=6.5)
    for cx in (17, 63):
        for dx, dy, rr in [(-5, 1, 6), (0, -3, 7), (5, 1, 6)]:
            s.circle(cx + dx, 55 + dy, rr, fill="#FFFFFF", stroke=dark("#FFFFFF", 0.3),
                     stroke_width=s.ow * 0.6)


def sticker_sun(s):
    col = P["lemon"]
    d = smooth_d(polar_pts(lambda a: 26 + 4.5 * math.cos(10 * a), 40, 40, 80))
    blob(s, d, col)
    ink = dark(col, 0.7)
    for x in (33, 47):
        s.circle(x, 37, 2.6, fill=ink)
    s.path("M32 46 Q40 53 48 46", fill="none", stroke=ink, stroke_width=2.6)
    gloss(s, 30, 28, 5, 2.5)


def sticker_flower(s):
    col = P["pink"]
    for k in range(5):
        a = math.radians(-90 + 72 * k)
        s.circle(40 + 15 * math.cos(a), 41 + 15 * math.sin(a), 12, fill=body_fill(s, col),
                 stroke=dark(col), stroke_width=s.ow)
    ball(s, 40, 41, 10, P["lemon"])


def sticker_lollipop(s):
    lollipop(s, 40, 31, 20, P["grape"], 1.7)


def sticker_sweet(s):
    wrapped_sweet(s, 40, 40, 14, P["mint"], -20)


def sticker_crown(s):
    col = P["gold"]
    pts = [(14, 58), (12, 24), (27, 38), (40, 18), (53, 38), (68, 24), (66, 58)]
    blob(s, pts_d(rounded_poly(pts, 3)), col)
    for x, c in [(27, P["strawberry"]), (40, P["blueberry"]), (53, P["mint"])]:
        s.circle(x, 50, 4, fill=c, stroke=dark(c), stroke_width=s.ow * 0.6)
    gloss(s, 24, 46, 4, 2)


STICKERS = [
    ([smooth_d(heart_pts(40, 42, 50))], sticker_heart),
    ([pts_d(star_pts(40, 43, 27, 12.5))], sticker_star),
    (["M16 52 A24 24 0 0 1 64 52 Z", circle_d(17, 55, 8), circle_d(63, 55, 8)],
     sticker_rainbow),
    ([circle_d(40, 40, 29)], sticker_sun),
    ([circle_d(40 + 15 * math.cos(math.radians(-90 + 72 * k)),
               41 + 15 * math.sin(math.radians(-90 + 72 * k)), 12) for k in range(5)] +
     [circle_d(40, 41, 14)], sticker_flower),
    ([circle_d(40, 31, 20), "M38 31 L42 31 L42 69 L38 69 Z"], sticker_lollipop),
    (["M12 30 L68 50 L68 30 L12 50 Z", circle_d(40, 40, 14)], sticker_sweet),
    ([pts_d([(14, 58), (12, 24), (27, 38), (40, 18), (53, 38), (68, 24), (66, 58)])],
     sticker_crown),
]
for n, (backing, motif) in enumerate(STICKERS, 1):
    add("main", "sticker%d" % n, 80, 80, sticker(backing, motif))


@sprite("main", "exit_panel", 480, 380)
def exit_panel(s, w, h):
    o = s.ow
    s.rect(o, o, w - 2 * o, h - 2 * o, 54, fill=dark(P["pink"], 0.15), stroke=dark(P["pink"]),
           stroke_width=o)
    s.rect(o * 2.4, o * 2, w - o * 4.8, h - o * 5, 46, fill=s.lin([(0, "#FFFFFF"),
                                                                   (1, P["cream"])]))
    rnd = random.Random(3)
    sprinkles(s, rnd, 40, 30, w - 80, h - 60, 16, CANDY_COLOURS, 1.0,
              avoid=lambda x, y: 110 < x < 370)
    # the candy friend, a little unsure whether you want to go
    cx, cy, r = 220, 205, 100
    wrapped_sweet(s, cx, cy, r * 0.95, P["strawberry"], 0)
    for side in (-1, 1):
        ex = cx + side * 34
        s.ellipse(ex, cy - 12, 14, 18, fill="#FFFFFF", stroke=dark(P["strawberry"]),
                  stroke_width=o * 0.8)
        s.circle(ex + 2, cy - 8, 8, fill=STYLE["ink"])
        s.circle(ex + 5, cy - 12, 3, fill="#FFFFFF")
        s.path("M%s %s L%s %s" % (num(ex - side * 16), num(cy - 46), num(ex + side * 12),
                                  num(cy - 38)), stroke=dark(P["strawberry"]),
               stroke_width=o * 1.1, fill="none")
        s.ellipse(cx + side * 62, cy + 22, 14, 8, fill="#FFFFFF", opacity=0.45)
    s.path("M%s %s Q%s %s %s %s" % (num(cx - 26), num(cy + 42), num(cx), num(cy + 28),
                                    num(cx + 26), num(cy + 42)), fill="none",
           stroke=dark(P["strawberry"], 0.6), stroke_width=o * 1.3)
    # a question bubble: a hook and a dot
    bx, by = 390, 92
    s.circle(bx, by, 52, fill="#FFFFFF", stroke=dark(P["sky"]), stroke_width=o)
    s.circle(bx - 52, by + 58, 11, fill="#FFFFFF", stroke=dark(P["sky"]), stroke_width=o * 0.8)
    candy_stroke(s, "M%s %s Q%s %s %s %s Q%s %s %s %s L%s %s" % tuple(
        num(v) for v in (bx - 18, by - 16, bx - 16, by - 36, bx, by - 36, bx + 20, by - 34,
                         bx + 18, by - 14, bx, by + 6)), P["blueberry"], 12)
    ball(s, bx, by + 28, 8, P["blueberry"], shine=False)


def door_icon(s, cx, cy, r):
    o = s.ow
    s.rect(cx - r * 0.55, cy - r * 0.75, r * 0.8, r * 1.5, r * 0.15, fill=P["wood"],
           stroke=dark(P["wood"]), stroke_width=o * 0.8)
    s.circle(cx + r * 0.1, cy, r * 0.08, fill=P["gold"])
    candy_stroke(s, "M%s %s L%s %s M%s %s L%s %s L%s %s" % tuple(
        num(v) for v in (cx + r * 0.0, cy, cx + r * 0.7, cy, cx + r * 0.45, cy - r * 0.25,
                         cx + r * 0.72, cy, cx + r * 0.45, cy + r * 0.25)), "#FFFFFF",
                 r * 0.16)


@sprite("main", "exit_rate", 100, 100)
def exit_rate(s, w, h):
    cx, cy, r = round_button(s, w, h, P["orange"])
    star_icon(s, cx, cy, r * 0.72)


@sprite("main", "exit_quit", 100, 100)
def exit_quit(s, w, h):
    cx, cy, r = round_button(s, w, h, P["strawberry"])
    door_icon(s, cx - r * 0.1, cy, r)


@sprite("main", "exit_close", 100, 100)
def exit_close(s, w, h):
    # Keep playing: the Play button's own arrow. A tick beside the door would read as
    # "yes, leave" to a child asked whether to go.
    cx, cy, r = round_button(s, w, h, P["green"])
    play_icon(s, cx + r * 0.08, cy, r)


@sprite("main", "exit_more", 100, 100)
def exit_more(s, w, h):
    cx, cy, r = round_button(s, w, h, P["blueberry"])
    grid_icon(s, cx, cy, r)


# ---- kitchen ----

def counter_top(s, x, width):
    # shaded top to bottom only, so the pieces beside the backdrop carry it on unchanged
    s.rect(x, 620, width, 50, 16, fill=s.lin([(0, "#FFFFFF"), (1, "#E6E9F2")]),
           stroke=dark("#E6E9F2", 0.35), stroke_width=6)


@sprite("kitchen", "bg", 562, 1000)
def kitchen_bg(s, w, h):
    s.rect(0, 0, w, h, fill="#FFF1D8")
    for j in range(0, 14):
        for i in range(0, 8):
            if (i + j) % 2 == 0:
                s.rect(i * 72 + 3, j * 56 + 3, 66, 50, 12, fill="#FFE3EC")
    # a window with the sky and curtains
    s.rect(150, 90, 262, 220, 30, fill=s.lin([(0, "#8EDBFF"), (1, "#E3F7FF")]),
           stroke="#FFFFFF", stroke_width=14)
    cloud(s, 230, 180, 24)
    cloud(s, 350, 230, 18)
    s.path("M281 92 L281 308 M152 200 L410 200", stroke="#FFFFFF", stroke_width=10, fill="none")
    for side in (-1, 1):
        x = 281 + side * 150
        d = smooth_d([(x - side * 10, 70), (x + side * 40, 70), (x + side * 20, 200),
                      (x + side * 45, 330), (x - side * 30, 330), (x - side * 55, 200)])
        blob(s, d, P["pink"])
    s.rect(120, 60, 322, 22, 11, fill=P["wood"], stroke=dark(P["wood"]), stroke_width=5)
    # a shelf with sweet jars
    s.rect(20, 430, 522, 18, 9, fill=P["wood"], stroke=dark(P["wood"]), stroke_width=5)
    # the two on the left stand clear of the milk carton resting in front of the shelf's end
    for x, col in [(112, P["strawberry"]), (184, P["lemon"]), (420, P["blueberry"]),
                   (500, P["lime"])]:
        s.rect(x - 32, 352, 64, 78, 16, fill="#DDF3FF", stroke=dark("#DDF3FF", 0.35),
               stroke_width=5, opacity=0.95)
        for k in range(3):
            s.circle(x - 14 + k * 14, 400 - (k % 2) * 12, 12, fill=col)
        s.rect(x - 34, 344, 68, 14, 6, fill=P["pink"], stroke=dark(P["pink"]), stroke_width=4)
    # the counter the stove sits on
    s.rect(-10, 640, w + 20, 380, 0, fill="#FFC6D9")
    for i in range(4):
        x = 14 + i * 136
        s.rect(x, 700, 124, 280, 22, fill="#FFD7E5", stroke=dark("#FFC6D9", 0.3),
               stroke_width=5)
        s.rect(x + 52, 726, 20, 8, 4, fill=P["gold"])
    # its rounded ends well past the sides, as in the pieces beside it: no cap at the join
    counter_top(s, -40, w + 80)


@sprite("kitchen", "stove", 440, 120)
def kitchen_stove(s, w, h):
    o = s.ow
    s.rect(o / 2 + 1, 14, w - o - 2, h - 16, 26, fill=s.lin([(0, "#F4F6FB"), (1, "#C9D0DE")]),
           stroke=dark(P["steel"]), stroke_width=o)
    s.ellipse(w / 2, 58, 130, 30, fill="#59627A", stroke=dark("#59627A"), stroke_width=o)
    s.ellipse(w / 2, 56, 104, 20, fill="#3E4559")
    s.ellipse(w / 2, 54, 60, 10, fill="#707A94")
    for x, col in [(44, P["strawberry"]), (w - 44, P["blueberry"])]:
        s.circle(x, 64, 22, fill=body_fill(s, col), stroke=dark(col), stroke_width=o)
        s.rect(x - 4, 46, 8, 18, 4, fill="#FFFFFF")
    s.rect(20, 96, w - 40, 8, 4, fill="#FFFFFF", opacity=0.6)


# The pan is as wide as the place the spoon's bowl must reach to go in (x -0.91 to 0.83 in the
# kitchen, 174 px): a bowl over any part of the pan's picture goes in, and one beside it does
# not. The sprite's middle stands at the middle of that place; the rim's middle is 0.42 above it.
PAN_W, PAN_H, PAN_MARGIN, PAN_RIM_Y, PAN_RIM_RY = 180, 140, 3, 28, 16


@sprite("kitchen", "pan", PAN_W, PAN_H)
def kitchen_pan(s, w, h):
    o = s.ow
    col = "#FF6B7F"
    x0, x1, top, bot = PAN_MARGIN + o / 2, w - PAN_MARGIN - o / 2, PAN_RIM_Y, 134
    d = "M%s %s L%s %s Q%s %s %s %s L%s %s Q%s %s %s %s L%s %s Z" % tuple(num(v) for v in (
        x0, top, x0 + 8, bot - 26, x0 + 12, bot, x0 + 40, bot, x1 - 40, bot, x1 - 12, bot,
        x1 - 8, bot - 26, x1, top))
    s.path(d, fill=s.lin([(0, light(col, 0.3)), (0.5, col), (1, shade(col, 0.25))], 0, 0, 0,
                         1), stroke=dark(col), stroke_width=o)
    cx = (x0 + x1) / 2
    s.ellipse(cx, top, (x1 - x0) / 2, PAN_RIM_RY, fill="#E9EDF5", stroke=dark(P["steel"]),
              stroke_width=o)
    s.ellipse(cx, top + 2, (x1 - x0) / 2 - 10, 10, fill="#5C6680")
    s.rect(x0 + 24, top + 26, 14, 64, 7, fill="#FFFFFF", opacity=0.45)
    s.rect(x0 + 44, top + 30, 7, 44, 3.5, fill="#FFFFFF", opacity=0.35)


# The pan's handle, a piece of its own behind the pan, to the left.
@sprite("kitchen", "panhandle", 110, 36)
def kitchen_panhandle(s, w, h):
    o = s.ow
    s.rect(o / 2 + 1, 5, w - o - 2, 26, 13, fill=body_fill(s, P["choco"]), stroke=dark(P["choco"]),
           stroke_width=o)
    s.circle(20, 18, 5, fill=dark(P["choco"], 0.7))


# Where a carried ingredient goes: the pan's rim lit while one is held.
@sprite("kitchen", "panglow", PAN_W + 30, 2 * PAN_RIM_RY + 40)
def kitchen_panglow(s, w, h):
    cx, cy, rx, ry = w / 2, h / 2, PAN_W / 2 - PAN_MARGIN - 2, PAN_RIM_RY
    s.ellipse(cx, cy, rx + 6, ry + 6, fill="none", stroke="#FFF3A6", stroke_width=18,
              opacity=0.35)
    s.ellipse(cx, cy, rx, ry, fill="none", stroke="#FFE45C", stroke_width=7, opacity=0.95)
    s.ellipse(cx, cy, rx - 6, ry - 4, fill="none", stroke="#FFFFFF", stroke_width=2.5,
              opacity=0.8)


# The lid rests a little right of the pan's middle (its places on the pan are the kitchen's), so
# it is drawn that much to the left of its own middle; it is a hair wider than the pan's rim.
PANLID_SHIFT = -11


@sprite("kitchen", "panlid", 240, 70)
def kitchen_panlid(s, w, h):
    o = s.ow
    col = "#FF6B7F"
    cx, half = w / 2 + PANLID_SHIFT, PAN_W / 2
    s.rect(cx - 22, o / 2 + 1, 44, 24, 12, fill=body_fill(s, P["choco"]),
           stroke=dark(P["choco"]), stroke_width=o)
    d = "M%s 60 Q%s 18 %s 18 Q%s 18 %s 60 Z" % tuple(num(v) for v in (
        cx - half + 5, cx - half + 9, cx, cx + half - 9, cx + half - 5))
    s.path(d, fill=body_fill(s, col), stroke=dark(col), stroke_width=o)
    s.rect(cx - half, 54, 2 * half, 13, 6.5, fill="#E9EDF5", stroke=dark(P["steel"]),
           stroke_width=o)
    gloss(s, cx - 44, 34, 24, 6, angle=-8)


def flame(s, x, base, fw, fh):
    d = "M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Q%s %s %s %s Z" % tuple(
        num(v) for v in (x - fw / 2, base, x - fw / 2, base - fh * 0.5, x - fw * 0.1,
                         base - fh * 0.6, x, base - fh, x + fw * 0.1, base - fh * 0.6,
                         x + fw / 2, base - fh * 0.5, x + fw / 2, base, x, base + fw * 0.35,
                         x - fw / 2, base))
    return d


def burner_ring(s, w, h, cy):
    o = s.ow
    s.ellipse(w / 2, cy, w / 2 - o, 11, fill="#6E7790", stroke=dark("#6E7790"), stroke_width=o)
    s.ellipse(w / 2, cy - 2, w / 2 - o * 3.5, 5, fill="#474E63")


@sprite("kitchen", "burn", 260, 70)
def kitchen_burn(s, w, h):
    o = s.ow
    grad = s.lin([(0, "#FFE14D"), (0.45, "#FF9B3D"), (0.75, "#6FB4FF"), (1, "#3F7CFF")])
    inner = s.lin([(0, "#FFFFFF"), (0.6, "#BFE2FF"), (1, "#7DB8FF")])
    for i in range(8):
        x = 26 + i * 29.7
        fh = 46 if i % 2 else 40
        s.path(flame(s, x, 52, 26, fh), fill=grad, stroke="#FF8A3D", stroke_width=o * 0.6,
               stroke_opacity=0.8)
        s.path(flame(s, x, 52, 12, fh * 0.5), fill=inner, opacity=0.9)
    burner_ring(s, w, h, 56)


@sprite("kitchen", "1", 260, 70)
def kitchen_burner_off(s, w, h):
    o = s.ow
    s.ellipse(w / 2, 40, w / 2 - o, 26, fill="#8D95A8", stroke=dark("#8D95A8"), stroke_width=o)
    s.ellipse(w / 2, 38, w / 2 - o * 4, 17, fill="#5D6478")
    s.ellipse(w / 2, 36, w / 2 - o * 8, 9, fill="#A9B0C0")
    for i in range(12):
        a = 2 * math.pi * i / 12
        s.circle(w / 2 + math.cos(a) * 108, 38 + math.sin(a) * 19, 2.5, fill="#3C4254")


@sprite("kitchen", "sugar", 120, 150)
def kitchen_sugar(s, w, h):
    o = s.ow
    col = "#8FD0FF"
    d = smooth_d([(14, 40), (30, 30), (60, 36), (90, 28), (106, 40), (110, 90), (108, 142),
                  (60, 146), (12, 142), (10, 90)])
    blob(s, d, "#FFFFFF")
    s.path("M14 40 L24 8 L40 20 L54 6 L68 20 L82 6 L96 20 L106 40", fill="#F3F6FF",
           stroke=dark("#DDE4F2"), stroke_width=o)
    s.rect(16, 66, 88, 58, 16, fill=body_fill(s, col), stroke=dark(col), stroke_width=o * 0.8)
    for x, y in [(34, 84), (60, 80), (86, 86), (46, 106), (74, 104)]:
        s.rect(x - 9, y - 9, 18, 18, 4, fill="#FFFFFF", stroke=dark("#E6ECF7"),
               stroke_width=o * 0.5, transform="rotate(12 %d %d)" % (x, y))
    gloss(s, 30, 50, 10, 5)


@sprite("kitchen", "s_layer", 260, 50)
def kitchen_s_layer(s, w, h):
    o = s.ow
    pts = [(4, 46)]
    for i in range(9):
        x = 10 + i * 30
        pts.append((x, 20 - 10 * math.sin(i * math.pi / 8) + (6 if i % 2 else 0)))
    pts.append((256, 46))
    d = smooth_d(pts[1:-1], closed=False) + " L256 46 L4 46 Z"
    s.path(d, fill=s.lin([(0, "#FFFFFF"), (1, "#DDE6F5")]), stroke=dark("#DDE6F5", 0.35),
           stroke_width=o)
    rnd = random.Random(8)
    for _ in range(30):
        s.rect(20 + rnd.random() * 220, 22 + rnd.random() * 18, 4, 4, 1, fill="#C9D6EC")
    for x in (60, 150, 210):
        s.circle(x, 26, 2.5, fill="#FFFFFF")


@sprite("kitchen", "syrup", 260, 50)
def kitchen_syrup(s, w, h):
    # The pan's contents, drawn white: the kitchen tints it with whatever was poured last.
    s.ellipse(w / 2, 30, 124, 16, fill=s.lin([(0, "#FFFFFF"), (1, "#E8E8E8")]))
    s.ellipse(w / 2 - 40, 26, 30, 4, fill="#FFFFFF", opacity=0.7)


@sprite("kitchen", "sugar_grain", 12, 12)
def kitchen_sugar_grain(s, w, h):
    s.rect(1.5, 1.5, 9, 9, 2.5, fill="#FFFFFF", stroke="#B9C8E2", stroke_width=1.5)
    s.rect(3.5, 3.5, 3, 3, 1, fill="#FFFFFF")


@sprite("kitchen", "spoon", 50, 220)
def kitchen_spoon(s, w, h):
    o = s.ow
    col = P["wood"]
    s.rect(w / 2 - 8, o / 2 + 1, 16, 160, 8, fill=body_fill(s, col), stroke=dark(col),
           stroke_width=o)
    s.ellipse(w / 2, 178, w / 2 - o / 2 - 1, 40 - o / 2, fill=body_fill(s, col),
              stroke=dark(col), stroke_width=o)
    s.ellipse(w / 2, 178, 13, 28, fill=shade(col, 0.22))
    s.rect(w / 2 - 4, 16, 4, 120, 2, fill="#FFFFFF", opacity=0.4)
    s.circle(w / 2, 14, 3, fill=dark(col, 0.6))


def carton(s, w, h, col, icon, left=8, right=None):
    # left and right: where the body's outline runs; the gable, the cap, the wave and the icon
    # keep their proportions to it
    o = s.ow
    right = w - 8 if right is None else right
    k = (right - left) / 84
    cx = (left + right) / 2
    body = (left, 58, right - left, h - 64)
    s.path("M%s 58 L%s 26 L%s 26 L%s 58 Z" % (num(left), num(left + 16 * k), num(right - 16 * k),
                                                num(right)),
           fill=light(col, 0.6), stroke=dark(col), stroke_width=o)
    s.rect(left + 16 * k, o / 2 + 2, right - left - 32 * k, 26, 5, fill=light(col, 0.75),
           stroke=dark(col), stroke_width=o)
    s.rect(*body, 12, fill=s.lin([(0, "#FFFFFF"), (1, light(col, 0.7))], 0, 0, 1, 0),
           stroke=dark(col), stroke_width=o)
    s.path("M%s 96 Q%s 84 %s 96 T%s 96 L%s %s L%s %s Z" % (
        num(left), num(left + 22 * k), num(cx), num(right), num(right), num(h - 18), num(left),
        num(h - 18)),
        fill=body_fill(s, col))
    s.rect(body[0], body[1], body[2], body[3], 12, fill="none", stroke=dark(col),
           stroke_width=o)
    icon(s, cx, 124, 24 * k)
    s.rect(left + 8 * k, 64, 8, 80, 4, fill="#FFFFFF", opacity=0.55)


def milk_drop(s, cx, cy, r):
    d = "M%s %s Q%s %s %s %s A%s %s 0 1 1 %s %s Q%s %s %s %s Z" % tuple(
        num(v) for v in (cx, cy - r * 1.3, cx + r * 0.3, cy - r * 0.7, cx + r * 0.8,
                         cy - r * 0.1, r * 0.85, r * 0.85, cx - r * 0.8, cy - r * 0.1,
                         cx - r * 0.3, cy - r * 0.7, cx, cy - r * 1.3))
    blob(s, d, "#FFFFFF")


# The three liquids are drawn as wide as their tap areas (0.8, 50 CSS px on a small phone). They
# rest near the screen's sides (the milk at x -2.54, the water and the juice at 2.46), so the
# kitchen draws each picture, and puts its box, off the item's origin towards the middle.
@sprite("kitchen", "milk", 90, 170)
def kitchen_milk(s, w, h):
    carton(s, w, h, P["blueberry"], milk_drop, left=5 + s.ow / 2, right=85 - s.ow / 2)


@sprite("kitchen", "lid", 40, 25)
def kitchen_lid(s, w, h):
    o = s.ow
    col = P["blueberry"]
    s.rect(o / 2 + 1, o / 2 + 1, w - o - 2, h - o - 2, 6, fill=body_fill(s, col),
           stroke=dark(col), stroke_width=o)
    for i in range(4):
        s.rect(8 + i * 7, 6, 3, 12, 1.5, fill=light(col, 0.5))


@sprite("kitchen", "water", 88, 180)
def kitchen_water(s, w, h):
    o = s.ow
    col = "#7FCBFF"
    k = w / 80  # drawn on an 80 px wide bottle, widened to the box

    def X(x):
        return num(w / 2 + (x - 40) * k)
    s.rect(w / 2 - 14 * k, o / 2 + 1, 28 * k, 18, 5, fill=body_fill(s, P["blueberry"]),
           stroke=dark(P["blueberry"]), stroke_width=o)
    d = smooth_d([(w / 2 + (x - 40) * k, y) for x, y in [
        (30, 20), (50, 20), (52, 36), (70, 58), (72, 110), (74, 160), (60, 176), (20, 176),
        (6, 160), (8, 110), (10, 58), (28, 36)]])
    s.path(d, fill=s.lin([(0, "#E8F7FF"), (0.5, col), (1, "#BFE6FF")], 0, 0, 1, 0),
           stroke=dark(col), stroke_width=o, opacity=0.95)
    s.path("M%s 96 Q%s 88 %s 96 T%s 96 L%s 132 Q%s 124 %s 132 T%s 132 Z" % (
        X(10), X(25), X(40), X(70), X(72), X(56), X(40), X(8)), fill="#FFFFFF", opacity=0.75)
    s.path("M%s 112 Q%s 106 %s 112 T%s 112" % (X(14), X(26), X(40), X(68)), fill="none",
           stroke=P["blueberry"], stroke_width=o * 0.8)
    s.rect(w / 2 - 24 * k, 56, 7, 100, 3.5, fill="#FFFFFF", opacity=0.6)


@sprite("kitchen", "juice", 90, 170)
def kitchen_juice(s, w, h):
    carton(s, w, h, P["orange"], lambda s, x, y, r: fruit_orange(s, x, y + 4, r * 0.9),
           left=5 + s.ow / 2, right=85 - s.ow / 2)


# Each pour runs from the spout of its tipped container (the milk carton tips to the right, the
# water bottle and the juice carton to the left) and falls into the pan, where it splashes. The
# kitchen places each stream at the middle between its spout and where it lands, in world units
# (each container tipped by 20 degrees at its pouring place, its picture drawn off its origin):
#   milk   (-0.53, 1.97)  -> (-0.01, 0.5)   stream "layer"   at (-0.27, 1.235)
#   water  (0.885, 1.72)  -> (0.245, 0.5)   stream "w_layer" at (0.565, 1.11)
#   juice  (0.837, 1.645) -> (0.237, 0.495) stream "j_layer" at (0.537, 1.07)
# so a sprite's box is the fall (dx, dy) with the same margin all round.
STREAM_MARGIN = (34, 12)
STREAMS = {
    "milk": (0.52, -1.47, "#FFFFFF", "#C9D8F0", 1.0, 18),
    "water": (-0.64, -1.22, "#8FD3FF", "#5AA8E0", 0.85, 14),
    "juice": (-0.6, -1.15, "#FFA630", "#E07A10", 1.0, 17),
}


def stream(dx, dy, col, edge, op, width):
    mx, my = STREAM_MARGIN

    def draw(s, w, h):
        o = s.ow
        # the spout at the top, on the side the container tips towards; the landing at the
        # bottom, on the other
        sx, ex = (mx, w - mx) if dx > 0 else (w - mx, mx)
        sy, ey = my, h - my
        # leaves the spout sideways and falls: a parabola, its vertex at the spout
        cx, cy = (sx + ex) / 2, sy
        n = 28
        centre, side = [], []
        for i in range(n + 1):
            u = i / n
            px = (1 - u) ** 2 * sx + 2 * u * (1 - u) * cx + u * u * ex
            py = (1 - u) ** 2 * sy + 2 * u * (1 - u) * cy + u * u * ey
            tx = 2 * (1 - u) * (cx - sx) + 2 * u * (ex - cx)
            ty = 2 * (1 - u) * (cy - sy) + 2 * u * (ey - cy)
            k = math.hypot(tx, ty) or 1
            # thins as it speeds up, with a gentle swell or two along the way
            half = width / 2 * (1 - 0.35 * u) * (1 + 0.08 * math.sin(u * math.pi * 5))
            centre.append((px, py, -ty / k, tx / k, half))
        left = [(px + nx * r, py + ny * r) for px, py, nx, ny, r in centre]
        right = [(px - nx * r, py - ny * r) for px, py, nx, ny, r in centre]
        # the splash where it meets the pan's contents, behind the falling end
        s.ellipse(ex, ey, 26, 7, fill=light(col, 0.3), stroke=edge, stroke_width=o * 0.6,
                  opacity=op)
        s.ellipse(ex, ey, 14, 3.5, fill=shade(col, 0.1), opacity=0.5 * op)
        body = pts_d(left + list(reversed(right)))
        s.path(body, fill=col, stroke=edge, stroke_width=o * 0.6, opacity=op)
        # the shine runs down the stream's left, the lit side of all the game's art
        shine = [(px + nx * r * 0.45, py + ny * r * 0.45) for px, py, nx, ny, r in centre[1:-4]]
        s.path(pts_d(shine, closed=False), fill="none", stroke="#FFFFFF", stroke_width=2.5,
               opacity=0.65)
        # drops thrown up by the splash
        for ox, oy, r in [(-22, -9, 3.2), (19, -12, 2.8), (-30, -2, 2.2), (28, -4, 2.4)]:
            s.circle(ex + ox, ey + oy, r, fill=col, stroke=edge, stroke_width=1.2, opacity=op)
    return draw


for liquid, (dx, dy, col, edge, op, width) in STREAMS.items():
    add("kitchen", "stream_" + liquid, int(round(abs(dx) * 100)) + 2 * STREAM_MARGIN[0],
        int(round(abs(dy) * 100)) + 2 * STREAM_MARGIN[1], stream(dx, dy, col, edge, op, width))


def knob(on):
    def draw(s, w, h):
        o = s.ow
        cx, cy = w / 2, h / 2
        if on:
            s.circle(cx, cy, w / 2, fill=s.rad([(0.55, "#FFB347", 0.9), (1, "#FFB347", 0)]))
        # Cold blue while it waits to be turned, glowing orange once it is on: greyed (while the
        # pan is not yet full, and once it has cooked) the blue one reads as switched off too.
        col = "#FF7A45" if on else P["blueberry"]
        s.circle(cx, cy, 38, fill=dark(col, 0.25), stroke=dark(col), stroke_width=o)
        s.circle(cx, cy - 2, 32, fill=body_fill(s, col))
        angle = 90 if on else 0
        s.rect(cx - 6, cy - 32, 12, 34, 6, fill="#FFFFFF", stroke=dark(col),
               stroke_width=o * 0.6, transform="rotate(%d %s %s)" % (angle, num(cx), num(cy)))
        gloss(s, cx - 14, cy - 18, 9, 4.5)
        if on:
            for i in range(8):
                a = 2 * math.pi * i / 8
                s.circle(cx + math.cos(a) * 47, cy + math.sin(a) * 47, 3.5, fill="#FFF3B0")
    return draw


add("kitchen", "On", 110, 110, knob(True))
add("kitchen", "off", 110, 110, knob(False))


@sprite("kitchen", "clock_face", 140, 70)
def kitchen_clock_face(s, w, h):
    o = s.ow
    s.rect(o / 2 + 1, o / 2 + 1, w - o - 2, h - o - 2, 24, fill=body_fill(s, P["pink"]),
           stroke=dark(P["pink"]), stroke_width=o)
    s.rect(14, 12, w - 28, h - 24, 14, fill="#FFFDF6", stroke=dark(P["pink"], 0.3),
           stroke_width=o * 0.5)


# ---- mould ----

def gear(s, cx, cy, r, col, teeth=10):
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        rr = r if (i % 4) in (1, 2) else r * 0.8
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    blob(s, pts_d(rounded_poly(pts, r * 0.06)), col)
    s.circle(cx, cy, r * 0.3, fill=light(col, 0.5), stroke=dark(col), stroke_width=s.ow)


def rail(s, x, y, width, height, col):
    # shaded top to bottom only, so the pieces beside the backdrop carry it on unchanged
    s.rect(x, y, width, height, height / 2,
           fill=s.lin([(0, light(col)), (0.55, col), (1, shade(col))]), stroke=dark(col),
           stroke_width=5)


def mould_rails(s, x, width):
    for y, col in [(40, P["mint"]), (70, "#FFB3D1")]:
        rail(s, x, y, width, 20, col)


def mould_gears(s, dx):
    # the two gears that reach past the backdrop's sides, from a piece dx from its origin
    gear(s, 40 + dx, 160, 80, P["lilac"])
    gear(s, 520 + dx, 300, 70, "#B6E8FF")


@sprite("mould", "bg", 562, 1000)
def mould_bg(s, w, h):
    s.rect(0, 0, w, h, fill=s.lin([(0, "#E4D6FF"), (1, "#FFE0F0")]))
    for i in range(0, 10, 2):
        s.rect(i * 62, 0, 62, h, fill="#FFFFFF", opacity=0.18)
    mould_gears(s, 0)
    gear(s, 480, 120, 40, P["peach"])
    # the rails' rounded ends well past the sides, as in the pieces beside it
    mould_rails(s, -40, w + 80)
    for x in (100, 300, 460):
        s.circle(x, 50, 9, fill="#FFFFFF", stroke=dark(P["mint"]), stroke_width=3)
    s.rect(-10, 820, w + 20, 190, 0, fill="#CFC1F0")
    for i in range(10):
        s.rect(i * 60 - 10, 860, 40, 14, 7, fill="#FFFFFF", opacity=0.35)
    rail(s, -40, 810, w + 80, 26, "#9E8FD0")
    for x, col in [(90, P["strawberry"]), (190, P["lemon"]), (380, P["blueberry"]),
                   (480, P["lime"])]:
        wrapped_sweet(s, x, 930, 22, col, 10)


@sprite("mould", "machine", 460, 540)
def mould_machine(s, w, h):
    o = s.ow
    body = P["mint"]
    # the press head on top
    s.rect(120, 6, 220, 40, 18, fill=body_fill(s, P["pink"]), stroke=dark(P["pink"]),
           stroke_width=o)
    for i, col in enumerate([P["strawberry"], P["lemon"], P["lime"]]):
        ball(s, 180 + i * 50, 26, 10, col)
    # feet
    for x in (60, w - 60):
        s.rect(x - 36, 500, 72, 36, 14, fill=body_fill(s, "#8E97AE"), stroke=dark("#8E97AE"),
               stroke_width=o)
    s.rect(o / 2 + 8, 40, w - o - 16, 466, 48, fill=body_fill(s, body), stroke=dark(body),
           stroke_width=o)
    # the window where the candy sits: 300x300 around the sprite's centre
    wx, wy = (w - 300) / 2, (h - 300) / 2
    s.rect(wx - 16, wy - 16, 332, 332, 42, fill=s.lin([(0, "#F4F6FB"), (1, "#BCC5D8")]),
           stroke=dark(P["steel"]), stroke_width=o)
    s.rect(wx, wy, 300, 300, 30, fill=s.lin([(0, "#EAF8FF"), (1, "#C6E6FF")]),
           stroke=dark("#C6E6FF", 0.3), stroke_width=o * 0.6)
    s.path("M%s %s L%s %s" % (num(wx + 40), num(wy + 60), num(wx + 90), num(wy + 16)),
           stroke="#FFFFFF", stroke_width=12, opacity=0.7, fill="none")
    s.path("M%s %s L%s %s" % (num(wx + 50), num(wy + 100), num(wx + 140), num(wy + 22)),
           stroke="#FFFFFF", stroke_width=6, opacity=0.6, fill="none")
    for x, y in [(40, 70), (w - 40, 70), (40, 470), (w - 40, 470)]:
        s.circle(x, y, 8, fill=light(body, 0.6), stroke=dark(body), stroke_width=o * 0.6)
    # a strip of sweets at the bottom
    for i, col in enumerate(FLAVOURS):
        x = 95 + i * 54
        s.circle(x, 466, 14, fill=body_fill(s, col), stroke=dark(col), stroke_width=o * 0.7)
    gloss(s, 60, 110, 18, 8, angle=-40)


# The candy panel holds four shapes a row, as big as the flavours and sticks three a row.
@sprite("mould", "panel", 440, 320)
@sprite("mould", "panel_wide", 500, 320)
def mould_panel(s, w, h):
    o = s.ow
    s.rect(o / 2 + 1, o / 2 + 1, w - o - 2, h - o - 2, 48, fill=dark(P["pink"], 0.12),
           stroke=dark(P["pink"]), stroke_width=o)
    s.rect(o * 2.2, o * 1.8, w - o * 4.4, h - o * 4.8, 40,
           fill=s.lin([(0, "#FFFFFF"), (1, P["cream"])]))
    for x, y in [(32, 32), (w - 32, 32), (32, h - 36), (w - 32, h - 36)]:
        s.circle(x, y, 8, fill=P["pink"], opacity=0.6)


def panel_button(col, icon):
    def draw(s, w, h):
        cx, cy, r = round_button(s, w, h, col)
        s.circle(cx, cy, r * 0.78, fill="#FFFFFF", opacity=0.9)
        icon(s, cx, cy, r * 0.7)
    return draw


def stick_icon(s, cx, cy, r):
    s.begin("rotate(30 %s %s)" % (num(cx), num(cy)))
    s.rect(cx - r * 0.13, cy - r * 0.9, r * 0.26, r * 1.8, r * 0.13, fill="#FFFFFF",
           stroke=dark("#D8CBB8"), stroke_width=s.ow * 0.8)
    for k in range(4):
        y = cy - r * 0.7 + k * r * 0.42
        s.rect(cx - r * 0.13, y, r * 0.26, r * 0.16, 0, fill=P["strawberry"])
    s.end()


add("mould", "b_fruit", 110, 110, panel_button(P["strawberry"],
                                               lambda s, x, y, r: fruit_strawberry(s, x, y, r)))
add("mould", "b_stick", 110, 110, panel_button(P["blueberry"], stick_icon))
add("mould", "b_candy", 110, 110, panel_button(P["grape"], lambda s, x, y, r: wrapped_sweet(
    s, x, y, r * 0.48, P["pink"], -20)))


@sprite("mould", "push", 130, 130)
def mould_push(s, w, h):
    o = s.ow
    cx, cy = w / 2, h / 2
    s.circle(cx, cy, w / 2 - o / 2 - 1, fill=s.lin([(0, "#EEF1F7"), (1, "#9CA6BC")]),
             stroke=dark(P["steel"]), stroke_width=o)
    col = P["strawberry"]
    s.circle(cx, cy + 4, 44, fill=dark(col, 0.3))
    s.circle(cx, cy - 2, 44, fill=body_fill(s, col), stroke=dark(col), stroke_width=o)
    gloss(s, cx - 16, cy - 22, 14, 7)
    s.path(pts_d([(cx - 14, cy - 12), (cx, cy + 10), (cx + 14, cy - 12)]), fill="#FFFFFF",
           opacity=0.9, stroke="#FFFFFF", stroke_width=o)


@sprite("mould", "mask", 300, 300)
def mould_mask(s, w, h):
    s.rect(0, 0, w, h, 30, fill=s.lin([(0, "#E3E8F1"), (0.5, "#CBD2DF"), (1, "#AEB7C8")]))
    s.rect(24, 24, w - 48, 10, 5, fill="#FFFFFF", opacity=0.5)


# ---- candy ----

def mixture(n):
    col = FLAVOURS[n - 1]

    def draw(s, w, h):
        rnd = random.Random(40 + n)
        pts = []
        for i in range(12):
            a = 2 * math.pi * i / 12
            r = 1 + 0.08 * math.sin(3 * a + n) + rnd.uniform(-0.04, 0.04)
            y = math.sin(a) * 0.8
            if y > 0:
                y *= 0.9
            pts.append((math.cos(a) * r, y * r))
        pts = fit_pts(pts, 6, 24, w - 12, h - 30)
        blob(s, smooth_d(pts), col)
        s.path(spiral_d(w * 0.46, h * 0.6, 34, 1.5, rot=n * 50), fill="none",
               stroke=light(col, 0.45), stroke_width=7, opacity=0.8)
        gloss(s, w * 0.3, h * 0.44, 18, 8)
        FRUITS[n - 1](s, w * 0.7, 34, 30)
    return draw


def flavour_tile(n):
    def draw(s, w, h):
        x, y, ww, hh = tile(s, w, h, FLAVOURS[n - 1])
        FRUITS[n - 1](s, x + ww / 2, y + hh / 2 + 2, min(ww, hh) * 0.4)
    return draw


STICKS = [
    ("#FFFBF2", None),
    ("#FFFFFF", P["strawberry"]),
    ("#FFFFFF", P["blueberry"]),
    ("rainbow", None),
    (P["wood"], "grain"),
    (P["mint"], None),
]


def stick(n):
    base, stripe = STICKS[n - 1]

    def draw(s, w, h):
        o = s.ow
        x0, y0, sw, sh = 5, 3, w - 10, h - 6
        col = base if base != "rainbow" else P["lemon"]
        s.rect(x0, y0, sw, sh, sw / 2, fill=s.lin([(0, light(col, 0.4)), (0.6, col),
                                                   (1, shade(col, 0.2))], 0, 0, 1, 0))
        if base == "rainbow":
            for i in range(10):
                c = CANDY_COLOURS[i % 8]
                s.rect(x0, y0 + 16 + i * 23, sw, 23, 0, fill=c)
        elif stripe == "grain":
            for i in range(6):
                s.path("M%s %s Q%s %s %s %s" % (num(x0 + 5), num(20 + i * 40), num(x0 + 12),
                                                num(36 + i * 40), num(x0 + 8), num(52 + i * 40)),
                       stroke=dark(col, 0.3), stroke_width=1.6, fill="none")
        elif stripe:
            for i in range(12):
                y = y0 + 14 + i * 20
                s.path(pts_d([(x0, y + 8), (x0 + sw, y), (x0 + sw, y + 7), (x0, y + 15)]),
                       fill=stripe)
        s.rect(x0, y0, sw, sh, sw / 2, fill="none", stroke=dark(col if base != "rainbow"
                                                                else P["grape"], 0.4),
               stroke_width=o * 0.8)
        s.rect(x0 + 3, y0 + 14, 4, sh - 28, 2, fill="#FFFFFF", opacity=0.55)
    return draw


def stick_tile(n):
    def draw(s, w, h):
        x, y, ww, hh = tile(s, w, h, P["sky"])
        embed(s, stick(n), 30, 260, x, y, ww, hh, rotate=35)
    return draw


def layers(n):
    col = FLAVOURS[n - 1]

    def draw(s, w, h):
        o = s.ow
        tints = [shade(col, 0.2), col, light(col, 0.35)]
        for i, c in enumerate(tints):
            y = h - o / 2 - 2 - (i + 1) * 44
            s.rect(o / 2 + 2 + i * 6, y, w - o - 4 - i * 12, 50, 20, fill=body_fill(s, c),
                   stroke=dark(col), stroke_width=o)
            s.path("M%s %s Q%s %s %s %s T%s %s" % tuple(num(v) for v in (
                30 + i * 6, y + 26, w * 0.3, y + 16, w * 0.5, y + 26, w - 30 - i * 6, y + 26)),
                fill="none", stroke=light(c, 0.5), stroke_width=5, opacity=0.7)
        gloss(s, 50, h - 3 * 44 + 6, 22, 6, angle=-6)
    return draw


for n in range(1, 7):
    add("candy", "m_%d" % n, 160, 160, mixture(n))
    add("candy", "p_m_%d" % n, 90, 90, flavour_tile(n))
    add("candy", "s%d" % n, 30, 260, stick(n))
    add("candy", "p_s%d" % n, 90, 90, stick_tile(n))
    add("candy", "l_%d" % n, 300, 140, layers(n))

for n in range(1, 9):
    add("candy", "c%d_" % n, SHAPE_SIZE, SHAPE_SIZE, shape_frame(n))
    for f in range(1, 7):
        add("candy", "c%d_%d" % (n, f), SHAPE_SIZE, SHAPE_SIZE, shape_fill(n, FLAVOURS[f - 1]))

    def shape_tile(s, w, h, n=n):
        x, y, ww, hh = tile(s, w, h, P["lilac"])
        embed(s, shape_fill(n, P["pink"]), SHAPE_SIZE, SHAPE_SIZE, x, y, ww, hh)
    add("candy", "p_c%d" % n, 90, 90, shape_tile)


# ---- decoration ----

@sprite("decor", "bg", 562, 1000)
def decor_bg(s, w, h):
    s.rect(0, 0, w, h, fill=s.lin([(0, "#FFE3EF"), (1, "#FFF4E0")]))
    for j in range(14):
        for i in range(7):
            x = i * 86 + (43 if j % 2 else 0)
            s.circle(x, j * 76 + 20, 14, fill="#FFFFFF", opacity=0.7)
    s.rect(-10, 760, w + 20, 260, 0, fill="#A8ECD0")
    scallop = "M-10 760 " + " ".join("Q%d 800 %d 760" % (i * 48 + 14, i * 48 + 38)
                                     for i in range(13)) + " L572 740 L-10 740 Z"
    s.path(scallop, fill="#A8ECD0")
    for i in range(12):
        s.circle(i * 48 + 14, 782, 5, fill="#FFFFFF", opacity=0.8)
    rnd = random.Random(12)
    sprinkles(s, rnd, 10, 830, w - 20, 160, 30, CANDY_COLOURS, 1.1)



# ---- what lies beyond the 9:16 frame ----
# A taller or wider screen than the frame shows a little more of each scene around it, out to the
# widest picture the game shows (3:4 of the frame's height, x +-3.75: platform/layout). These
# pieces continue the backdrop's wall, sky and floor with nothing standing in them, so nothing in
# the room (a window, a jar, a sweet on the grass) appears twice. The side pieces are the size of
# the backdrop, one for the left and one for the right; the pieces above and below are as wide
# as the widest picture, so a screen that shows more above or below the frame and beside it at
# once (a taskbar's or a notch's inset) finds no corner without art.
#
# Each piece reaches OVERLAP px under the backdrop's edge (the scenes put the side pieces at x
# +-5.58 and the pieces above and below at y +-9.96, one sorting order below the backdrop), so the
# backdrop's smoothed edge lies over the piece's own art, not beside its smoothed edge, where the
# screen's clear colour would show through as a pale seam. A piece's art meets the backdrop's that
# far in from its inner edge: each piece function gets where the backdrop's origin lies in the
# piece, and draws what it carries on from there.

OVERLAP = 4
PICTURE_W = 750
BACKDROP_W, BACKDROP_H = 562, 1000
# The backdrop's origin in each piece: above and below (centred across the wider piece), and
# beside it for side -1 (the left piece) and +1 (the right one).
ABOVE = ((PICTURE_W - BACKDROP_W) / 2, BACKDROP_H - OVERLAP)
BELOW = ((PICTURE_W - BACKDROP_W) / 2, -(BACKDROP_H - OVERLAP))


def beside(side):
    return -side * (BACKDROP_W - OVERLAP)


def edge_pieces(collection, top, bottom, side):
    add(collection, "bg_top", PICTURE_W, BACKDROP_H, top)
    add(collection, "bg_bottom", PICTURE_W, BACKDROP_H, bottom)
    add(collection, "bg_left", BACKDROP_W, BACKDROP_H, lambda s, w, h: side(s, w, h, -1))
    add(collection, "bg_right", BACKDROP_W, BACKDROP_H, lambda s, w, h: side(s, w, h, 1))


def faint_dots(s, seed, w, y0, y1, count):
    rnd = random.Random(seed)
    for _ in range(count):
        s.circle(rnd.random() * w, y0 + rnd.random() * (y1 - y0), 16 + rnd.random() * 40,
                 fill="#FFFFFF", opacity=0.16)


def sweets_pieces(collection, seed, top, bottom):
    def ext_top(s, w, h):
        s.rect(0, 0, w, h, fill=top)
        sweets_burst(s, *ABOVE)
        faint_dots(s, seed, w, 0, h, 12)
        sprinkles(s, random.Random(seed + 1), 0, 0, w, h, 50, CANDY_COLOURS, 1.2)

    def ext_bottom(s, w, h):
        s.rect(0, 0, w, h, fill=bottom)
        sweets_burst(s, *BELOW)
        faint_dots(s, seed + 2, w, 0, h, 12)
        sprinkles(s, random.Random(seed + 3), 0, 0, w, h, 50, CANDY_COLOURS, 1.2)

    def ext_side(s, w, h, side):
        s.rect(0, 0, w, h, fill=s.lin([(0, top), (1, bottom)]))
        sweets_burst(s, beside(side), 0)
        faint_dots(s, seed + 4 + side, w, 0, h, 12)
        sprinkles(s, random.Random(seed + 6 + side), 0, 0, w, h, 60, CANDY_COLOURS, 1.2)
    return ext_top, ext_bottom, ext_side


edge_pieces("splash", *sweets_pieces("splash", 111, "#FFB6DA", "#FFE1B5"))


def main_ext_top(s, w, h):
    # the sky deepens higher up, most of it within sight of the frame's top
    s.rect(0, 0, w, h, fill=s.lin([(0, "#5CC0FA"), (0.8, "#6ECBFF"), (1, "#8EDBFF")]))
    main_burst(s, *ABOVE)


def main_ext_bottom(s, w, h):
    # the grass darkens a little nearer the bottom of a tall screen
    s.rect(0, 0, w, h, fill=s.lin([(0, "#9DEBC2"), (1, "#7FD6A8")]))


def main_ext_side(s, w, h, side):
    # The hills go on from the backdrop's edge along its own curves (the backdrop's first and
    # last curve, drawn again where the piece lies over it), leave it in the direction they had
    # there, and level out away from it: no corner where the ground goes on. Left, they fall away
    # from 690 and 800; right, they rise on from 630 and 770.
    s.rect(0, 0, w, h, fill=s.lin([(0, "#8EDBFF"), (0.6, "#D9F4FF"), (1, "#FFF0F7")]))
    ox = beside(side)
    main_burst(s, ox, 0)

    def at(x, y):
        return "%s %s" % (num(x + ox), num(y))
    if side < 0:
        hill1 = ("M-10 742 L250 742 C350 742 %s %s Q%s %s" %
                 (at(-70, 735), at(0, 690), at(140, 600), at(290, 660)))
        hill2 = ("M-10 842 L250 842 C350 842 %s %s Q%s %s" %
                 (at(-80, 835), at(0, 800), at(160, 730), at(330, 790)))
        hill1 += " L%s 1010 L-10 1010 Z" % num(290 + ox)
        hill2 += " L%s 1010 L-10 1010 Z" % num(330 + ox)
    else:
        hill1 = ("M%s Q%s %s C%s %s 300 578 L572 578 L572 1010 L%s 1010 Z" %
                 (at(290, 660), at(440, 720), at(562, 630), at(623, 585), at(708, 578),
                  num(290 + ox)))
        hill2 = ("M%s Q%s %s C%s %s 200 705 L572 705 L572 1010 L%s 1010 Z" %
                 (at(330, 790), at(500, 850), at(562, 770), at(593, 730), at(648, 705),
                  num(330 + ox)))
    blob(s, hill1, "#FFB3D4", flat=True)
    blob(s, hill2, "#9DEBC2", flat=True)


edge_pieces("main", main_ext_top, main_ext_bottom, main_ext_side)


def kitchen_tiles(s, w, y_from, y_to, ox, oy):
    # The wall's checks as the backdrop lays them (72 x 56 each, every other one pink), in a
    # piece where the backdrop's origin lies at (ox, oy), so they carry its rows and columns on.
    for j in range(-20, 20):
        y = j * 56 + 3 + oy
        if y + 50 < y_from or y > y_to:
            continue
        for i in range(-12, 12):
            x = i * 72 + 3 + ox
            if x + 66 < 0 or x > w:
                continue
            if (i + j) % 2 == 0:
                top = max(y, y_from)
                bottom = min(y + 50, y_to)
                if bottom > top:
                    s.rect(x, top, 66, bottom - top, 12 if bottom - top >= 24 else 0,
                           fill="#FFE3EC")


def kitchen_ext_top(s, w, h):
    s.rect(0, 0, w, h, fill="#FFF1D8")
    kitchen_tiles(s, w, 0, h, *ABOVE)


def kitchen_ext_bottom(s, w, h):
    s.rect(0, 0, w, h, fill="#FFC6D9")


def kitchen_ext_side(s, w, h, side):
    s.rect(0, 0, w, h, fill="#FFF1D8")
    kitchen_tiles(s, w, 0, 620, beside(side), 0)
    s.rect(-10, 640, w + 20, 380, 0, fill="#FFC6D9")
    counter_top(s, -40, w + 80)


edge_pieces("kitchen", kitchen_ext_top, kitchen_ext_bottom, kitchen_ext_side)


def mould_stripes(s, w, h, ox):
    for i in range(-20, 20, 2):
        x = i * 62 + ox
        if x + 62 > 0 and x < w:
            s.rect(x, 0, 62, h, fill="#FFFFFF", opacity=0.18)


def mould_ext_top(s, w, h):
    s.rect(0, 0, w, h, fill=s.lin([(0, "#D8C6FF"), (1, "#E4D6FF")]))
    mould_stripes(s, w, h, ABOVE[0])


def mould_ext_bottom(s, w, h):
    s.rect(0, 0, w, h, fill="#CFC1F0")


def mould_ext_side(s, w, h, side):
    s.rect(0, 0, w, h, fill=s.lin([(0, "#E4D6FF"), (1, "#FFE0F0")]))
    ox = beside(side)
    mould_stripes(s, w, h, ox)
    mould_gears(s, ox)
    mould_rails(s, -40, w + 80)
    s.rect(-10, 820, w + 20, 190, 0, fill="#CFC1F0")
    for i in range(-12, 22):
        x = i * 60 - 10 + ox
        if x + 40 > 0 and x < w:
            s.rect(x, 860, 40, 14, 7, fill="#FFFFFF", opacity=0.35)
    rail(s, -40, 810, w + 80, 26, "#9E8FD0")


edge_pieces("mould", mould_ext_top, mould_ext_bottom, mould_ext_side)


def decor_dots(s, w, y_from, y_to, ox, oy):
    for j in range(-20, 20):
        y = j * 76 + 20 + oy
        if y < y_from - 14 or y > y_to + 14:
            continue
        for i in range(-12, 12):
            x = i * 86 + (43 if j % 2 else 0) + ox
            if -14 < x < w + 14:
                s.circle(x, y, 14, fill="#FFFFFF", opacity=0.7)


def decor_ext_top(s, w, h):
    s.rect(0, 0, w, h, fill="#FFE3EF")
    decor_dots(s, w, 0, h, *ABOVE)


def decor_ext_bottom(s, w, h):
    s.rect(0, 0, w, h, fill="#A8ECD0")


def decor_ext_side(s, w, h, side):
    s.rect(0, 0, w, h, fill=s.lin([(0, "#FFE3EF"), (1, "#FFF4E0")]))
    ox = beside(side)
    decor_dots(s, w, 0, 740, ox, 0)
    s.rect(-10, 760, w + 20, 260, 0, fill="#A8ECD0")
    scallop = "M-10 760 " + " ".join(
        "Q%s 800 %s 760" % (num(i * 48 + 14 + ox), num(i * 48 + 38 + ox))
        for i in range(-14, 26) if -60 < i * 48 + ox < w + 60) + " L572 740 L-10 740 Z"
    s.path(scallop, fill="#A8ECD0")


edge_pieces("decor", decor_ext_top, decor_ext_bottom, decor_ext_side)


def abc_icon(s, cx, cy, r):
    for i, (ch, col) in enumerate(zip("ABC", [P["strawberry"], P["lemon"], P["blueberry"]])):
        size = r * 0.95
        x = cx - r * 1.05 + i * r * 0.62
        y = cy - size / 2 + (i - 1) * r * 0.06
        s.begin("translate(%s %s) scale(%s)" % (num(x), num(y), "%.4f" % (size / 100)))
        saved = s.ow
        s.ow = saved * 100 / size * 0.6
        candy_stroke(s, LETTERS[ch], col, 22)
        s.ow = saved
        s.end()


def smiley(s, cx, cy, r):
    ball(s, cx, cy, r, P["lemon"], shine=False)
    for side in (-1, 1):
        s.ellipse(cx + side * r * 0.33, cy - r * 0.2, r * 0.11, r * 0.17, fill=STYLE["ink"])
    s.path("M%s %s Q%s %s %s %s" % (num(cx - r * 0.45), num(cy + r * 0.18), num(cx),
                                    num(cy + r * 0.72), num(cx + r * 0.45), num(cy + r * 0.18)),
           fill="none", stroke=STYLE["ink"], stroke_width=r * 0.13)
    for side in (-1, 1):
        s.circle(cx + side * r * 0.62, cy + r * 0.22, r * 0.13, fill=P["pink"], opacity=0.6)


def palette_icon(s, cx, cy, r):
    d = smooth_d([(cx - r, cy), (cx - r * 0.6, cy - r * 0.75), (cx + r * 0.3, cy - r * 0.85),
                  (cx + r, cy - r * 0.2), (cx + r * 0.7, cy + r * 0.5), (cx + r * 0.1,
                                                                         cy + r * 0.3),
                  (cx - r * 0.1, cy + r * 0.8), (cx - r * 0.75, cy + r * 0.65)])
    blob(s, d, P["cream"])
    for (dx, dy), col in zip([(-0.55, -0.1), (-0.2, -0.5), (0.3, -0.5), (0.6, -0.05),
                              (-0.45, 0.38)], [P["strawberry"], P["lemon"], P["lime"],
                                               P["blueberry"], P["grape"]]):
        s.circle(cx + dx * r, cy + dy * r, r * 0.18, fill=col, stroke=dark(col),
                 stroke_width=s.ow * 0.5)


add("decor", "abc", 100, 100, panel_button(P["pink"], abc_icon))
add("decor", "funny", 100, 100, panel_button(P["orange"], smiley))
add("decor", "colors", 100, 100, panel_button(P["blueberry"], palette_icon))


# Each grid's panel at its own size: six tiles a row, 0.86 apart (0.84 down), with a border of
# 0.14 round them; fun shapes in two rows, colours in two rows of four, letters in four rows and
# Y and Z on a tab below, which leaves Next's corner free.
@sprite("decor", "grid_letters", 536, 358)
@sprite("decor", "grid_tab", 192, 104)
@sprite("decor", "grid_fun", 536, 190)
@sprite("decor", "grid_colours", 364, 190)
def decor_grid(s, w, h):
    o = s.ow
    s.rect(o / 2 + 1, o / 2 + 1, w - o - 2, h - o - 2, 44, fill=dark(P["sky"], 0.12),
           stroke=dark(P["sky"]), stroke_width=o)
    s.rect(o * 2.2, o * 1.8, w - o * 4.4, h - o * 4.8, 36,
           fill=s.lin([(0, "#FFFFFF"), (1, "#EAF8FF")]))


for i, ch in enumerate("ABCDEFGHIJKLMNOPQRSTUVWXYZ"):
    add("decor", "a_%d" % (i + 1), 80, 80, letter(ch, CANDY_COLOURS[i % 8]))


def fun_eyes(s, w, h):
    o = s.ow
    for cx in (22, 58):
        s.ellipse(cx, 40, 18, 24, fill="#FFFFFF", stroke=dark("#C8CDE0"), stroke_width=o)
        s.circle(cx + 3, 46, 10, fill=STYLE["ink"])
        s.circle(cx + 7, 41, 3.5, fill="#FFFFFF")


def fun_smile(s, w, h):
    o = s.ow
    d = "M12 30 Q40 78 68 30"
    s.path(d, fill="none", stroke=dark(P["strawberry"]), stroke_width=14 + 2 * o)
    s.path(d, fill="none", stroke=P["strawberry"], stroke_width=14)
    s.path("M26 48 Q40 62 54 48", fill="none", stroke="#FFFFFF", stroke_width=3, opacity=0.6)
    for x in (8, 72):
        s.circle(x, 28, 5, fill=P["pink"], opacity=0.7)


def fun_heart(s, w, h):
    pts = heart_pts(w / 2, h / 2, w - s.ow - 4)
    blob(s, pts_d(pts), P["strawberry"])
    gloss(s, 24, 26, 8, 4)


def fun_star(s, w, h):
    star_icon(s, w / 2, h / 2 + 1, w / 2 - s.ow)


def fun_sprinkles(s, w, h):
    rnd = random.Random(21)
    for _ in range(16):
        px, py = 10 + rnd.random() * 60, 10 + rnd.random() * 60
        col = rnd.choice(CANDY_COLOURS)
        a = rnd.random() * 180
        s.rect(px - 9, py - 3.5, 18, 7, 3.5, fill=col, stroke=dark(col), stroke_width=1.6,
               transform="rotate(%d %s %s)" % (a, num(px), num(py)))


def fun_flower(s, w, h):
    cx, cy = w / 2, h / 2
    for i in range(5):
        a = 2 * math.pi * i / 5 - math.pi / 2
        ball(s, cx + math.cos(a) * 21, cy + math.sin(a) * 21, 15, P["pink"], shine=False)
    ball(s, cx, cy, 13, P["lemon"])


def fun_bow(s, w, h):
    col = P["pink"]
    for side in (-1, 1):
        d = "M40 40 Q%s 8 %s 18 Q%s 40 %s 62 Q%s 72 40 40 Z" % (
            num(40 + side * 22), num(40 + side * 36), num(40 + side * 40), num(40 + side * 36),
            num(40 + side * 22))
        blob(s, d, col)
    ball(s, 40, 40, 10, dark(col, 0.15), shine=False)
    gloss(s, 22, 28, 6, 3)


def fun_moustache(s, w, h):
    col = P["choco"]
    d = ("M40 34 Q52 24 62 34 Q70 42 78 34 Q76 54 58 52 Q46 50 40 44 Q34 50 22 52 "
         "Q4 54 2 34 Q10 42 18 34 Q28 24 40 34 Z")
    blob(s, d, col)
    gloss(s, 22, 38, 6, 2.5, strength=0.5)


def fun_crown(s, w, h):
    col = P["gold"]
    d = pts_d(rounded_poly([(8, 64), (6, 22), (24, 40), (40, 12), (56, 40), (74, 22),
                            (72, 64)], 4))
    blob(s, d, col)
    for x, c in [(24, P["strawberry"]), (40, P["blueberry"]), (56, P["lime"])]:
        s.circle(x, 54, 5, fill=c, stroke=dark(c), stroke_width=1.5)
    s.rect(8, 62, 64, 8, 4, fill=dark(col, 0.15), stroke=dark(col), stroke_width=s.ow * 0.8)


def fun_rainbow(s, w, h):
    o = s.ow
    for i, col in enumerate([P["strawberry"], P["orange"], P["lemon"], P["lime"],
                             P["blueberry"]]):
        r = 34 - i * 6.5
        s.path("M%s 60 A%s %s 0 0 1 %s 60" % (num(40 - r), num(r), num(r), num(40 + r)),
               fill="none", stroke=col, stroke_width=7, stroke_linecap="butt")
    s.path("M6 60 A34 34 0 0 1 74 60", fill="none", stroke=dark(P["strawberry"]),
           stroke_width=o * 0.6)
    cloud(s, 12, 64, 7)
    cloud(s, 68, 64, 7)


def fun_cat_ears(s, w, h):
    col = P["grape"]
    for side in (-1, 1):
        cx = 40 + side * 22
        pts = [(cx - 16, 66), (cx + side * 6, 10), (cx + 16, 66)]
        blob(s, pts_d(rounded_poly(pts, 6)), col)
        inner = [(cx - 8, 60), (cx + side * 4, 26), (cx + 8, 60)]
        s.path(pts_d(rounded_poly(inner, 3)), fill=P["pink"])


def fun_cherries(s, w, h):
    s.path("M24 54 Q30 26 48 10 M56 54 Q52 30 48 10", fill="none", stroke=dark(P["green"]),
           stroke_width=4)
    leaf(s, 48, 12, 20, -20)
    ball(s, 24, 56, 15, P["strawberry"])
    ball(s, 56, 58, 15, P["strawberry"])


FUN = [fun_eyes, fun_smile, fun_heart, fun_star, fun_sprinkles, fun_flower, fun_bow,
       fun_moustache, fun_crown, fun_rainbow, fun_cat_ears, fun_cherries]

for i, fn in enumerate(FUN):
    add("decor", "f%d" % (i + 1), 80, 80, fn)


def icing(n):
    col = CANDY_COLOURS[n - 1]

    def draw(s, w, h):
        rnd = random.Random(70 + n)
        pts = polar_pts(lambda a: 44 + 5 * math.sin(7 * a + n), w / 2, h / 2, 14)
        blob(s, smooth_d(pts), col)
        gloss(s, 34, 32, 10, 5)
        for _ in range(9):
            px, py = 26 + rnd.random() * 48, 30 + rnd.random() * 44
            a = rnd.random() * 180
            c = "#FFFFFF" if rnd.random() < 0.5 else light(col, 0.6)
            s.rect(px - 7, py - 2.5, 14, 5, 2.5, fill=c,
                   transform="rotate(%d %s %s)" % (a, num(px), num(py)))
    return draw


for n in range(1, 9):
    add("decor", "cg%d" % n, 100, 100, icing(n))


def grid_tile(fn, sw, sh, col):
    def draw(s, w, h):
        x, y, ww, hh = tile(s, w, h, col)
        embed(s, fn, sw, sh, x, y, ww, hh)
    return draw


# The grids' tiles: 0.78 across, 50 CSS px on a small phone.
TILE = 78
for i, ch in enumerate("ABCDEFGHIJKLMNOPQRSTUVWXYZ"):
    add("decor", "ba_%d" % (i + 1), TILE, TILE, grid_tile(letter(ch, CANDY_COLOURS[i % 8]), 80,
                                                         80, P["pink"]))
for i, fn in enumerate(FUN):
    add("decor", "bf%d" % (i + 1), TILE, TILE, grid_tile(fn, 80, 80, P["orange"]))
for n in range(1, 9):
    add("decor", "bcg%d" % n, TILE, TILE, grid_tile(icing(n), 100, 100, P["sky"]))


@sprite("decor", "bite", 90, 90)
def decor_bite(s, w, h):
    # a mask: one opaque colour, no outline, so the bitten edge is the scallop itself
    pts = polar_pts(lambda a: 45 * (0.86 + 0.14 * abs(math.sin(4.5 * a))), w / 2, h / 2, 180)
    s.path(pts_d(pts), fill="#FFF3E6")


# ---- ui ----

# Wider than a child's fingertip (54 CSS px on a small phone). Where the kitchen and the decoration
# put it near the right side, they draw it, and put its box, left of its origin, so it stays clear
# of the side at the top of its pulse.
@sprite("ui", "next", 84, 84)
def ui_next(s, w, h):
    cx, cy, r = round_button(s, w, h, P["green"])
    pts = [(cx - r * 0.5, cy - r * 0.14), (cx, cy - r * 0.14), (cx, cy - r * 0.5),
           (cx + r * 0.58, cy), (cx, cy + r * 0.5), (cx, cy + r * 0.14),
           (cx - r * 0.5, cy + r * 0.14)]
    s.path(pts_d(rounded_poly(pts, r * 0.07)), fill="#FFFFFF", stroke=dark(P["green"]),
           stroke_width=s.ow * 0.7)


@sprite("ui", "home", 100, 100)
def ui_home(s, w, h):
    cx, cy, r = round_button(s, w, h, P["pink"])
    pts = [(cx - r * 0.55, cy + r * 0.5), (cx - r * 0.55, cy - r * 0.05), (cx, cy - r * 0.55),
           (cx + r * 0.55, cy - r * 0.05), (cx + r * 0.55, cy + r * 0.5)]
    s.path(pts_d(rounded_poly(pts, r * 0.1)), fill="#FFFFFF", stroke=dark(P["pink"]),
           stroke_width=s.ow * 0.7)
    s.rect(cx - r * 0.14, cy + r * 0.12, r * 0.28, r * 0.38, r * 0.08, fill=P["wood"])


@sprite("ui", "hand", 160, 160)
def ui_hand(s, w, h):
    # The helping hand. Its fingertip is the sprite's centre, so the game puts the centre on
    # the point to tap; the palm lies below and to the right. A soft white glove with the
    # game's ink outline reads on every backdrop.
    o = s.ow * 1.1
    ink = STYLE["ink"]
    glove = "#FFFFFF"
    # a glow around the fingertip, the place that matters
    s.circle(80, 80, 26, fill=s.rad([(0, P["gold"], 0.55), (1, P["gold"], 0)]))
    s.begin("rotate(-18 80 80)")
    # the palm with three curled fingers, then the thumb, then the pointing finger on top
    s.rect(82, 112, 58, 44, 20, fill=glove, stroke=ink, stroke_width=o)
    for i in range(3):
        s.rect(104 + i * 12, 104, 14, 20, 7, fill=glove, stroke=ink, stroke_width=o * 0.8)
    s.rect(66, 118, 34, 18, 9, fill=glove, stroke=ink, stroke_width=o * 0.9,
           transform="rotate(-30 83 127)")
    s.rect(70, 70, 22, 66, 11, fill=glove, stroke=ink, stroke_width=o)
    s.ellipse(78, 80, 4, 7, fill=P["pink"], opacity=0.35)
    s.path("M 90 140 L 136 140", stroke=shade(P["lilac"]), stroke_width=o * 0.8, fill="none")
    s.end()


@sprite("ui", "sparkle", 30, 30)
def ui_sparkle(s, w, h):
    pts = star_pts(15, 15, 14, 4.5, 4, -90)
    s.path(pts_d(rounded_poly(pts, 1.5)), fill=s.rad([(0, "#FFFFFF"), (0.5, "#FFF3A0"),
                                                      (1, P["gold"])]),
           stroke=dark(P["gold"], 0.3), stroke_width=1.2)


@sprite("ui", "burst", 25, 25)
def ui_burst(s, w, h):
    # white so the game can tint every piece of confetti its own colour
    s.rect(3, 7, 19, 11, 3, fill="#FFFFFF", stroke="#E4E4EC", stroke_width=1.2,
           transform="rotate(-25 12.5 12.5)")


@sprite("ui", "dot", 20, 20)
def ui_dot(s, w, h):
    s.circle(10, 10, 10, fill=s.rad([(0, "#FFFFFF"), (0.45, "#FFFFFF", 0.9),
                                     (1, "#FFFFFF", 0)]))


@sprite("ui", "loading_bg", 720, 1280)
def ui_loading_bg(s, w, h):
    backdrop_sweets(s, w, h, 31, "#C9B6FF", "#FFC9E4")
    lollipop(s, 110, h - 230, 70, P["strawberry"], 2.6)
    lollipop(s, w - 110, h - 270, 80, P["lemon"], 3.0)
    wrapped_sweet(s, 150, 180, 40, P["mint"], -15)
    wrapped_sweet(s, w - 140, 150, 36, P["orange"], 20)
    cloud(s, 360, 1160, 70, 0.9)


@sprite("ui", "bar_frame", 560, 70)
def ui_bar_frame(s, w, h):
    o = s.ow
    col = P["pink"]
    s.rect(o / 2 + 1, o / 2 + 1, w - o - 2, h - o - 2, (h - o) / 2, fill=body_fill(s, col),
           stroke=dark(col), stroke_width=o)
    s.rect(10, 10, w - 20, h - 20, (h - 20) / 2, fill="#7A3E72")
    s.rect(16, 12, w - 32, 8, 4, fill="#FFFFFF", opacity=0.15)


@sprite("ui", "bar_fill", 540, 50)
def ui_bar_fill(s, w, h):
    s.rect(0, 0, w, h, h / 2, fill=s.lin([(0, "#FFFFFF"), (0.6, "#F6F6F6"), (1, "#DCDCE4")]))
    s.rect(14, 7, w - 28, 10, 5, fill="#FFFFFF", opacity=0.9)


@sprite("ui", "rewarded", 180, 180)
def ui_rewarded(s, w, h):
    o = s.ow
    col = P["pink"]
    ribbon = P["gold"]
    s.rect(18, 66, 144, 104, 18, fill=body_fill(s, col), stroke=dark(col), stroke_width=o)
    s.rect(10, 48, 160, 36, 14, fill=body_fill(s, light(col, 0.2)), stroke=dark(col),
           stroke_width=o)
    s.rect(78, 48, 24, 122, 4, fill=ribbon, stroke=dark(ribbon), stroke_width=o * 0.7)
    for side in (-1, 1):
        d = "M90 48 Q%s 4 %s 20 Q%s 40 90 48 Z" % (num(90 + side * 30), num(90 + side * 50),
                                                    num(90 + side * 46))
        blob(s, d, ribbon)
    cx, cy, r = 128, 128, 40
    s.circle(cx, cy, r, fill=body_fill(s, P["green"]), stroke=dark(P["green"]),
             stroke_width=o)
    play_icon(s, cx + 4, cy, r * 0.9)
    gloss(s, 40, 90, 12, 5)


@sprite("ui", "parents", 100, 100)
def ui_parents(s, w, h):
    # Quiet on purpose: a pale steel button with a small padlock, nothing a child is drawn to.
    col = P["steel"]
    cx, cy, r = round_button(s, w, h, col)
    ink = dark(col, 0.45)
    s.path("M %.1f %.1f V %.1f A %.1f %.1f 0 0 1 %.1f %.1f V %.1f" % (
        cx - r * 0.28, cy - r * 0.05, cy - r * 0.3, r * 0.28, r * 0.28, cx + r * 0.28,
        cy - r * 0.3, cy - r * 0.05), fill="none", stroke=ink, stroke_width=s.ow * 0.9)
    s.rect(cx - r * 0.45, cy - r * 0.08, r * 0.9, r * 0.62, r * 0.12, fill=ink)


@sprite("ui", "dim", 100, 100)
def ui_dim(s, w, h):
    # Laid under a dialog over the whole screen, so the page behind it steps back.
    s.rect(0, 0, w, h, fill="#1E1030", opacity=0.62)


def jar(s, w, h, sweets):
    # See-through glass: what the jar holds is drawn behind it and shows through.
    o = s.ow
    glass = P["sky"]
    s.rect(w * 0.12, h * 0.22, w * 0.76, h * 0.72, w * 0.22, fill=light(glass, 0.55),
           opacity=0.3 if sweets else 0.75)
    s.rect(w * 0.12, h * 0.22, w * 0.76, h * 0.72, w * 0.22, fill="none", stroke=dark(glass),
           stroke_width=o)
    s.rect(w * 0.2, h * 0.08, w * 0.6, h * 0.16, w * 0.06, fill=body_fill(s, P["pink"]),
           stroke=dark(P["pink"]), stroke_width=o)
    gloss(s, w * 0.28, h * 0.42, w * 0.06, h * 0.14)


@sprite("ui", "jar", 120, 140)
def ui_jar(s, w, h):
    # The candy jar once candies are kept: the main page draws the newest of them behind this
    # glass, which lets them show through.
    jar(s, w, h, True)


@sprite("ui", "jar_empty", 120, 140)
def ui_jar_empty(s, w, h):
    # The same jar before the first candy is made.
    jar(s, w, h, False)


# The shelf's close mark: a plain white cross on a round pink button.
@sprite("ui", "close", 96, 96)
def ui_close(s, w, h):
    cx, cy, r = round_button(s, w, h, P["strawberry"])
    k = r * 0.42
    for a, b in (((cx - k, cy - k), (cx + k, cy + k)), ((cx + k, cy - k), (cx - k, cy + k))):
        s.path("M%s %s L%s %s" % (num(a[0]), num(a[1]), num(b[0]), num(b[1])), fill="none",
               stroke="#FFFFFF", stroke_width=r * 0.3)


# The shelf's page dots: the other pages', and the page shown.
@sprite("ui", "page_dot", 32, 32)
def ui_page_dot(s, w, h):
    s.circle(w / 2, h / 2, w / 2 - 2.5, fill=light(P["pink"], 0.55), stroke=dark(P["pink"]),
             stroke_width=3)


@sprite("ui", "page_dot_on", 44, 44)
def ui_page_dot_on(s, w, h):
    s.circle(w / 2, h / 2, w / 2 - 3, fill=P["strawberry"], stroke=dark(P["strawberry"]),
             stroke_width=4)
    s.circle(w / 2 - 5, h / 2 - 5, 5, fill="#FFFFFF", opacity=0.7)


@sprite("ui", "turn_arrow", 240, 180)
def ui_turn_arrow(s, w, h):
    # The window's picture for a phone held sideways, as the page draws it: a golden arrow
    # curving up on the left...
    s.path("M60 150 A70 70 0 0 1 60 30", fill="none", stroke="#FFC93C", stroke_width=8)
    s.path("M46 40 L60 26 L72 44", fill="none", stroke="#FFC93C", stroke_width=8)


@sprite("ui", "turn_phone", 240, 180)
def ui_turn_phone(s, w, h):
    # ...and the phone, upright, with a lollipop on its screen; the window turns it about the
    # picture's middle from lying to standing.
    s.rect(92, 32, 56, 116, 12, fill=P["pink"], stroke="#FFFFFF", stroke_width=6)
    s.rect(102, 46, 36, 82, 4, fill="#FFF5E3")
    s.circle(120, 138, 4, fill="#FFFFFF")
    s.circle(120, 87, 10, fill="#FF4F6E")
    s.rect(118, 96, 4, 24, 2, fill="#E3A15F")


# [SECTION] the candy shapes as the game eats them

# The eating counts what is left of the candy on a grid of this many cells a side over its
# sprite: a cell whose middle the candy's picture covers (inside its outline, or on the outline's
# stroke) is candy.
SHAPE_GRID = 26


def _on_candy(pts, half_stroke, x, y):
    inside = False
    for (x1, y1), (x2, y2) in zip(pts, pts[1:] + pts[:1]):
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            inside = not inside
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy or 1)))
        if math.hypot(x - x1 - t * dx, y - y1 - t * dy) <= half_stroke:
            return True
    return inside


def shape_cells(n):
    pts = shape_pts(n)
    half_stroke = Svg(SHAPE_SIZE, SHAPE_SIZE).ow / 2
    k = SHAPE_SIZE / SHAPE_GRID
    return ["".join("#" if _on_candy(pts, half_stroke, (col + 0.5) * k, (row + 0.5) * k) else "."
                    for col in range(SHAPE_GRID)) for row in range(SHAPE_GRID)]


def write_shapes(path):
    shapes = {
        "about": "Written by tools/art/make_art.py with the art: each candy shape (1 to 8) on a "
                 "grid over its sprite, rows from the top, '#' where the candy is. The decoration "
                 "stage counts the bites on it, so the candy can be eaten to the last crumb.",
        "size": SHAPE_SIZE,
        "grid": SHAPE_GRID,
        "shapes": {str(n): shape_cells(n) for n in range(1, 9)},
    }
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(shapes, f, indent=1)
        f.write("\n")


# [SECTION] writing

def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    out = os.path.join(root, "assets", "art")
    shapes = os.path.join(root, "assets", "shapes", "candies.json")
    own_art = len(sys.argv) < 2
    if not own_art:
        out = sys.argv[1]
    if len(sys.argv) > 2:
        shapes = sys.argv[2]
    seen = set()
    for collection, name, w, h, fn in SPRITES:
        key = (collection, name)
        assert key not in seen, "sprite drawn twice: %s/%s" % key
        seen.add(key)
        s = Svg(w, h)
        fn(s, w, h)
        folder = os.path.join(out, collection)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(s.text())
    print("wrote %d sprites to %s" % (len(SPRITES), out))
    if len(sys.argv) == 2:
        return  # art elsewhere, shapes not asked for
    write_shapes(shapes)
    print("wrote the candy shapes to %s" % shapes)
    if own_art:
        references = os.path.join(root, "tools", "art", "make_references.mjs")
        if subprocess.call(["node", references]) != 0:
            sys.exit("the references are not remade: run node %s" % references)


if __name__ == "__main__":
    main()
