#include "platform/sdl/picture_maker.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/file_bytes.hpp"

namespace sdlfront {
namespace {

// Pictures made for a window are kept apart from the screenshots' (0); 1 was an older build's,
// which took fewer of them as opaque (see opaqueEnoughInside()).
constexpr std::uint32_t kWindowKept = 2;
// Without threads a picture is rasterised in bands of about this many rows, one per slice: a
// band of a page at a phone's size costs a few milliseconds there.
constexpr int kSliceRows = 32;
// A picture made ahead on a worker is rasterised in this many bands, a band a step, so that what
// a frame needs waits for at most a band of it (a few milliseconds).
constexpr int kSteppedBands = 8;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

// Whether a picture drawn in a window may be taken as opaque: every pixel is, but for those of its
// edge, which the rasteriser covers only in part when the picture's scale does not land on whole
// pixels, and a few inside that are nearly so: where two shapes meet along a line off the pixels,
// each covers the row in part and together they leave it a little see-through. Drawn as opaque,
// such a row shows the colour the two shapes give it, not a line of what lies beneath.
bool opaqueEnoughInside(SDL_Surface* s) {
  constexpr Uint32 kLeast = 128;  // no pixel inside more see-through than this
  const std::size_t allowed = std::size_t(s->w) * std::size_t(s->h) / 100;
  std::size_t seen = 0;
  for (int y = 1; y + 1 < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                      std::ptrdiff_t(y) * s->pitch);
    for (int x = 1; x + 1 < s->w; ++x) {
      const Uint32 a = row[x] >> 24;
      if (a != 0xFF && (a < kLeast || ++seen > allowed)) return false;
    }
  }
  return true;
}

// Whether every pixel of a picture is opaque.
bool isOpaque(SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                      std::ptrdiff_t(y) * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] >> 24) != 0xFF) return false;
  }
  return true;
}

}  // namespace

bool PictureMaker::fail(const std::string& what) {
  // Runs on other threads too; SDL keeps its error text per thread, so it is taken here.
  error = what + " " + src_.file + ": " + IMG_GetError();
  phase_ = Phase::Done;
  return true;
}

