#include "platform/sdl/svg.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/sdl/canvas.hpp"
#include "platform/sdl/workers.hpp"

#ifdef ONEMORE_NANOSVG
// nanosvg's functions, compiled here and kept to this file as SDL_image keeps its own copy to
// itself. Its sources leave their C headers to the file that includes them.
#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#undef HAVE_STDIO_H  // SDL's config says so; files are read through SDL here
#define NSVG_EXPORT static
#define NANOSVG_IMPLEMENTATION
#include <nanosvg.h>
#define NANOSVGRAST_IMPLEMENTATION
#include <nanosvgrast.h>
#endif

namespace sdlfront {
namespace {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;  // a browser build without threads
#else
constexpr bool kThreads = true;
#endif
constexpr long kBandedFrom = 300000;  // pixels; smaller pictures are quicker in one piece
constexpr int kMinBandRows = 64;
constexpr int kMargin = 8;  // rows

SDL_Surface* whole(const std::string& text, int w, int h) {
  SDL_RWops* rw = SDL_RWFromConstMem(text.data(), int(text.size()));
  if (!rw) return nullptr;
  SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
  SDL_RWclose(rw);
  return s;
}

bool readFile(const std::string& file, std::string& out) {
  SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
  if (!rw) return false;
  Sint64 size = SDL_RWsize(rw);
  bool ok = size >= 0;
  if (ok) {
    out.resize(std::size_t(size));
    ok = size == 0 || SDL_RWread(rw, out.data(), 1, out.size()) == out.size();
  }
  SDL_RWclose(rw);
  return ok;
}

struct Attr {
  std::size_t begin, end;  // the whole ` name="value"` in the tag
  std::string name, value;
};

// The attributes of the root <svg ...> tag, which spans [tagBegin, tagEnd).
std::optional<std::vector<Attr>> rootAttrs(const std::string& t, std::size_t& tagBegin,
                                           std::size_t& tagEnd) {
  tagBegin = t.find("<svg");
  if (tagBegin == std::string::npos) return std::nullopt;
  tagEnd = t.find('>', tagBegin);
  if (tagEnd == std::string::npos) return std::nullopt;
  if (t[tagEnd - 1] == '/') return std::nullopt;  // an empty picture
  std::vector<Attr> attrs;
  std::size_t i = tagBegin + 4;
  for (;;) {
    std::size_t start = i;
    while (i < tagEnd && std::isspace(static_cast<unsigned char>(t[i])))
      ++i;
    if (i >= tagEnd) break;
    std::size_t eq = t.find('=', i);
    if (eq == std::string::npos || eq >= tagEnd || eq + 1 >= tagEnd) return std::nullopt;
    char quote = t[eq + 1];
    if (quote != '"' && quote != '\'') return std::nullopt;
    std::size_t close = t.find(quote, eq + 2);
    if (close == std::string::npos || close >= tagEnd) return std::nullopt;
    std::string name = t.substr(i, eq - i);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
      name.pop_back();
    attrs.push_back({start, close + 1, name, t.substr(eq + 2, close - eq - 2)});
    i = close + 1;
  }
  return attrs;
}

// A length in user units: a plain number or one in px. Anything else (%, mm, em) is not
// handled here.
std::optional<double> userLength(const std::string& v) {
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  if (end == v.c_str() || !(d > 0)) return std::nullopt;
  std::string rest(end);
  rest.erase(std::remove_if(rest.begin(), rest.end(),
                            [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
             rest.end());
  if (!rest.empty() && rest != "px") return std::nullopt;
  return d;
}

// A percentage anywhere but in a gradient stop's offset would mean something else in a band.
bool onlyOffsetPercentages(const std::string& t) {
  for (std::size_t p = t.find('%'); p != std::string::npos; p = t.find('%', p + 1)) {
    std::size_t q = t.rfind("=\"", p);
    if (q == std::string::npos || q < 6 || t.compare(q - 6, 6, "offset") != 0) return false;
    if (t.find('"', q + 2) < p) return false;
  }
  return true;
}

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

#ifdef ONEMORE_NANOSVG
// Turns RGBA bytes into ARGB8888 pixels, in place.
void toArgb(Uint8* row, int w) {
  auto* px = reinterpret_cast<Uint32*>(row);
  for (int x = 0; x < w; ++x) {
    const Uint8* c = row + 4 * x;  // R, G, B, A in memory
    px[x] = (Uint32(c[3]) << 24) | (Uint32(c[0]) << 16) | (Uint32(c[1]) << 8) | c[2];
  }
}
#endif

}  // namespace

#ifdef ONEMORE_NANOSVG
namespace {

using Parsed = std::shared_ptr<NSVGimage>;

// Where there are no threads, the pictures parsed last, by their text: a picture is drafted and
// then made whole, or made at two sizes, one after the other, and parsing it is a good part of
// the work (rasterising from it only reads it; with threads each raster parses its own).
Parsed parsedSvg(const std::string& text) {
  struct Entry {
    std::string text;
    Parsed image;
  };
  static std::vector<Entry> last;
  constexpr std::size_t kKept = 2;
  if (!kThreads)
    for (const Entry& e : last)
      if (e.text == text) return e.image;
  std::string copy = text;  // nanosvg parses the text in place
  Parsed image(nsvgParse(copy.data(), "px", 96.0f), [](NSVGimage* i) {
    if (i) nsvgDelete(i);
  });
  if (!image || kThreads) return image;
  last.insert(last.begin(), Entry{text, image});
  if (last.size() > kKept) last.pop_back();
  return image;
}

}  // namespace

struct SvgRaster::Kept {
  std::string file;
  Parsed image;
  NSVGrasterizer* rast = nullptr;
  // Each shape with the rows it may cover: a band leaves out the shapes it does not meet, which
  // would otherwise be flattened again for every band.
  struct Shape {
    NSVGshape* shape;
    unsigned char flags;
    float top, bottom;
  };
  std::vector<Shape> shapes;
  Kept() = default;
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;
  ~Kept() {
    if (rast) nsvgDeleteRasterizer(rast);
  }
};
#else
struct SvgRaster::Kept {};
#endif

SvgRaster::SvgRaster() = default;

SvgRaster::~SvgRaster() {
  for (SDL_Surface* p : parts_)
    if (p) SDL_FreeSurface(p);
  if (out_) SDL_FreeSurface(out_);
}

std::unique_ptr<SvgRaster> SvgRaster::open(const std::string& file, int w, int h, int bands,
                                           Uint32 format) {
  std::unique_ptr<SvgRaster> r(new SvgRaster);
  if (!readFile(file, r->text_)) {
    IMG_SetError("cannot read %s: %s", file.c_str(), SDL_GetError());
    return nullptr;
  }
  // SDL_image keeps a little memory when asked to read something that is no SVG at all.
  if (r->text_.find("<svg") == std::string::npos) {
    IMG_SetError("%s is not an SVG picture", file.c_str());
    return nullptr;
  }
  r->w_ = w;
  r->h_ = h;
#ifdef ONEMORE_NANOSVG
  if (!r->keep(file, bands, format)) return nullptr;
  return r;
#endif
  r->plan(bands);
  r->parts_.assign(1, nullptr);
  if (!r->top_.empty()) {
    const Uint32 layout =
        format == SDL_PIXELFORMAT_ARGB8888 ? format : Uint32(SDL_PIXELFORMAT_RGBA32);
    r->out_ = SDL_CreateRGBSurfaceWithFormat(0, r->rw_, r->rh_, 32, layout);
    r->done_.assign(std::size_t(r->count()), 0);
  }
  return r;
}

void SvgRaster::plan(int wanted) {
  const std::string& text = text_;
  std::size_t tagBegin = 0, tagEnd = 0;
  auto attrs = rootAttrs(text, tagBegin, tagEnd);
  if (!attrs || wanted < 2 || w_ <= 0 || h_ <= 0 || !onlyOffsetPercentages(text)) return;
  std::optional<double> iw, ih;
  double vb[4] = {0, 0, 0, 0};
  bool haveViewBox = false;
  for (const Attr& a : *attrs) {
    if (a.name == "width") iw = userLength(a.value);
    if (a.name == "height") ih = userLength(a.value);
    if (a.name == "preserveAspectRatio") return;
    if (a.name == "viewBox") {
      std::string v = a.value;
      std::replace(v.begin(), v.end(), ',', ' ');
      haveViewBox = std::sscanf(v.c_str(), "%lf %lf %lf %lf", &vb[0], &vb[1], &vb[2], &vb[3]) == 4;
      if (!haveViewBox || vb[2] <= 0 || vb[3] <= 0) return;
    }
  }
  if (!haveViewBox && (!iw || !ih)) return;
  if (!iw) iw = vb[2];
  if (!ih) ih = vb[3];
  if (!haveViewBox) {
    vb[2] = *iw;
    vb[3] = *ih;
  }
  // The view box must map onto the picture with one scale, or bands would not line up.
  const double ky = vb[3] / *ih;
  if (std::abs(vb[2] / *iw - ky) > 1e-6 * ky) return;

  // The scale and size SDL_image itself would pick, in its float arithmetic, so that the bands
  // come out as the one-piece picture would.
  const float sf = std::min(float(w_) / float(*iw), float(h_) / float(*ih));
  s_ = sf;
  rw_ = std::max(1, int(std::ceil(float(*iw) * sf)));
  rh_ = std::max(1, int(std::ceil(float(*ih) * sf)));
  bandW_ = rw_ / s_;  // asked for at rw pixels wide, a band is drawn at scale s
  ky_ = ky;
  vy_ = vb[1];
  vx_ = vb[0];
  const int bands = std::min(wanted, rh_ / kMinBandRows);
  if (long(rw_) * rh_ < kBandedFrom || bands < 2) return;

  // The root tag without its size and view box; each band puts in its own.
  head_ = text.substr(0, tagBegin) + "<svg";
  std::size_t at = tagBegin + 4;
  for (const Attr& a : *attrs) {
    head_ += text.substr(at, a.begin - at);
    if (a.name != "width" && a.name != "height" && a.name != "viewBox")
      head_ += text.substr(a.begin, a.end - a.begin);
    at = a.end;
  }
  tail_ = text.substr(at);
  top_.resize(std::size_t(bands) + 1);
  for (int b = 0; b <= bands; ++b)
    top_[std::size_t(b)] = int(long(rh_) * b / bands);
}

bool SvgRaster::keep(const std::string& file, int bands, Uint32 format) {
#ifdef ONEMORE_NANOSVG
  kept_ = std::make_unique<Kept>();
  Kept& k = *kept_;
  k.file = file;
  // Not needed after it is parsed.
  const std::string text = std::move(text_);
  text_.clear();
  k.image = parsedSvg(text);
  if (!k.image || !(k.image->width > 0) || !(k.image->height > 0)) {
    IMG_SetError("%s is not an SVG picture that can be read (or it has no size)", file.c_str());
    return false;
  }
  k.rast = nsvgCreateRasterizer();
  if (!k.rast) {
    IMG_SetError("no memory to rasterise %s", file.c_str());
    return false;
  }
  // The scale and size SDL_image picks for the same request.
  float s = 1.0f;
  if (w_ > 0 && h_ > 0)
    s = std::min(float(w_) / k.image->width, float(h_) / k.image->height);
  else if (w_ > 0)
    s = float(w_) / k.image->width;
  else if (h_ > 0)
    s = float(h_) / k.image->height;
  const float fw = std::ceil(k.image->width * s), fh = std::ceil(k.image->height * s);
  if (!(fw >= 1 && fh >= 1 && fw <= 16384 && fh <= 16384)) {
    IMG_SetError("%s would be %g x %g pixels at %d x %d", file.c_str(), double(fw), double(fh), w_,
                 h_);
    return false;
  }
  s_ = s;
  rw_ = int(fw);
  rh_ = int(fh);
  const Uint32 layout =
      format == SDL_PIXELFORMAT_ARGB8888 ? format : Uint32(SDL_PIXELFORMAT_RGBA32);
  // nanosvg clears each band as it draws it.
  out_ = uncleared(rw_, rh_, layout);
  if (!out_) {
    IMG_SetError("no memory for %s at %d x %d: %s", file.c_str(), rw_, rh_, SDL_GetError());
    return false;
  }
  for (NSVGshape* shape = k.image->shapes; shape; shape = shape->next) {
    // A stroke reaches half its width out, a mitred corner up to the miter limit times that;
    // the edges' anti-aliasing a pixel more.
    float m = 0;
    if (shape->stroke.type != NSVG_PAINT_NONE)
      m = shape->strokeWidth * std::max(1.0f, shape->miterLimit);
    const float y0 = std::min(shape->bounds[1], shape->bounds[3]) - m;
    const float y1 = std::max(shape->bounds[1], shape->bounds[3]) + m;
    k.shapes.push_back({shape, shape->flags, y0 * s - 2, y1 * s + 2});
  }
  const int n = std::clamp(bands, 1, rh_);
  top_.resize(std::size_t(n) + 1);
  for (int b = 0; b <= n; ++b)
    top_[std::size_t(b)] = int(long(rh_) * b / n);
  done_.assign(std::size_t(n), 0);
  return true;
#else
  (void)file;
  (void)bands;
  (void)format;
  return false;
#endif
}

void SvgRaster::drawKept(int b) {
#ifdef ONEMORE_NANOSVG
  Kept& k = *kept_;
  const int at = top_[std::size_t(b)], rows = top_[std::size_t(b) + 1] - at;
  for (Kept::Shape& s : k.shapes) {
    const bool meets = !(s.bottom < float(at)) && !(s.top > float(at + rows));
    s.shape->flags = meets ? s.flags : static_cast<unsigned char>(s.flags & ~NSVG_FLAGS_VISIBLE);
  }
  auto* to = static_cast<Uint8*>(out_->pixels) + std::ptrdiff_t(at) * out_->pitch;
  // Moved up by the band's top: nanosvg then covers only the band's rows, edges and gradients
  // as they are in the whole picture.
  nsvgRasterize(k.rast, k.image.get(), 0.0f, -float(at), float(s_), to, rw_, rows, out_->pitch);
  for (Kept::Shape& s : k.shapes)
    s.shape->flags = s.flags;
  if (!k.rast->scanline) {  // its one allocation that it does not report
    IMG_SetError("no memory to rasterise %s", k.file.c_str());
    return;
  }
  if (out_->format->format == SDL_PIXELFORMAT_ARGB8888)
    for (int y = 0; y < rows; ++y)
      toArgb(to + std::ptrdiff_t(y) * out_->pitch, rw_);
  done_[std::size_t(b)] = 1;
#else
  (void)b;
#endif
}

int SvgRaster::from(int b) const {
  return std::max(0, top_[std::size_t(b)] - kMargin);
}

void SvgRaster::draw(int b) {
  if (b < 0 || b >= count()) return;
  if (kept_) {
    drawKept(b);
    return;
  }
  if (top_.empty()) {
    parts_[0] = whole(text_, w_, h_);
    return;
  }
  // Each band is drawn with a margin above and below that is thrown away: the rasteriser's
  // edges differ slightly next to where it was cut.
  const int y0 = from(b), y1 = std::min(rh_, top_[std::size_t(b) + 1] + kMargin);
  // One row more than needed, so rounding can never leave the band a row short.
  const double bandH = (y1 - y0 + 1) / s_;  // in picture units
  std::string svg = head_ + " width=\"" + num(bandW_) + "\" height=\"" + num(bandH) +
                    "\" viewBox=\"" + num(vx_) + " " + num(vy_ + y0 / s_ * ky_) + " " +
                    num(bandW_ * ky_) + " " + num(bandH * ky_) + "\"" + tail_;
  SDL_Surface* p = whole(svg, rw_, 0);
  // Each band goes into the picture as soon as it is drawn, in the layout asked for (a
  // reordering of each pixel's bytes, the same either way), so no more than a band is held
  // besides the picture.
  const int at = top_[std::size_t(b)], rows = top_[std::size_t(b) + 1] - at, skip = at - y0;
  const bool ok = out_ && p && p->w >= rw_ && p->h >= skip + rows &&
                  p->format->format == SDL_PIXELFORMAT_RGBA32;
  if (ok) {
    const bool argb = out_->format->format == SDL_PIXELFORMAT_ARGB8888;
    for (int y = 0; y < rows; ++y) {
      auto* to = static_cast<Uint8*>(out_->pixels) + std::ptrdiff_t(at + y) * out_->pitch;
      const auto* src = static_cast<const Uint8*>(p->pixels) + std::ptrdiff_t(skip + y) * p->pitch;
      if (!argb) {
        std::memcpy(to, src, std::size_t(rw_) * 4);
        continue;
      }
      auto* px = reinterpret_cast<Uint32*>(to);
      for (int x = 0; x < rw_; ++x) {
        const Uint8* c = src + 4 * x;  // R, G, B, A in memory
        px[x] = (Uint32(c[3]) << 24) | (Uint32(c[0]) << 16) | (Uint32(c[1]) << 8) | c[2];
      }
    }
  }
  if (p) SDL_FreeSurface(p);
  done_[std::size_t(b)] = ok ? 1 : 0;
}

void SvgRaster::drawAll(int threads) {
  if (kept_) {  // one rasteriser, and no threads where pictures are kept parsed
    for (int b = 0; b < count(); ++b)
      draw(b);
    return;
  }
  std::atomic<int> next{0};
  auto work = [&] {
    for (int b = next++; b < count(); b = next++)
      draw(b);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < std::min(threads, count()); ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones there are do the rest
    }
  }
  work();
  for (auto& t : pool)
    t.join();
}

bool SvgRaster::flat(SDL_Color& colour) const {
#ifdef ONEMORE_NANOSVG
  if (!kept_ || !kept_->image) return false;
  const NSVGimage& im = *kept_->image;
  const NSVGshape* s = im.shapes;
  if (!s || s->next || !(s->flags & NSVG_FLAGS_VISIBLE) || s->fill.type != NSVG_PAINT_COLOR ||
      s->stroke.type != NSVG_PAINT_NONE || s->opacity < 1.0f || (s->fill.color >> 24) != 0xFF)
    return false;
  // Its bounds hold the whole picture, and every segment of its one path runs along them: a
  // rectangle, filled.
  const float x0 = s->bounds[0], y0 = s->bounds[1], x1 = s->bounds[2], y1 = s->bounds[3];
  if (x0 > 0 || y0 > 0 || x1 < im.width || y1 < im.height) return false;
  const NSVGpath* path = s->paths;
  if (!path || path->next || path->npts < 4) return false;
  auto onEdge = [&](float x, float y) { return x == x0 || x == x1 || y == y0 || y == y1; };
  for (int i = 0; i + 3 < path->npts; i += 3) {
    const float* p = &path->pts[i * 2];  // a cubic segment: its start, two controls, its end
    const bool vertical = p[0] == p[2] && p[0] == p[4] && p[0] == p[6];
    const bool horizontal = p[1] == p[3] && p[1] == p[5] && p[1] == p[7];
    if (!(vertical || horizontal) || !onEdge(p[0], p[1]) || !onEdge(p[6], p[7])) return false;
  }
  const Uint32 c = s->fill.color;  // 0xAABBGGRR
  colour = {Uint8(c & 0xFF), Uint8((c >> 8) & 0xFF), Uint8((c >> 16) & 0xFF), 0xFF};
  return true;
#else
  (void)colour;
  return false;
#endif
}

SDL_Surface* SvgRaster::finish() {
  if (top_.empty()) {
    SDL_Surface* p = parts_[0];
    parts_[0] = nullptr;
    return p;
  }
  const bool ok = out_ && std::all_of(done_.begin(), done_.end(), [](char d) { return d == 1; });
  SDL_Surface* whole_ = out_;
  out_ = nullptr;
  if (ok) return whole_;
  if (whole_) SDL_FreeSurface(whole_);
  if (kept_) return nullptr;    // IMG_GetError() says what went wrong in the band
  return whole(text_, w_, h_);  // something about this file does not band: do it in one piece
}

int svgBands(int threads) {
  // The band plan decides the pixels at the bands' edges, so it follows the machine, not how
  // many of its cores this process may use: a screenshot is the same pinned or not.
  if (threads <= 0) threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  if (!kThreads) threads = 1;
  // More bands than threads: the busy parts of a picture are spread over all of them.
  return threads == 1 ? 1 : threads * 3;
}

SDL_Surface* loadSvg(const std::string& file, int w, int h, int threads) {
  auto r = SvgRaster::open(file, w, h, svgBands(threads));
  if (!r) return nullptr;
  r->drawAll(kThreads ? std::clamp(usableCores(), 1, 8) : 1);
  return r->finish();
}

}  // namespace sdlfront
