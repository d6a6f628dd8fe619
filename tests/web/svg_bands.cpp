// The browser build draws each SVG picture from one nanosvg parse, a band of rows at a time
// (src/platform/sdl/svg.cpp with ONEMORE_NANOSVG). Built natively against the headers that the
// browser's libraries install (tests/web/run.sh), the same code must draw what SDL_image draws:
// in one band, the picture SDL_image draws in one piece, every pixel within a level of what it
// shows (fully transparent ones may differ: nanosvg gives them the colour of a visible
// neighbour); in the game's bands, each band what SDL_image draws from that band's top row, but
// for a few pixels that differ by the rounding of the view box moved there. (Not the rows of the
// one piece: see fromRow().) Files that cannot be read must fail with a message naming them.
// Usage: svg_bands W H ROWS FILE... (bands of about ROWS rows at W x H)
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/svg.hpp"

namespace {

std::mutex said;

void say(const std::string& line) {
  std::lock_guard<std::mutex> l(said);
  std::fprintf(stderr, "%s\n", line.c_str());
}

SDL_Surface* onePiece(const std::string& file, int w, int h) {
  SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
  if (!rw) return nullptr;
  SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
  SDL_RWclose(rw);
  if (!s) return nullptr;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return argb;
}

// The picture from bands, in the layout the game asks for (ARGB8888) or as nanosvg gives it.
SDL_Surface* banded(const std::string& file, int w, int h, int rows, bool argb) {
  auto r = sdlfront::SvgRaster::open(file, w, h, std::max(1, h / rows),
                                     argb ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGBA32);
  if (!r) return nullptr;
  for (int b = 0; b < r->count(); ++b)
    r->draw(b);
  SDL_Surface* s = r->finish();
  if (!s || argb) return s;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return c;
}

Uint32 pixel(const SDL_Surface* s, int x, int y) {
  return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                         std::ptrdiff_t(y) * s->pitch)[x];
}

// How many pixels in rows [ya, ya + n) of `a` and [yb, yb + n) of `b` differ by more than `by`
// levels in what they show; `first` says where the first one is.
long differing(const SDL_Surface* a, int ya, const SDL_Surface* b, int yb, int n, int by,
               std::string& first) {
  long count = 0;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < std::min(a->w, b->w); ++x) {
      const Uint32 va = pixel(a, x, ya + y), vb = pixel(b, x, yb + y);
      if ((va >> 24) == 0 && (vb >> 24) == 0) continue;
      // As they show over something: the colours weighted by their alpha.
      const int aa = int(va >> 24), ab = int(vb >> 24);
      int d = std::abs(aa - ab);
      for (int shift = 0; shift < 24; shift += 8)
        d = std::max(
            d, std::abs(int((va >> shift) & 0xFF) * aa - int((vb >> shift) & 0xFF) * ab) / 255);
      if (d <= by) continue;
      if (count++ == 0) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "at %d, %d: %08X in bands, %08X in one piece", x, yb + y,
                      unsigned(vb), unsigned(va));
        first = buf;
      }
    }
  }
  return count;
}

std::string readAll(const std::string& file) {
  std::string text;
  if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
    std::vector<char> buf(1 << 16);
    for (std::size_t n; (n = SDL_RWread(rw, buf.data(), 1, buf.size())) > 0;)
      text.append(buf.data(), n);
    SDL_RWclose(rw);
  }
  return text;
}

// The value of attribute `name` in the root tag, which the game's pictures all give.
std::optional<double> rootNumber(const std::string& text, const std::string& name, int index = 0) {
  const std::size_t tag = text.find("<svg"), end = text.find('>', tag);
  const std::size_t at = text.find(" " + name + "=\"", tag);
  if (tag == std::string::npos || at == std::string::npos || at > end) return std::nullopt;
  const char* p = text.c_str() + at + name.size() + 3;
  for (int i = 0;; ++i) {
    char* next = nullptr;
    const double v = std::strtod(p, &next);
    if (next == p) return std::nullopt;
    if (i == index) return v;
    p = next;
  }
}

// Rows [top, top + n) of the picture at `scale`, drawn by SDL_image in one piece from a view box
// that starts at row `top`. nanosvg steps each edge down a picture by a slope rounded to 1/1024
// pixel each fifth of a row, so that a long slanted edge drawn from the top of a page ends up
// pixels from where it belongs at the bottom (3 on a 1170 x 2080 page). A band starts its edges
// afresh, as a picture does at its top: the band must be what SDL_image draws from there.
SDL_Surface* fromRow(const std::string& text, float scale, int w, int top, int n) {
  const auto iw = rootNumber(text, "width"), vx = rootNumber(text, "viewBox", 0),
             vy = rootNumber(text, "viewBox", 1), vw = rootNumber(text, "viewBox", 2);
  if (!iw || !vx || !vy || !vw) return nullptr;
  const double k = *vw / *iw, bw = w / double(scale), bh = n / double(scale);
  char root[256];
  std::snprintf(root, sizeof root,
                "<svg width=\"%.9g\" height=\"%.9g\" viewBox=\"%.9g %.9g %.9g %.9g\"", bw, bh, *vx,
                *vy + top / double(scale) * k, bw * k, bh * k);
  std::string band = text;
  const std::size_t tag = band.find("<svg"), end = band.find('>', tag);
  std::string attrs = band.substr(tag + 4, end - tag - 4);
  for (const char* name : {"width", "height", "viewBox"}) {
    const std::size_t a = attrs.find(std::string(" ") + name + "=\"");
    if (a == std::string::npos) return nullptr;
    attrs.erase(a, attrs.find('"', a + std::strlen(name) + 3) + 1 - a);
  }
  band.replace(tag, end - tag, root + attrs);
  SDL_RWops* rw = SDL_RWFromConstMem(band.data(), int(band.size()));
  SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, w, 0) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!s) return nullptr;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return argb;
}

