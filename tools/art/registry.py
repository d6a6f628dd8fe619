"""Maps picture paths (relative to assets/pictures, without .svg) to the functions that draw them."""
import fnmatch
import hashlib
import random

_EXACT = {}
_PATTERNS = []


def pic(*keys):
    """Decorator: register a composer for one or more picture keys (fnmatch patterns allowed)."""
    def deco(fn):
        for k in keys:
            if any(ch in k for ch in "*?["):
                _PATTERNS.append((k, fn))
            else:
                _EXACT[k] = fn
        return fn
    return deco


def find(key):
    if key in _EXACT:
        return _EXACT[key]
    for pat, fn in _PATTERNS:
        if fnmatch.fnmatch(key, pat):
            return fn
    return None


class Ctx:
    """What a composer knows about its picture: key, size, the objects that show it, a seeded RNG."""

    def __init__(self, key, info):
        self.key = key
        self.w, self.h = info["w"], info["h"]
        self.uses = info["uses"]
        seed = int(hashlib.md5(key.encode()).hexdigest()[:8], 16)
        self.rng = random.Random(seed)
        self.seed = seed % 1000
        self.scene = self.uses[0]["scene"] if self.uses else ""
        self.name = self.uses[0]["name"] if self.uses else ""
        self.caption = next((u["caption"] for u in self.uses if u["caption"]), "")
        self.button = any(u["button"] for u in self.uses)
        col = next((u.get("caption_color") for u in self.uses if u.get("caption_color")), "")
        self.dark_caption = _luma(col) < 0.45 if col else False


def _luma(col):
    try:
        r, g_, b = (int(col[i:i + 2], 16) / 255 for i in (1, 3, 5))
    except (ValueError, IndexError):
        return 1.0
    return 0.3 * r + 0.59 * g_ + 0.11 * b
