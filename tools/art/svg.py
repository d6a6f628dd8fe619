"""Tiny SVG writer for the art generator: hex colours only, user-space gradients, no text,
no filters, clip paths, masks, patterns, <use> or <image> (the game draws pictures with nanosvg)."""
import math


def f(v):
    """A number as short text: at most one decimal, no trailing zeros."""
    r = round(float(v), 1)
    if r == int(r):
        return str(int(r))
    return ("%.1f" % r)


def pts(points):
    return " ".join("%s,%s" % (f(x), f(y)) for x, y in points)


def _style(fill=None, stroke=None, sw=None, op=None, fo=None, so=None, cap=None, join=None, extra=""):
    a = []
    a.append('fill="%s"' % (fill if fill else "none"))
    if stroke:
        a.append('stroke="%s"' % stroke)
        if sw is not None:
            a.append('stroke-width="%s"' % f(sw))
        if cap:
            a.append('stroke-linecap="%s"' % cap)
        if join:
            a.append('stroke-linejoin="%s"' % join)
        if so is not None:
            a.append('stroke-opacity="%s"' % f2(so))
    if op is not None:
        a.append('opacity="%s"' % f2(op))
    if fo is not None:
        a.append('fill-opacity="%s"' % f2(fo))
    if extra:
        a.append(extra)
    return " ".join(a)


def f2(v):
    r = round(float(v), 2)
    s = ("%.2f" % r).rstrip("0").rstrip(".")
    return s or "0"


def rect(x, y, w, h, fill=None, rx=0, **k):
    r = ' rx="%s"' % f(rx) if rx else ""
    return '<rect x="%s" y="%s" width="%s" height="%s"%s %s/>' % (f(x), f(y), f(w), f(h), r, _style(fill, **k))


def circle(cx, cy, r, fill=None, **k):
    return '<circle cx="%s" cy="%s" r="%s" %s/>' % (f(cx), f(cy), f(r), _style(fill, **k))


def ellipse(cx, cy, rx, ry, fill=None, **k):
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" %s/>' % (f(cx), f(cy), f(rx), f(ry), _style(fill, **k))


def poly(points, fill=None, **k):
    return '<polygon points="%s" %s/>' % (pts(points), _style(fill, **k))


def pline(points, stroke, sw, cap="round", join="round", **k):
    return '<polyline points="%s" %s/>' % (pts(points), _style(None, stroke=stroke, sw=sw, cap=cap, join=join, **k))


def line(x1, y1, x2, y2, stroke, sw, cap="round", **k):
    return '<line x1="%s" y1="%s" x2="%s" y2="%s" %s/>' % (f(x1), f(y1), f(x2), f(y2),
                                                          _style(None, stroke=stroke, sw=sw, cap=cap, **k))


def path(dstr, fill=None, **k):
    return '<path d="%s" %s/>' % (dstr, _style(fill, **k))


def g(parts, tx=0, ty=0, s=1, rot=0, sx=None, sy=None):
    """A group with translate, rotate (degrees) and scale; sx/sy give separate scales (a negative
    sx mirrors)."""
    if isinstance(parts, (list, tuple)):
        parts = "".join(parts)
    t = []
    if tx or ty:
        t.append("translate(%s %s)" % (f(tx), f(ty)))
    if rot:
        t.append("rotate(%s)" % f(rot))
    if sx is not None or sy is not None:
        t.append("scale(%s %s)" % (f2(sx if sx is not None else s), f2(sy if sy is not None else s)))
    elif s != 1:
        t.append("scale(%s)" % f2(s))
    if not t:
        return parts
    return '<g transform="%s">%s</g>' % (" ".join(t), parts)


def smooth(points, closed=True):
    """A path through the points with quadratic midpoint smoothing (a soft blob)."""
    n = len(points)
    if n < 3:
        return "M" + " L".join("%s %s" % (f(x), f(y)) for x, y in points)
    mids = [((points[i][0] + points[(i + 1) % n][0]) / 2, (points[i][1] + points[(i + 1) % n][1]) / 2)
            for i in range(n)]
    if closed:
        d = "M%s %s" % (f(mids[-1][0]), f(mids[-1][1]))
        for i in range(n):
            d += " Q%s %s %s %s" % (f(points[i][0]), f(points[i][1]), f(mids[i][0]), f(mids[i][1]))
        return d + "Z"
    d = "M%s %s" % (f(points[0][0]), f(points[0][1]))
    for i in range(1, n - 1):
        d += " Q%s %s %s %s" % (f(points[i][0]), f(points[i][1]), f(mids[i][0]), f(mids[i][1]))
    d += " L%s %s" % (f(points[-1][0]), f(points[-1][1]))
    return d


def star(cx, cy, r1, r2, n, rot=0, jitter=None):
    """Points of a star/burst; jitter is a list of factors applied to the outer radius in turn."""
    out = []
    for i in range(2 * n):
        a = math.radians(rot) + math.pi * i / n
        r = r1 if i % 2 == 0 else r2
        if jitter and i % 2 == 0:
            r *= jitter[(i // 2) % len(jitter)]
        out.append((cx + r * math.sin(a), cy - r * math.cos(a)))
    return out


def arc(cx, cy, r, a0, a1):
    """Path data of a circular arc from angle a0 to a1 (degrees, 0 = up, clockwise)."""
    x0, y0 = cx + r * math.sin(math.radians(a0)), cy - r * math.cos(math.radians(a0))
    x1, y1 = cx + r * math.sin(math.radians(a1)), cy - r * math.cos(math.radians(a1))
    large = 1 if (a1 - a0) % 360 > 180 else 0
    return "M%s %s A%s %s 0 %d 1 %s %s" % (f(x0), f(y0), f(r), f(r), large, f(x1), f(y1))


class Doc:
    """One picture: gradients in defs, shapes in drawing order."""

    def __init__(self, w, h):
        self.w, self.h = int(w), int(h)
        self.defs = []
        self.body = []
        self._n = 0

    def _id(self):
        self._n += 1
        return "g%d" % self._n

    def lin(self, x1, y1, x2, y2, stops):
        """A linear gradient in user space; stops are (offset, colour) or (offset, colour, opacity)."""
        i = self._id()
        self.defs.append('<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="%s" y1="%s" x2="%s" y2="%s">%s'
                         '</linearGradient>' % (i, f(x1), f(y1), f(x2), f(y2), _stops(stops)))
        return "url(#%s)" % i

    def rad(self, cx, cy, r, stops):
        i = self._id()
        self.defs.append('<radialGradient id="%s" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s">%s'
                         '</radialGradient>' % (i, f(cx), f(cy), f(r), _stops(stops)))
        return "url(#%s)" % i

    def add(self, *parts):
        for p in parts:
            if isinstance(p, (list, tuple)):
                self.add(*p)
            elif p:
                self.body.append(p)
        return self

    def svg(self):
        head = '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (
            self.w, self.h, self.w, self.h)
        defs = "<defs>%s</defs>" % "".join(self.defs) if self.defs else ""
        return head + defs + "\n".join(self.body) + "</svg>\n"


def _stops(stops):
    out = []
    for s in stops:
        if len(s) == 2:
            out.append('<stop offset="%s" stop-color="%s"/>' % (f2(s[0]), s[1]))
        else:
            out.append('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (f2(s[0]), s[1], f2(s[2])))
    return "".join(out)