bool fails(const std::string& file, int w, int h, const std::string& mustSay) {
  SDL_Surface* s = banded(file, w, h, 32, true);
  const std::string why = IMG_GetError();
  if (s) {
    SDL_FreeSurface(s);
    say("FAIL: " + file + " was drawn");
    return false;
  }
  if (why.find(mustSay) == std::string::npos) {
    say("FAIL: " + file + " failed without naming it: " + why);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: svg_bands W H ROWS FILE...\n");
    return 2;
  }
  const int w = std::atoi(argv[1]), h = std::atoi(argv[2]), rows = std::atoi(argv[3]);
  if (w <= 0 || h <= 0 || rows <= 0) {
    std::fprintf(stderr, "svg_bands: W, H and ROWS must be positive\n");
    return 2;
  }
  const std::vector<std::string> files(argv + 4, argv + argc);
  std::atomic<std::size_t> next{0};
  std::atomic<int> bad{0};
  auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      const std::string& f = files[i];
      SDL_Surface* one = onePiece(f, w, h);
      if (!one) {
        say("FAIL: " + f + " cannot be drawn in one piece: " + IMG_GetError());
        ++bad;
        continue;
      }
      std::string why;
      // In one band from the kept parse: the very picture SDL_image draws.
      SDL_Surface* whole = banded(f, w, h, h, i % 2 == 0);
      if (!whole) why = std::string("cannot be drawn: ") + IMG_GetError();
      if (whole && (whole->w != one->w || whole->h != one->h))
        why = "is " + std::to_string(whole->w) + " x " + std::to_string(whole->h) + ", " +
              std::to_string(one->w) + " x " + std::to_string(one->h) + " in one piece";
      std::string where;
      if (why.empty() && differing(one, 0, whole, 0, one->h, 1, where) > 0)
        why = "differs " + where;
      // In the game's bands: four of them against what SDL_image draws from their top rows.
      SDL_Surface* bands = why.empty() ? banded(f, w, h, rows, i % 2 == 1) : nullptr;
      if (why.empty() && !bands) why = std::string("cannot be drawn in bands: ") + IMG_GetError();
      const std::string text = readAll(f);
      const auto iw = rootNumber(text, "width"), ih = rootNumber(text, "height");
      if (why.empty() && (!iw || !ih)) why = "has no width and height to band it by";
      const int count = std::max(1, h / rows);
      for (int k = 0; why.empty() && k < 4; ++k) {
        const int b = k * (count - 1) / 3, top = int(long(one->h) * b / count),
                  n = int(long(one->h) * (b + 1) / count) - top;
        const float scale = std::min(float(w) / float(*iw), float(h) / float(*ih));
        SDL_Surface* piece = fromRow(text, scale, one->w, top, n);
        if (!piece || piece->h < n)
          why = "cannot be drawn from row " + std::to_string(top) + ": " + IMG_GetError();
        else if (const long area = long(n) * one->w;
                 differing(piece, 0, bands, top, n, 1, where) > area / 30 ||
                 differing(piece, 0, bands, top, n, 16, where) > area / 500 ||
                 differing(piece, 0, bands, top, n, 64, where) > 0)
          why = "differs " + where;
        if (!why.empty()) why = "in band " + std::to_string(b) + " " + why;
        if (piece) SDL_FreeSurface(piece);
      }
      if (!why.empty()) {
        say("FAIL: " + f + " " + why);
        ++bad;
      }
      if (whole) SDL_FreeSurface(whole);
      if (bands) SDL_FreeSurface(bands);
      SDL_FreeSurface(one);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < std::clamp(std::thread::hardware_concurrency(), 1u, 4u); ++t)
    pool.emplace_back(work);
  work();
  for (auto& t : pool)
    t.join();

  // What cannot be read fails, naming the file.
  const std::string dir = std::string(ONEMORE_TEST_DATA) + "/sdl/";
  if (!fails(dir + "none.svg", w, h, "none.svg")) ++bad;
  if (!fails(dir + "broken.png", w, h, "broken.png")) ++bad;
  if (!fails(dir + "empty.svg", w, h, "empty.svg")) ++bad;

  std::printf("svg bands: %zu pictures at %d x %d in bands of %d rows %s\n", files.size(), w, h,
              rows, bad ? "DIFFER" : "match the pictures in one piece");
  return bad ? 1 : 0;
}