bool PictureMaker::step() {
  switch (phase_) {
    case Phase::Start: {
      if (src_.packed) {
        surface = unpack(*src_.packed);
        opaque = src_.packed->opaque;
        packed = src_.packed;
        phase_ = Phase::Done;
        if (!surface) error = "cannot unpack the picture " + src_.file;
        return true;
      }
      if (src_.cache) {
        kept_ = src_.cache->entryFor(src_.file, src_.w, src_.h, src_.window ? kWindowKept : 0);
        if (src_.keep) entry = kept_.path;
        if (keepOnly && PictureCache::touch(kept_)) {
          kept_ = {};
          phase_ = Phase::Done;
          return true;
        }
        bool solid = false;
        auto kept = src_.pack ? std::make_shared<Packed>() : nullptr;
        if (SDL_Surface* s = PictureCache::read(kept_, src_.w, src_.h, solid, note, kept.get())) {
          if (!entry.empty() || !note.empty()) entry = kept_.path;
          surface = s;
          opaque = solid;
          packed = std::move(kept);  // as it was kept: no need to pack it again
          kept_ = {};                // nothing to write back
          phase_ = Phase::Done;
          return true;
        }
        if (!src_.keep) kept_ = {};
      }
      if (plat::hasExtension(src_.file, ".svg")) {
        int bands = 1;
        if (src_.sliced) {
          bands = std::max(1, src_.h / kSliceRows);
        } else if (src_.stepped) {
          bands = kSteppedBands;
        } else if (!src_.window) {
          bands = svgBands(0);  // as loadSvg() plans them, so screenshots stay as they were
        } else {
          // Bands go into the picture in the texture layout as they are drawn: drawn in one
          // piece, the picture would be held twice while it is converted.
          bands = std::max(3, src_.threads * 3);
        }
        raster_ = SvgRaster::open(src_.file, src_.w, src_.h, bands, kTextureFormat);
        if (!raster_) return fail("cannot load the picture");
        SDL_Color c{};
        if (src_.window && raster_->flat(c)) {
          // Drawn as a filled rectangle: a pixel of it says which colour, and nothing is kept.
          raster_.reset();
          surface = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, kTextureFormat);
          if (!surface) return fail("cannot load the picture");
          *static_cast<Uint32*>(surface->pixels) = SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a);
          opaque = true;
          kept_ = {};
          entry.clear();
          phase_ = Phase::Done;
          return true;
        }
        phase_ = Phase::Bands;
        return false;
      }
      surface = IMG_Load(src_.file.c_str());
      if (!surface) return fail("cannot load the picture");
      phase_ = Phase::Finish;
      return false;
    }
    case Phase::Bands: {
      if (src_.sliced || src_.stepped) {
        raster_->draw(band_++);
        if (band_ >= raster_->count()) phase_ = Phase::Finish;
        return false;
      }
      raster_->drawAll(src_.threads);
      phase_ = Phase::Finish;
      return false;
    }
    case Phase::Finish:
      if (raster_) {
        surface = raster_->finish();
        raster_.reset();
        if (!surface) return fail("cannot load the picture");
        if (src_.sliced) return false;
      }
      // One pass over the pixels a slice where there are no threads, all at once elsewhere.
      for (; part_ < kFinishParts; ++part_) {
        if (!finish(part_)) return true;
        if (src_.sliced && part_ + 1 < kFinishParts) {
          ++part_;
          return false;
        }
      }
      phase_ = src_.pack && !packed ? Phase::Pack : Phase::Done;
      return phase_ == Phase::Done;
    case Phase::Pack: {
      if (!packing_) {
        packing_ = std::make_shared<Packed>();
        if (!packer_.start(surface, opaque, *packing_)) {
          packing_.reset();
          phase_ = Phase::Done;
          return true;
        }
      }
      // A slice at a time where there are no threads: a page is some 20 ms on a slow phone.
      const int rows = src_.sliced ? std::max(1, surface->h / kPackParts) : surface->h;
      if (!packer_.rows(rows)) return false;
      packed = std::move(packing_);
      phase_ = Phase::Done;
      return true;
    }
    case Phase::Done:
      return true;
  }
  return true;
}

void PictureMaker::findFlat() {
  const SDL_Surface* s = surface;
  if (!src_.window || !opaque || !s || s->format->BytesPerPixel != 4 || s->w <= 0 || s->h <= 0)
    return;
  // Opaque: what the alpha byte holds is never drawn.
  const Uint32 mask = s->format->Rmask | s->format->Gmask | s->format->Bmask;
  const Uint32 v = *static_cast<const Uint32*>(s->pixels) & mask;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                      std::ptrdiff_t(y) * s->pitch);
    // A whole row at a time, which the compiler can do many pixels at once; the first pixel that
    // differs mostly lies in the first rows.
    Uint32 differs = 0;
    for (int x = 0; x < s->w; ++x)
      differs |= (row[x] & mask) ^ v;
    if (differs) return;
  }
  flat = true;
  SDL_GetRGB(v, s->format, &colour.r, &colour.g, &colour.b);
  colour.a = 255;
}

// The picture in the texture layout, at its size, without an alpha channel when it has no use for
// one; kept between launches when asked.
bool PictureMaker::finish(int part) {
  SDL_Surface*& s = surface;
  switch (part) {
    case 0:
      if (s->format->format != kTextureFormat) {
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, kTextureFormat, 0);
        SDL_FreeSurface(s);
        s = c;
        if (!s) return !fail("cannot convert the picture");
      }
      return true;
    case 1:
      // Stretched once here rather than on every frame.
      if (s->w != src_.w || s->h != src_.h) {
        SDL_Surface* d = SDL_CreateRGBSurfaceWithFormat(0, src_.w, src_.h, 32, kTextureFormat);
        if (d && SDL_SoftStretchLinear(s, nullptr, d, nullptr) != 0) {
          SDL_FreeSurface(d);
          d = nullptr;
        }
        SDL_FreeSurface(s);
        s = d;
        if (!s) return !fail("cannot stretch the picture");
      }
      return true;
    case 2:
      opaque = isOpaque(s);
      if (!opaque && src_.window && s->w > 2 && s->h > 2 && opaqueEnoughInside(s)) opaque = true;
      return true;
    default:
      // Without an alpha channel a half-transparent copy (a fade) takes the software renderer's
      // fast path for whole-surface alpha, several times quicker than blending pixel by pixel.
      // In a window the texture is made without one from these pixels as they are (see
      // TextureBudget::upload()), which saves a copy of the picture while it is made.
      if (opaque && !src_.window) {
        if (SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, kCanvasFormat, 0)) {
          SDL_FreeSurface(s);
          s = rgb;
        }
      }
      if (src_.pack && !kept_.path.empty()) {
        // Packed once, for memory and for the entry kept.
        auto p = std::make_shared<Packed>();
        if (pack(s, opaque, *p)) {
          PictureCache::write(kept_, *p);
          packed = std::move(p);
        }
      } else {
        PictureCache::write(kept_, s, opaque);
      }
      return true;
  }
}

// Jobs ------------------------------------------------------------------------------------------

PictureJobs::PictureJobs(const Output& out)
    : out_(out),
      // On two cores one worker: the frames and the display have the other, and only one
      // picture at a time is being made (each takes a copy of itself in memory meanwhile).
      workers_(std::make_unique<Workers>(kThreads ? std::clamp(usableCores() - 1, 1, 3) : 0)) {}

PictureJobs::~PictureJobs() {
  for (auto& [k, j] : jobs_)
    j.task->cancel();
  workers_.reset();
  jobs_.clear();
}

void PictureJobs::start(const std::string& key, const std::string& asset, const std::string& file,
                        int w, int h, const PictureCache* cache,
                        std::shared_ptr<const Packed> packed, bool ahead, bool onlyKeep) {
  PictureMaker::Source src;
  src.file = file;
  src.w = w;
  src.h = h;
  src.keep = cache != nullptr;
  src.cache = packed ? nullptr : cache;
  src.packed = std::move(packed);
  // In slices where there are no threads, so that the frames go on, and so that the page's
  // tasks stay short before the first frame too.
  src.sliced = !workers_->threaded();
  // Made ahead on one core, so the frames and the display keep the others.
  src.threads = ahead || !kThreads ? 1 : std::clamp(usableCores(), 1, 8);
  src.stepped = ahead && workers_->threaded();
  src.pack = !out_.exact;
  src.window = !out_.exact;
  auto maker = std::make_shared<PictureMaker>(std::move(src));
  maker->keepOnly = onlyKeep;
  Job job;
  job.asset = asset;
  job.bytes = std::size_t(w) * std::size_t(h) * 4;
  job.maker = maker;
  job.ahead = ahead;
  job.packOnly = onlyKeep;
  job.task = workers_->add(
      [maker] {
        if (!maker->step()) return false;
        maker->findFlat();
        return true;
      },
      !ahead);
  jobs_[key] = std::move(job);
}

void PictureJobs::drop(Map::iterator it) {
  it->second.task->cancel();
  jobs_.erase(it);
}

void PictureJobs::finish(Job& j) {
  if (j.task->takeOver()) {
    while (!j.maker->step()) {
    }
  } else {
    while (!j.task->done()) {
      if (workers_->threaded()) {
        SDL_Delay(1);
      } else {
        workers_->run(1.0);
      }
    }
  }
}

void PictureJobs::draftFirst(int divisor, const PictureCache* cache) {
  draft_ = std::max(1, divisor);
  draftCache_ = cache;
}

void PictureJobs::endDrafts() {
  draft_ = 1;
  draftCache_ = nullptr;
}

bool PictureJobs::drafted(int w, int h) const {
  return draft_ > 1 && !out_.exact && std::size_t(w) * std::size_t(h) * 4 > kSmallPicture &&
         w >= draft_ && h >= draft_;
}

}  // namespace sdlfront
