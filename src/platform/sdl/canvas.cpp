#include "platform/sdl/canvas.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <system_error>
#include <utility>

#include "platform/file_bytes.hpp"
#include "platform/sdl/linebreak.hpp"
#include "platform/sdl/svg.hpp"
#include "platform/sdl/workers.hpp"

namespace sdlfront {
namespace {

constexpr std::size_t kPictureBudget = 48u << 20;  // screenshots: picture textures kept unused
constexpr std::uint64_t kTextKeep = 600;           // draws an unused text stays cached
// In a window, textures are kept for what is shown and the pictures coming next; besides those
// only small ones (buttons, text boxes shown now and then), up to this much.
constexpr std::size_t kSmallPicture = 1u << 20;
constexpr std::size_t kSmallBudget = 3u << 20;
// Of the large ones, those not drawn (under a cover, or coming next) are kept or made only while
// all the textures together take no more than this many whole pictures at the window's size:
// when a frame itself draws a stack of pictures, nothing more is held besides.
constexpr std::size_t kHeldPictures = 6;
// Pictures let go are kept packed in memory, up to this much, so that showing one again (the
// start menu after each chapter) means unpacking it rather than rasterising it.
constexpr std::size_t kPackedBudget = 8u << 20;
// A draft (see Painter::draftFirst()) shows only where covers of one colour above it hide at
// least this much of it.
constexpr float kDraftCover = 0.9f;
// Pictures made for a window are kept apart from the screenshots' (0); 1 was an older build's,
// which took fewer of them as opaque (see opaqueEnoughInside()).
constexpr std::uint32_t kWindowKept = 2;
// Without threads a picture is rasterised in bands of about this many rows, one per slice: a
// band of a page at a phone's size costs a few milliseconds there.
constexpr int kSliceRows = 32;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

Uint8 byte(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

bool endsWith(const std::string& s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = s[s.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

// A font that can be opened and has Chinese in it.
bool usableChinese(const FontFile& f) {
  TTF_Font* font = TTF_OpenFontIndex(f.path.c_str(), 16, f.face);
  if (!font) return false;
  bool ok = TTF_GlyphIsProvided32(font, U'再') && TTF_GlyphIsProvided32(font, U'。');
  TTF_CloseFont(font);
  return ok;
}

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

// Fonts -----------------------------------------------------------------------------------------

std::optional<FontFile> findFont(const std::string& requested, const std::string& assets,
                                 std::string& error) {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    error = std::string("cannot start the text renderer: ") + TTF_GetError();
    return std::nullopt;
  }
  if (!requested.empty()) {
    TTF_Font* font = TTF_OpenFontIndex(requested.c_str(), 16, 0);
    if (!font) {
      error = "cannot open the font " + requested + ": " + TTF_GetError();
      return std::nullopt;
    }
    TTF_CloseFont(font);
    return FontFile{requested, 0};
  }
  std::vector<FontFile> candidates{{"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0}};
  std::vector<std::string> bundled;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(assets + "/fonts", ec)) {
    std::string p = e.path().string();
    if (endsWith(p, ".ttf") || endsWith(p, ".otf") || endsWith(p, ".ttc")) bundled.push_back(p);
  }
  std::sort(bundled.begin(), bundled.end());
  for (auto& p : bundled)
    candidates.push_back({p, 0});
  // Face 2 of the collection is the Simplified-Chinese one.
  candidates.push_back({"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2});
  std::string tried;
  for (const FontFile& f : candidates) {
    if (usableChinese(f)) return f;
    tried += "\n  " + f.path + (f.face ? " (face " + std::to_string(f.face) + ")" : "");
  }
  if (bundled.empty()) tried += "\n  " + assets + "/fonts/*.ttf, *.otf, *.ttc (none there)";
  error = "no Simplified-Chinese font found; tried:" + tried +
          "\ninstall the package fonts-wqy-microhei (tools/setup.sh does) or pass --font FILE";
  return std::nullopt;
}

Fonts::Fonts(FontFile file, LogFn log) : file_(std::move(file)), log_(std::move(log)) {
  if (TTF_WasInit() == 0) TTF_Init();
}

Fonts::~Fonts() {
  for (auto& [px, f] : open_)
    if (f) TTF_CloseFont(f);
}

TTF_Font* Fonts::get(int px) {
  px = std::clamp(px, 1, 1000);
  auto it = open_.find(px);
  if (it != open_.end()) return it->second;
  TTF_Font* f = failed_ ? nullptr : TTF_OpenFontIndex(file_.path.c_str(), px, file_.face);
  if (!f && !failed_) {
    failed_ = true;  // the file went away or is broken: say so once, draw no text
    if (log_) log_("cannot open the font " + file_.path + ": " + TTF_GetError());
  }
  open_.emplace(px, f);
  return f;
}

const std::string& Fonts::identity() {
  if (identified_) return identity_;
  identified_ = true;
  std::string bytes;
  if (plat::readWhole(file_.path, bytes) != plat::FileRead::Read) return identity_;
  const std::uint64_t h = plat::fnv(plat::kFnvStart, bytes.data(), bytes.size());
  const SDL_version* ttf = TTF_Linked_Version();
  int ftMajor = 0, ftMinor = 0, ftPatch = 0;
  TTF_GetFreeTypeVersion(&ftMajor, &ftMinor, &ftPatch);
  char id[96];
  std::snprintf(id, sizeof id, "%016llx/%d/ttf %d.%d.%d/ft %d.%d.%d",
                static_cast<unsigned long long>(h), file_.face, ttf->major, ttf->minor, ttf->patch,
                ftMajor, ftMinor, ftPatch);
  identity_ = id;
  return identity_;
}

// Letterbox -------------------------------------------------------------------------------------

Letterbox fitCanvas(int w, int h) {
  Letterbox lb;
  lb.scale = std::min(float(w) / kCanvasW, float(h) / kCanvasH);
  if (lb.scale <= 0) lb.scale = 1;
  lb.x = (float(w) - kCanvasW * lb.scale) / 2;
  lb.y = (float(h) - kCanvasH * lb.scale) / 2;
  return lb;
}

bool Letterbox::toCanvas(float px, float py, float& cx, float& cy) const {
  cx = (px - x) / scale;
  cy = (py - y) / scale;
  return cx >= 0 && cy >= 0 && cx < kCanvasW && cy < kCanvasH;
}

// Picture making -------------------------------------------------------------------------------

class PictureMaker {
 public:
  struct Source {
    std::string file;
    int w = 0, h = 0;
    const PictureCache* cache = nullptr;  // read from it, and keep what is made in it
    bool keep = false;
    std::shared_ptr<const Packed> packed;  // unpack this instead
    int threads = 1;                       // for rasterising, at once
    bool sliced = false;                   // one band per step
    bool pack = false;                     // keep a packed copy of what is made
    // Drawn in a window: a part-covered edge does not make a picture transparent, and an opaque
    // one keeps the layout with an alpha channel. Kept apart from the screenshots' pictures.
    bool window = false;
  };
  explicit PictureMaker(Source s) : src_(std::move(s)) {}
  ~PictureMaker() {
    if (surface) SDL_FreeSurface(surface);
  }
  PictureMaker(const PictureMaker&) = delete;
  PictureMaker& operator=(const PictureMaker&) = delete;

  // One slice of the work; true once it is finished.
  bool step();
  // Takes the picture made; null on failure (`error` says why).
  SDL_Surface* take() {
    SDL_Surface* s = surface;
    surface = nullptr;
    return s;
  }

  SDL_Surface* surface = nullptr;
  std::string error;
  bool opaque = false;  // then the surface has no alpha channel
  std::string entry;    // where it is kept between launches
  std::string note;     // something to log that did not stop it
  std::shared_ptr<const Packed> packed;
  // One opaque colour all over (a black cover): drawn as a filled rectangle, with no texture.
  bool flat = false;
  SDL_Color colour{0, 0, 0, 255};
  void findFlat();

 private:
  enum class Phase { Start, Bands, Finish, Pack, Done };
  bool fail(const std::string& what) {
    // Runs on other threads too; SDL keeps its error text per thread, so it is taken here.
    error = what + " " + src_.file + ": " + IMG_GetError();
    phase_ = Phase::Done;
    return true;
  }
  static constexpr int kFinishParts = 4;
  static constexpr int kPackParts = 8;
  bool finish(int part);

  Source src_;
  int part_ = 0;
  Phase phase_ = Phase::Start;
  std::unique_ptr<SvgRaster> raster_;
  int band_ = 0;
  PictureCache::Entry kept_;
  Packer packer_;
  std::shared_ptr<Packed> packing_;
};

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
      if (endsWith(src_.file, ".svg")) {
        int bands = 1;
        if (src_.sliced) {
          bands = std::max(1, src_.h / kSliceRows);
        } else if (!src_.window) {
          bands = svgBands(0);  // as loadSvg() plans them, so screenshots stay as they were
        } else {
          // Bands go into the picture in the texture layout as they are drawn: drawn in one
          // piece, the picture would be held twice while it is converted.
          bands = std::max(3, src_.threads * 3);
        }
        raster_ = SvgRaster::open(src_.file, src_.w, src_.h, bands, kTextureFormat);
        if (!raster_) return fail("cannot load the picture");
        phase_ = Phase::Bands;
        return false;
      }
      surface = IMG_Load(src_.file.c_str());
      if (!surface) return fail("cannot load the picture");
      phase_ = Phase::Finish;
      return false;
    }
    case Phase::Bands: {
      if (src_.sliced) {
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
      // upload()), which saves a copy of the picture while it is made.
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

// Painter ---------------------------------------------------------------------------------------

Painter::Painter(SDL_Renderer* renderer, std::string assets, Fonts& fonts, LogFn log)
    : r_(renderer),
      assets_(std::move(assets)),
      fonts_(fonts),
      log_(std::move(log)),
      // On two cores one worker: the frames and the display have the other, and only one
      // picture at a time is being made (each takes a copy of itself in memory meanwhile).
      workers_(std::make_unique<Workers>(kThreads ? std::clamp(usableCores() - 1, 1, 3) : 0)) {}

Painter::~Painter() {
  for (auto& [k, j] : jobs_)
    j.task->cancel();
  workers_.reset();  // what is under way finishes; the rest is dropped
  jobs_.clear();
  if (laying_.valid()) laid_ = laying_.get();
  freeLaid(laid_);
  for (auto& [k, p] : pics_) {
    if (p.tex) SDL_DestroyTexture(p.tex);
    if (p.original) SDL_FreeSurface(p.original);
  }
  for (auto& [o, t] : texts_)
    freeText(t);
}

void Painter::showAt(int w, int h, bool software) {
  exact_ = false;
  software_ = software;
  box_ = fitCanvas(w, h);
}

void Painter::showCanvas() {
  exact_ = true;
  box_ = Letterbox{};
}

SDL_Rect Painter::canvasArea() const {
  if (exact_) return {0, 0, kCanvasW, kCanvasH};
  return place({0, 0, float(kCanvasW), float(kCanvasH)});
}

SDL_Rect Painter::place(const plat::Rect& r) const {
  const float s = box_.scale;
  const int x = int(std::lround(box_.x + r.x * s)), y = int(std::lround(box_.y + r.y * s));
  return {x, y, int(std::lround(r.w * s)), int(std::lround(r.h * s))};
}

void Painter::pictureSize(const plat::Rect& r, int& w, int& h) const {
  const float s = exact_ ? 1.0f : box_.scale;
  w = int(std::lround(r.w * s));
  h = int(std::lround(r.h * s));
}

void Painter::fileProblem(const std::string& file, const std::string& what) {
  if (badFiles_.insert(file).second && log_) log_(what);
}

std::vector<Painter::Item> Painter::items(const plat::Object* root,
                                          const plat::Object* overlay) const {
  std::vector<Item> out;
  constexpr float kPressedShade = 0.72f;  // a pressed button and what is on it, darker
  auto visit = [&](auto&& self, const plat::Object& o, float opacity, float shade) -> void {
    if (!o.active) return;
    if (o.group) opacity *= std::clamp(o.group->opacity, 0.0f, 1.0f);
    if (opacity <= 0) return;  // the whole subtree is invisible
    if (o.button && o.button->pressed) shade *= kPressedShade;
    if (o.picture || o.label) out.push_back({&o, opacity, shade});
    for (const auto& c : o.children)
      self(self, *c, opacity, shade);
  };
  if (root) visit(visit, *root, 1.0f, 1.0f);
  if (overlay) visit(visit, *overlay, 1.0f, 1.0f);
  return out;
}

// The first item that shows: everything under a picture that covers the whole canvas, opaque and
// at full opacity, is hidden by it and not drawn at all; so is what lies under several such
// pictures that are nearly opaque, once together they let through less than a level of it (a
// stack of pages fading out under a black card fading in: drawn, it would show through for a
// moment with all its pictures). `found`: the first one is at full opacity. With `partly`, a
// picture that would cover it at full opacity counts at any opacity.
std::size_t Painter::firstSeen(const std::vector<Item>& list, std::size_t below, bool* found,
                               bool partly) const {
  if (found) *found = false;
  if (exact_) return 0;
  float through = 1.0f;  // how much of what lies beneath the pictures above lets through
  for (std::size_t i = std::min(below, list.size()); i-- > 0;) {
    const plat::Object& o = *list[i].o;
    if (!o.picture) continue;
    const Uint8 alpha = byte(o.picture->tint.a * list[i].opacity);
    if (alpha == 0) continue;
    int w = 0, h = 0;
    pictureSize(o.rect, w, h);
    // Whether it is opaque is known once it has been made, even if it was let go since.
    const std::string key = pictureKey(o.picture->asset, w, h);
    bool opaque = opaque_.count(key) > 0;
    if (!opaque) {
      // Made but not a texture yet (the first frame of a launch).
      auto job = jobs_.find(key);
      opaque = job != jobs_.end() && job->second.task->done() && job->second.maker->opaque;
    }
    if (!opaque) continue;
    if (!coversAll(o.rect)) continue;
    if (partly || alpha == 255) {
      if (found) *found = alpha == 255;
      return i;
    }
    through *= float(255 - alpha) / 255.0f;
    if (through * 255.0f < 1.0f) return i;
  }
  return 0;
}

bool Painter::coversAll(const plat::Rect& r) const {
  const SDL_Rect all = canvasArea(), d = place(r);
  return d.x <= all.x && d.y <= all.y && d.x + d.w >= all.x + all.w && d.y + d.h >= all.y + all.h;
}

std::size_t Painter::heldBudget() const {
  const SDL_Rect c = canvasArea();
  return kHeldPictures * std::size_t(std::max(c.w, 1)) * std::size_t(std::max(c.h, 1)) * 4;
}

bool Painter::roomFor(int w, int h) const {
  const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
  if (bytes <= kSmallPicture) return true;
  std::size_t large = bytes;
  for (const auto& [k, p] : pics_)
    if (p.bytes > kSmallPicture) large += p.bytes;
  for (const auto& [k, j] : jobs_)
    if (j.bytes > kSmallPicture && !pics_.count(k)) large += j.bytes;
  return large <= heldBudget();
}

// Of what a cover hides, the part that would show if it lifted, from the item returned up: what
// lies under a second cover does not, nor what lies under one that is fading (a page going
// under a title card, a picture fading out under a black one), which still hides most of it
// should the cover lift before it is gone.
std::size_t Painter::underCover(const std::vector<Item>& list, std::size_t first) const {
  return firstSeen(list, first, nullptr, true);
}

Painter::Readiness Painter::ready(const plat::Object* root, const plat::Object* overlay,
                                  bool take) {
  if (exact_) return Readiness::Ready;
  // Whether a draft may show depends on the covers above it, drafts too: all in first.
  if (draft_ > 1 && take)
    while (settle()) {
    }
  Readiness out = Readiness::Ready;
  const auto list = items(root, overlay);
  const std::size_t first = firstSeen(list);
  const std::size_t from = first ? underCover(list, first) : 0;
  // Where there are no threads a picture let go costs the frames to make again: kept there.
  if (take && kThreads) letGoUnseen(list, from);
  for (std::size_t i = from; i < list.size(); ++i) {
    const plat::Object& o = *list[i].o;
    if (!o.picture || o.picture->asset.empty() || byte(o.picture->tint.a * list[i].opacity) == 0)
      continue;
    int w = 0, h = 0;
    pictureSize(o.rect, w, h);
    if (w <= 0 || h <= 0) continue;
    const std::string& asset = o.picture->asset;
    const std::string key = pictureKey(asset, w, h);
    if (pics_.count(key) || badFiles_.count(assets_ + "/" + asset)) continue;
    if (drafted(w, h)) {
      const std::string draft = pictureKey(asset, w / draft_, h / draft_);
      auto job = jobs_.find(draft);
      if (!pics_.count(draft)) {
        if (job == jobs_.end()) start(draft, asset, w / draft_, h / draft_, draftCache_, false);
        if (i < first || (job != jobs_.end() && job->second.task->done() && !take)) continue;
        return Readiness::Waiting;
      }
      // A draft shows only under a cover; a flat one is drawn as its picture would be.
      if (pics_[draft].flat || coverAbove(list, i) >= kDraftCover) {
        out = Readiness::Provisional;
        continue;
      }
      if (i < first) continue;
      auto whole = jobs_.find(key);
      if (whole == jobs_.end()) {
        start(key, asset, w, h, draftCache_, false);
      } else if (whole->second.task->done() && !take) {
        continue;
      } else if (whole->second.task->done()) {
        upload(key, asset, whole->second);
        jobs_.erase(whole);
        continue;
      }
      return Readiness::Waiting;
    }
    auto job = jobs_.find(key);
    if (job != jobs_.end() && job->second.task->done()) {
      // Under a cover it is not drawn yet: made a texture in a step that draws nothing, or when
      // the cover lifts, not in this frame.
      if (!take || i < first) continue;
      if (upload(key, asset, job->second) || badFiles_.count(assets_ + "/" + asset)) {
        jobs_.erase(job);
        continue;
      }
    }
    if (i < first) {
      // Under a cover: made now, needed once it lifts, if there is room for it.
      if (job == jobs_.end() && roomFor(w, h)) start(key, asset, w, h, nullptr, false);
      continue;
    }
    if (job == jobs_.end() || (job->second.ahead && job->second.task->takeOver())) {
      if (job != jobs_.end()) jobs_.erase(job);
      start(key, asset, w, h, nullptr, false);  // needed now: before anything made ahead
    }
    if (anySize(asset)) {
      out = Readiness::Provisional;
    } else {
      return Readiness::Waiting;
    }
  }
  return out;
}

// Before a frame's pictures are made: the large textures it has no use for go now, not after
// the frame (which trim() sees to), so that a frame held while it waits for several new
// pictures does not hold the old ones too. Kept: what it draws or what a cover hides in it
// (from `from` up), and what comes next.
void Painter::letGoUnseen(const std::vector<Item>& list, std::size_t from) {
  if (exact_) return;
  std::set<std::string> keep(next_.begin(), next_.end());
  for (std::size_t i = from; i < list.size(); ++i) {
    const plat::Object& o = *list[i].o;
    if (!o.picture) continue;
    int w = 0, h = 0;
    pictureSize(o.rect, w, h);
    keep.insert(pictureKey(o.picture->asset, w, h));
  }
  for (auto it = pics_.begin(); it != pics_.end();) {
    if (it->second.bytes <= kSmallPicture || keep.count(it->first)) {
      ++it;
      continue;
    }
    it = letGo(it);
  }
}

std::map<std::string, Painter::Pic>::iterator Painter::letGo(
    std::map<std::string, Pic>::iterator it) {
  if (it->second.tex) SDL_DestroyTexture(it->second.tex);
  if (it->second.original) SDL_FreeSurface(it->second.original);
  picBytes_ -= it->second.bytes;
  return pics_.erase(it);
}

void Painter::draw(const plat::Object* root, const plat::Object* overlay, const SDL_Rect* clip) {
  ++draws_;
  if (laying_.valid()) laid_ = laying_.get();
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
  const auto list = items(root, overlay);
  bool covered = false;
  const std::size_t first = firstSeen(list, SIZE_MAX, &covered);
  if (exact_) {
    SDL_RenderClear(r_);
  } else {
    // The bars are black; the tree is drawn inside the canvas, and only inside `clip`. Under a
    // picture that covers the whole canvas there is nothing to clear.
    SDL_Rect area = canvasArea();
    if (clip) {
      SDL_Rect both;
      if (!SDL_IntersectRect(&area, clip, &both)) both = {0, 0, 0, 0};
      area = both;
      SDL_RenderSetClipRect(r_, clip);
    } else {
      SDL_RenderSetClipRect(r_, nullptr);
    }
    if (covered) {
      int w = 0, h = 0;
      SDL_GetRendererOutputSize(r_, &w, &h);
      const SDL_Rect c = canvasArea();
      const SDL_Rect bars[] = {{0, 0, w, c.y},
                               {0, c.y + c.h, w, h - c.y - c.h},
                               {0, c.y, c.x, c.h},
                               {c.x + c.w, c.y, w - c.x - c.w, c.h}};
      for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(r_, &bar);
    } else {
      SDL_RenderClear(r_);
    }
    SDL_RenderSetClipRect(r_, &area);
  }
  // Hidden under a cover for now, but still shown: what would show if the cover lifted keeps its
  // texture; what lies under a second cover (the pages of a chapter stacked up) does not.
  for (std::size_t i = first ? underCover(list, first) : 0; i < first; ++i) {
    const plat::Object& o = *list[i].o;
    if (!o.picture) continue;
    int w = 0, h = 0;
    pictureSize(o.rect, w, h);
    if (auto it = pics_.find(pictureKey(o.picture->asset, w, h)); it != pics_.end())
      it->second.used = draws_;
  }
  for (std::size_t i = first; i < list.size(); ++i) {
    const plat::Object& o = *list[i].o;
    if (o.picture) drawPicture(o, list[i].opacity, list[i].shade);
    if (o.label) drawLabel(o, list[i].opacity, list[i].shade);
  }
  if (!exact_) SDL_RenderSetClipRect(r_, nullptr);
  freeLaid(laid_);  // labels that changed since they were laid out
  trim();
}

void Painter::copy(SDL_Texture* tex, SDL_Surface*& original, Uint32& baked, bool opaque,
                   SDL_Color c, const SDL_Rect& dst) {
  if (exact_ || !software_ || opaque) {
    // A plain copy is several times faster than blending on the software renderer.
    SDL_SetTextureBlendMode(tex, opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_RenderCopy(r_, tex, nullptr, &dst);
    return;
  }
  // The software renderer blends a texture under colour or opacity in generic C, pixel by
  // pixel; with both put into its pixels it takes the fast path for per-pixel alpha.
  const Uint32 want = (Uint32(c.r) << 24) | (Uint32(c.g) << 16) | (Uint32(c.b) << 8) | c.a;
  if (want != baked) {
    void* px = nullptr;
    int pitch = 0;
    int w = 0, h = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &w, &h);
    if (SDL_LockTexture(tex, nullptr, &px, &pitch) != 0) {
      // Not one of its own textures (made for a screenshot): the renderer does it the slow way.
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
      SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(tex, c.a);
      SDL_RenderCopy(r_, tex, nullptr, &dst);
      return;
    }
    if (want == 0xFFFFFFFFu && original) {
      // Drawn as it is again (a fade has ended): its own pixels go back into the texture and
      // the copy goes, rather than holding the picture twice while it shows.
      for (int y = 0; y < h; ++y)
        std::memcpy(
            static_cast<Uint8*>(px) + std::ptrdiff_t(y) * pitch,
            static_cast<const Uint8*>(original->pixels) + std::ptrdiff_t(y) * original->pitch,
            std::size_t(w) * 4);
      SDL_FreeSurface(original);
      original = nullptr;
      baked = want;
    } else {
      if (!original) {
        original = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, kTextureFormat);
        if (original)
          for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<Uint8*>(original->pixels) + std::ptrdiff_t(y) * original->pitch,
                        static_cast<const Uint8*>(px) + std::ptrdiff_t(y) * pitch,
                        std::size_t(w) * 4);
      }
      if (original && c.r == 255 && c.g == 255 && c.b == 255) {
        // Only the opacity changes (a fade): one table, for the alpha byte, and the colour
        // bytes as they are.
        Uint32 alut[256];
        for (Uint32 v = 0; v < 256; ++v)
          alut[v] = ((v * c.a + 127) / 255) << 24;
        for (int y = 0; y < h; ++y) {
          const auto* in = reinterpret_cast<const Uint32*>(
              static_cast<const Uint8*>(original->pixels) + std::ptrdiff_t(y) * original->pitch);
          auto* out =
              reinterpret_cast<Uint32*>(static_cast<Uint8*>(px) + std::ptrdiff_t(y) * pitch);
          for (int x = 0; x < w; ++x)
            out[x] = (in[x] & 0x00FFFFFFu) | alut[in[x] >> 24];
        }
        baked = want;
      } else if (original) {
        Uint32 lut[4][256];
        const Uint8 mod[4] = {c.b, c.g, c.r, c.a};
        for (int k = 0; k < 4; ++k)
          for (Uint32 v = 0; v < 256; ++v)
            lut[k][v] = ((v * mod[k] + 127) / 255) << (8 * k);
        for (int y = 0; y < h; ++y) {
          const auto* in = reinterpret_cast<const Uint32*>(
              static_cast<const Uint8*>(original->pixels) + std::ptrdiff_t(y) * original->pitch);
          auto* out =
              reinterpret_cast<Uint32*>(static_cast<Uint8*>(px) + std::ptrdiff_t(y) * pitch);
          for (int x = 0; x < w; ++x) {
            const Uint32 v = in[x];
            out[x] = lut[0][v & 255] | lut[1][(v >> 8) & 255] | lut[2][(v >> 16) & 255] |
                     lut[3][v >> 24];
          }
        }
        baked = want;
      }
      SDL_UnlockTexture(tex);
    }
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  SDL_RenderCopy(r_, tex, nullptr, &dst);
}

void Painter::drawPicture(const plat::Object& o, float opacity, float shade) {
  const plat::Picture& p = *o.picture;
  Uint8 alpha = byte(p.tint.a * opacity);
  if (alpha == 0 || p.asset.empty() || o.rect.w <= 0 || o.rect.h <= 0) return;
  int w = 0, h = 0;
  pictureSize(o.rect, w, h);
  if (w <= 0 || h <= 0) return;
  if (exact_) {
    Pic* pic = picture(p.asset, w, h);
    if (!pic) return;
    SDL_FRect dst{o.rect.x, o.rect.y, o.rect.w, o.rect.h};
    SDL_Texture* tex = pic->tex;
    // A plain copy is several times faster than blending on the software renderer.
    SDL_SetTextureBlendMode(tex,
                            pic->opaque && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(tex, byte(p.tint.r * shade), byte(p.tint.g * shade),
                           byte(p.tint.b * shade));
    SDL_SetTextureAlphaMod(tex, alpha);
    SDL_RenderCopyF(r_, tex, nullptr, &dst);
    return;
  }
  Pic* pic = picture(p.asset, w, h);
  if (!pic) pic = anySize(p.asset);  // after a resize, until it is made at the new size
  if (!pic) return;
  pic->used = pic->drawn = draws_;
  const SDL_Rect d = place(o.rect);
  if (pic->flat) {
    const auto mix = [&](Uint8 c, float t) { return byte(float(c) / 255.0f * t * shade); };
    SDL_SetRenderDrawBlendMode(r_, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r_, mix(pic->colour.r, p.tint.r), mix(pic->colour.g, p.tint.g),
                           mix(pic->colour.b, p.tint.b), alpha);
    SDL_RenderFillRect(r_, &d);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    return;
  }
  copy(pic->tex, pic->original, pic->baked, pic->opaque,
       {byte(p.tint.r * shade), byte(p.tint.g * shade), byte(p.tint.b * shade), alpha}, d);
}

std::string Painter::pictureKey(const std::string& asset, int w, int h) {
  return asset + "@" + std::to_string(w) + "x" + std::to_string(h);
}

void Painter::start(const std::string& key, const std::string& asset, int w, int h,
                    const PictureCache* cache, bool ahead) {
  PictureMaker::Source src;
  src.file = assets_ + "/" + asset;
  src.w = w;
  src.h = h;
  src.cache = cache;
  src.keep = cache != nullptr;
  // In slices where there are no threads, so that the frames go on; before the first frame
  // there are none to keep going, and a picture in one piece is read once, not once a band.
  src.sliced = !workers_->threaded() && draws_ > 0 && !whole_;
  // Made ahead on one core, so the frames and the display keep the others.
  src.threads = ahead || !kThreads ? 1 : std::clamp(usableCores(), 1, 8);
  src.pack = !exact_;
  src.window = !exact_;
  if (!exact_) {
    if (auto kept = packed_.find(key); kept != packed_.end()) {
      src.packed = kept->second.packed;
      src.cache = nullptr;
      kept->second.used = draws_;
    }
  }
  auto maker = std::make_shared<PictureMaker>(std::move(src));
  Job job;
  job.asset = asset;
  job.bytes = std::size_t(w) * std::size_t(h) * 4;
  job.maker = maker;
  job.ahead = ahead;
  job.task = workers_->add(
      [maker] {
        if (!maker->step()) return false;
        maker->findFlat();
        return true;
      },
      !ahead);
  jobs_[key] = std::move(job);
}

void Painter::drop(std::map<std::string, Job>::iterator it) {
  it->second.task->cancel();
  jobs_.erase(it);
}

void Painter::keepPacked(const std::string& key, std::shared_ptr<const Packed> p) {
  if (!p) return;
  auto& k = packed_[key];
  if (k.packed) packedBytes_ -= k.packed->size();
  k.packed = std::move(p);
  k.used = draws_;
  packedBytes_ += k.packed->size();
}

void Painter::prefetch(const plat::Object* root, const PictureCache* cache) {
  const auto list = items(root);
  for (const Item& it : list) {
    const plat::Object& o = *it.o;
    if (!o.picture || o.picture->asset.empty() || o.rect.w <= 0 || o.rect.h <= 0) continue;
    int w = 0, h = 0;
    pictureSize(o.rect, w, h);
    if (w <= 0 || h <= 0) continue;
    if (drafted(w, h)) {
      w /= draft_;
      h /= draft_;
      cache = draftCache_;
    }
    std::string key = pictureKey(o.picture->asset, w, h);
    if (!pics_.count(key) && !jobs_.count(key) &&
        !badFiles_.count(assets_ + "/" + o.picture->asset))
      start(key, o.picture->asset, w, h, cache, false);
  }
}

float Painter::coverAbove(const std::vector<Item>& list, std::size_t i) {
  float through = 1;
  for (std::size_t j = i + 1; j < list.size(); ++j) {
    const plat::Object& o = *list[j].o;
    if (!o.picture || o.picture->asset.empty()) continue;
    if (!coversAll(o.rect)) continue;
    const Pic* p = anySize(o.picture->asset);
    if (p && p->flat) through *= 1 - std::clamp(o.picture->tint.a * list[j].opacity, 0.0f, 1.0f);
  }
  return 1 - through;
}

bool Painter::drafted(int w, int h) const {
  return draft_ > 1 && !exact_ && std::size_t(w) * std::size_t(h) * 4 > kSmallPicture &&
         w >= draft_ && h >= draft_;
}

void Painter::draftFirst(int divisor, const PictureCache* cache) {
  draft_ = std::max(1, divisor);
  draftCache_ = cache;
}

void Painter::finishDrafts(const plat::Object* root, const plat::Object* overlay, double seconds) {
  if (draft_ <= 1) return;
  const int divisor = draft_;
  draft_ = 1;
  std::vector<std::string> making;
  whole_ = true;
  for (const Item& it : items(root, overlay)) {
    const plat::Object& o = *it.o;
    if (!o.picture || o.picture->asset.empty()) continue;
    int w = 0, h = 0;
    pictureSize(o.rect, w, h);
    if (w <= 0 || h <= 0) continue;
    const std::string& asset = o.picture->asset;
    const std::string key = pictureKey(asset, w, h);
    auto draft = pics_.find(pictureKey(asset, w / divisor, h / divisor));
    if (draft == pics_.end() || draft->second.flat || pics_.count(key) || jobs_.count(key))
      continue;
    start(key, asset, w, h, draftCache_, false);
    making.push_back(key);
  }
  whole_ = false;
  draftCache_ = nullptr;
  if (workers_->threaded()) return;  // they are being made already
  const Uint64 t0 = SDL_GetPerformanceCounter();
  const double freq = double(SDL_GetPerformanceFrequency());
  auto pending = [&] {
    return std::any_of(making.begin(), making.end(), [&](const std::string& k) {
      auto j = jobs_.find(k);
      return j != jobs_.end() && !j->second.task->done();
    });
  };
  while (pending() && double(SDL_GetPerformanceCounter() - t0) / freq < seconds)
    workers_->run(0);
}

void Painter::idle(double seconds) {
  workers_->run(seconds);
}

bool Painter::busy() const {
  return !jobs_.empty();
}

bool Painter::settle() {
  if (exact_) return false;
  for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
    if (!it->second.task->done()) continue;
    upload(it->first, it->second.asset, it->second);
    jobs_.erase(it);
    return true;
  }
  return false;
}

void Painter::lookAhead(const plat::Object* root) {
  constexpr std::size_t kAhead = 2;  // pictures made ahead at a time: each page is 8 MB
  if (!root) return;
  struct Want {
    std::string key, asset;
    int w, h;
  };
  // The hidden pictures cut into runs by the full-canvas pictures shown: what comes next is in
  // the run above the top one shown (the next pages), else in the runs beneath (the pages under
  // a title or a cover that will lift).
  std::vector<std::vector<Want>> runs(1);
  std::set<std::string> shownKeys;
  auto visit = [&](auto&& self, const plat::Object& o, float opacity) -> void {
    if (!o.active) opacity = 0;
    if (o.group) opacity *= std::clamp(o.group->opacity, 0.0f, 1.0f);
    if (o.picture && !o.picture->asset.empty() && o.rect.w > 0 && o.rect.h > 0) {
      const plat::Rect& r = o.rect;
      int w = 0, h = 0;
      pictureSize(r, w, h);
      std::string key = pictureKey(o.picture->asset, w, h);
      // Shown as draw() decides it: a picture too faint for one step of alpha is not drawn.
      if (opacity > 0 && byte(o.picture->tint.a * opacity) > 0) {
        if (r.x <= 0 && r.y <= 0 && r.x + r.w >= kCanvasW && r.y + r.h >= kCanvasH)
          runs.emplace_back();
        shownKeys.insert(std::move(key));
      } else if (w > 0 && h > 0) {
        // Made already or not: the next ones are the next ones, and trim() keeps what is named
        // here (left out once made, they were let go and made again every other frame).
        runs.back().push_back({std::move(key), o.picture->asset, w, h});
      }
    }
    for (const auto& c : o.children)
      self(self, *c, opacity);
  };
  visit(visit, *root, 1.0f);
  std::vector<Want> next;
  for (auto run = runs.rbegin(); run != runs.rend() && next.size() < kAhead; ++run)
    for (Want& x : *run) {
      if (next.size() == kAhead) break;
      if (!badFiles_.count(assets_ + "/" + x.asset) &&
          std::none_of(next.begin(), next.end(), [&](const Want& y) { return y.key == x.key; }))
        next.push_back(std::move(x));
    }
  next_.clear();
  for (const Want& x : next)
    next_.push_back(x.key);

  for (auto it = jobs_.begin(); it != jobs_.end();) {
    const bool wanted =
        std::any_of(next.begin(), next.end(), [&](const Want& x) { return x.key == it->first; });
    if (!it->second.ahead || wanted) {
      ++it;
    } else if (shownKeys.count(it->first)) {
      it->second.ahead = false;  // one that is shown now stays for draw() to pick up
      ++it;
    } else {
      auto gone = it++;
      drop(gone);  // no longer wanted
    }
  }
  // One at a time, so that the one needed first has the machine to itself.
  auto busyAhead = [&] {
    return std::any_of(jobs_.begin(), jobs_.end(),
                       [](const auto& j) { return j.second.ahead && !j.second.task->done(); });
  };
  for (Want& x : next) {
    if (jobs_.count(x.key) || pics_.count(x.key)) continue;
    if (busyAhead() || !roomFor(x.w, x.h)) return;
    start(x.key, x.asset, x.w, x.h, nullptr, true);
  }
}
Painter::Pic* Painter::upload(const std::string& key, const std::string& asset, Job& job) {
  PictureMaker& m = *job.maker;
  const std::string file = assets_ + "/" + asset;
  if (!m.note.empty() && log_) log_(m.note);
  m.note.clear();
  if (!m.entry.empty()) cacheEntries_.insert(m.entry);
  if (!exact_ && m.packed) keepPacked(key, m.packed);
  SDL_Surface* s = m.take();
  if (!s) {
    fileProblem(file, m.error);
    return nullptr;
  }
  Pic pic;
  pic.asset = asset;
  pic.opaque = m.opaque;
  pic.w = s->w;
  pic.h = s->h;
  if (m.flat && !exact_) {
    SDL_FreeSurface(s);
    pic.flat = true;
    pic.colour = m.colour;
    pic.used = draws_;
    opaque_.insert(key);
    return &pics_.insert_or_assign(key, pic).first->second;
  }
  if (pic.opaque && s->format->format == kTextureFormat) {
    // Opaque, in the layout of the ones with an alpha channel: made without one, the same bytes.
    pic.tex = SDL_CreateTexture(r_, kCanvasFormat, SDL_TEXTUREACCESS_STATIC, s->w, s->h);
    if (pic.tex && SDL_UpdateTexture(pic.tex, nullptr, s->pixels, s->pitch) != 0) {
      SDL_DestroyTexture(pic.tex);
      pic.tex = nullptr;
    }
  } else if (!exact_ && software_ && !pic.opaque) {
    // Its pixels take the colour and opacity it is drawn with (see copy()).
    pic.tex = SDL_CreateTexture(r_, kTextureFormat, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
    if (pic.tex && SDL_UpdateTexture(pic.tex, nullptr, s->pixels, s->pitch) != 0) {
      SDL_DestroyTexture(pic.tex);
      pic.tex = nullptr;
    }
  } else {
    pic.tex = SDL_CreateTextureFromSurface(r_, s);
  }
  pic.bytes = std::size_t(s->w) * std::size_t(s->h) * 4;
  if (pic.opaque) opaque_.insert(key);
  SDL_FreeSurface(s);
  if (!pic.tex) {
    fileProblem(file, "cannot make a texture of the picture " + file + ": " + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureScaleMode(pic.tex, SDL_ScaleModeLinear);
  picBytes_ += pic.bytes;
  pic.used = draws_;
  return &pics_.insert_or_assign(key, pic).first->second;
}

Painter::Pic* Painter::picture(const std::string& asset, int w, int h) {
  const std::string file = assets_ + "/" + asset;
  const std::string key = pictureKey(asset, w, h);
  auto it = pics_.find(key);
  if (it != pics_.end()) {
    it->second.used = draws_;
    return &it->second;
  }
  if (badFiles_.count(file)) return nullptr;
  auto job = jobs_.find(key);
  if (!exact_) {
    // In a window nothing is waited for: a picture not made yet is drawn once it is.
    if (job == jobs_.end() || !job->second.task->done()) return nullptr;
    Pic* p = upload(key, asset, job->second);
    jobs_.erase(job);
    return p;
  }
  if (job == jobs_.end()) {
    start(key, asset, w, h, nullptr, false);
    job = jobs_.find(key);
  }
  Job& j = job->second;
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
  Pic* p = upload(key, asset, j);
  jobs_.erase(job);
  return p;
}

Painter::Pic* Painter::anySize(const std::string& asset) {
  for (auto& [k, p] : pics_)
    if (p.asset == asset && (p.tex || p.flat)) return &p;
  return nullptr;
}

void Painter::freeText(Text& t) {
  for (Line& l : t.lines) {
    if (l.tex) SDL_DestroyTexture(l.tex);
    if (l.original) SDL_FreeSurface(l.original);
  }
  t.lines.clear();
}

int Painter::renderPx(float size) const {
  const float s = exact_ ? 1.0f : box_.scale;
  return std::max(1, int(std::lround(size * s)));
}

Painter::Laid Painter::layout(Fonts& fonts, const plat::Label& l, float width, int renderPx) {
  Laid out{std::string(l.shown()), l.revision, int(std::lround(l.size)), renderPx, width, 0, {}};
  TTF_Font* font = fonts.get(out.px);
  TTF_Font* drawn = renderPx == out.px ? font : fonts.get(renderPx);
  if (!font || !drawn) return out;
  out.lineHeight = TTF_FontHeight(drawn);
  std::string buf;
  // Lines are broken at the canvas's size, so they are the same at every window size.
  auto measure = [&](std::string_view s) {
    buf.assign(s);
    int w = 0, h = 0;
    TTF_SizeUTF8(font, buf.c_str(), &w, &h);
    return float(w);
  };
  // Drawn in white and coloured at draw time, so a colour change costs nothing.
  const SDL_Color white{255, 255, 255, 255};
  for (const std::string& line : breakLines(out.text, width, measure))
    out.lines.push_back(line.empty() ? nullptr
                                     : TTF_RenderUTF8_Blended(drawn, line.c_str(), white));
  return out;
}

Painter::Laid Painter::laidOut(const plat::Label& l, float width, int renderPx) {
  if (!textCache_ || fonts_.identity().empty()) return layout(fonts_, l, width, renderPx);
  std::string key = fonts_.identity();
  const int px = int(std::lround(l.size));
  char sizes[64];
  std::snprintf(sizes, sizeof sizes, "/%d/%d/%a/", px, renderPx, double(width));
  key += sizes;
  key += l.shown();
  const PictureCache::Entry e = textCache_->entryForText(key);
  Laid kept{std::string(l.shown()), l.revision, px, renderPx, width, 0, {}};
  std::string problem;
  if (PictureCache::readText(e, kept.lineHeight, kept.lines, problem)) return kept;
  if (!problem.empty() && log_) log_(problem);
  Laid out = layout(fonts_, l, width, renderPx);
  if (out.lineHeight > 0) PictureCache::writeText(e, out.lineHeight, out.lines);  // the font opened
  return out;
}

void Painter::freeLaid(LaidMap& m) {
  for (auto& [o, laid] : m)
    for (SDL_Surface* s : laid.lines)
      if (s) SDL_FreeSurface(s);
  m.clear();
}

void Painter::buildText(Text& t, Laid laid) {
  freeText(t);
  t.text = std::move(laid.text);
  t.revision = laid.revision;
  t.px = laid.px;
  t.renderPx = laid.renderPx;
  t.width = laid.width;
  t.lineHeight = laid.lineHeight;
  const bool bake = !exact_ && software_;
  for (SDL_Surface* s : laid.lines) {
    Line out;
    if (s) {
      out.w = s->w;
      out.h = s->h;
      if (bake && s->format->format == kTextureFormat) {
        out.tex = SDL_CreateTexture(r_, kTextureFormat, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
        if (out.tex) SDL_UpdateTexture(out.tex, nullptr, s->pixels, s->pitch);
        out.original = s;
      } else {
        out.tex = SDL_CreateTextureFromSurface(r_, s);
        SDL_FreeSurface(s);
      }
      if (out.tex) SDL_SetTextureBlendMode(out.tex, SDL_BLENDMODE_BLEND);
    }
    t.lines.push_back(out);
  }
}

Painter::Text* Painter::text(const plat::Object& o) {
  const plat::Label& l = *o.label;
  Text& t = texts_[&o];
  const int px = int(std::lround(l.size)), rpx = renderPx(l.size);
  auto same = [&](const auto& x) {
    // The text is compared too: a new scene may reuse an old object's address.
    return x.revision == l.revision && x.px == px && x.renderPx == rpx && x.width == o.rect.w &&
           x.text == l.shown();
  };
  if (t.used == 0 || !same(t)) {
    auto laid = laid_.find(&o);
    if (laid != laid_.end() && same(laid->second)) {
      buildText(t, std::move(laid->second));
      laid_.erase(laid);
    } else {
      buildText(t, laidOut(l, o.rect.w, rpx));
    }
  }
  t.used = draws_;
  return &t;
}

void Painter::prepareText(const plat::Object* root) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  (void)root;
  return;
#endif
  if (!root || laying_.valid()) return;
  // What to lay out is read here: the tree may change before the other thread gets to it.
  struct Todo {
    const plat::Object* o;
    plat::Label label;
    float width;
    int renderPx;
  };
  std::vector<Todo> todo;
  auto visit = [&](auto&& self, const plat::Object& o, float opacity) -> void {
    if (!o.active) return;
    if (o.group) opacity *= o.group->opacity;
    if (opacity <= 0) return;
    if (o.label && !o.label->shown().empty() && o.label->color.a > 0)
      todo.push_back({&o, *o.label, o.rect.w, renderPx(o.label->size)});
    for (const auto& c : o.children)
      self(self, *c, opacity);
  };
  visit(visit, *root, 1.0f);
  try {
    laying_ = std::async(std::launch::async, [this, todo = std::move(todo)] {
      LaidMap out;
      for (const Todo& t : todo)
        out.emplace(t.o, layout(fonts_, t.label, t.width, t.renderPx));
      return out;
    });
  } catch (const std::system_error&) {
    // no threads here: draw() lays the labels out itself
  }
}

// Calls `f(line, dst)` for each line of the label as it is drawn, in output pixels.
template <class F>
static void eachLine(const plat::Label& l, const plat::Rect& r, float scale, float ox, float oy,
                     const std::vector<Painter::LineBox>& lines, int lineHeight, F&& f) {
  const float pitch = l.size * l.lineSpacing * scale;
  const float blockH = pitch * float(lines.size() - 1) + float(lineHeight);
  const float rw = r.w * scale, rh = r.h * scale;
  float y = oy + r.y * scale;
  if (l.valign == plat::VAlign::Middle) y += (rh - blockH) / 2;
  if (l.valign == plat::VAlign::Bottom) y += rh - blockH;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    float x = ox + r.x * scale;
    const float w = float(lines[i].w);
    if (l.align == plat::Align::Center) x += (rw - w) / 2;
    if (l.align == plat::Align::Right) x += rw - w;
    // Whole pixels keep glyphs sharp on renderers that filter.
    f(i, SDL_Rect{int(std::lround(x)), int(std::lround(y)), lines[i].w, lines[i].h});
    y += pitch;
  }
}

void Painter::drawLabel(const plat::Object& o, float opacity, float shade) {
  const plat::Label& l = *o.label;
  Uint8 alpha = byte(l.color.a * opacity);
  if (alpha == 0 || l.shown().empty()) return;
  Text* t = text(o);
  if (t->lines.empty()) return;
  std::vector<LineBox> boxes;
  for (const Line& line : t->lines)
    boxes.push_back({line.w, line.h});
  const float scale = exact_ ? 1.0f : box_.scale;
  const float ox = exact_ ? 0.0f : box_.x, oy = exact_ ? 0.0f : box_.y;
  const SDL_Color c{byte(l.color.r * shade), byte(l.color.g * shade), byte(l.color.b * shade),
                    alpha};
  eachLine(l, o.rect, scale, ox, oy, boxes, t->lineHeight, [&](std::size_t i, SDL_Rect dst) {
    Line& line = t->lines[i];
    if (!line.tex) return;
    if (exact_) {
      SDL_SetTextureColorMod(line.tex, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(line.tex, c.a);
      SDL_RenderCopy(r_, line.tex, nullptr, &dst);
    } else {
      copy(line.tex, line.original, line.baked, false, c, dst);
    }
  });
}

SDL_Rect Painter::labelArea(const plat::Object& o) {
  SDL_Rect area = exact_ ? SDL_Rect{int(o.rect.x), int(o.rect.y), int(std::ceil(o.rect.w)),
                                    int(std::ceil(o.rect.h))}
                         : place(o.rect);
  area = {area.x - 1, area.y - 1, area.w + 2, area.h + 2};
  if (!o.label || o.label->shown().empty()) return area;
  Text* t = text(o);
  std::vector<LineBox> boxes;
  for (const Line& line : t->lines)
    boxes.push_back({line.w, line.h});
  if (boxes.empty()) return area;
  const float scale = exact_ ? 1.0f : box_.scale;
  const float ox = exact_ ? 0.0f : box_.x, oy = exact_ ? 0.0f : box_.y;
  eachLine(*o.label, o.rect, scale, ox, oy, boxes, t->lineHeight, [&](std::size_t, SDL_Rect dst) {
    SDL_Rect both;
    SDL_UnionRect(&area, &dst, &both);
    area = both;
  });
  return area;
}

void Painter::sceneChanged(const plat::Object* root, const plat::Object* overlay) {
  if (exact_) return;
  // The old scene's pictures can no longer be drawn: all but those the new one shows go now,
  // before its own are made, rather than after its first frame.
  std::set<std::string> shown;
  for (const Item& it : items(root, overlay)) {
    const plat::Object& o = *it.o;
    if (!o.picture) continue;
    int w = 0, h = 0;
    pictureSize(o.rect, w, h);
    shown.insert(pictureKey(o.picture->asset, w, h));
  }
  next_.clear();
  // The old scene's labels are gone with their objects.
  for (auto& [o, t] : texts_)
    freeText(t);
  texts_.clear();
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if (it->second.ahead && !shown.count(it->first)) {
      auto gone = it++;
      drop(gone);
    } else {
      ++it;
    }
  }
  for (auto it = pics_.begin(); it != pics_.end();) {
    if (shown.count(it->first)) {
      ++it;
      continue;
    }
    it = letGo(it);
  }
}

void Painter::trim() {
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (it->second.used + kTextKeep < draws_) {
      freeText(it->second);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
  if (exact_) {
    // Pictures not drawn this time go, oldest first, once they take more than the budget.
    while (picBytes_ > kPictureBudget) {
      auto oldest = pics_.end();
      for (auto it = pics_.begin(); it != pics_.end(); ++it)
        if (it->second.used < draws_ &&
            (oldest == pics_.end() || it->second.used < oldest->second.used))
          oldest = it;
      if (oldest == pics_.end()) break;
      letGo(oldest);
    }
    return;
  }
  // Textures for what is drawn; for what a cover hides and then what comes next, while there is
  // room (see roomFor()); of the rest only a few small ones, the latest used first. Each picture
  // let go is still kept packed.
  using It = std::map<std::string, Pic>::iterator;
  std::vector<It> held, unused;
  std::size_t large = 0;
  for (auto it = pics_.begin(); it != pics_.end(); ++it) {
    const Pic& p = it->second;
    if (p.drawn == draws_) {
      if (p.bytes > kSmallPicture) large += p.bytes;
    } else if (p.used == draws_ ||
               std::find(next_.begin(), next_.end(), it->first) != next_.end()) {
      held.push_back(it);
    } else {
      unused.push_back(it);
    }
  }
  auto rank = [&](It it) {
    if (it->second.used == draws_) return std::ptrdiff_t(-1);
    return std::find(next_.begin(), next_.end(), it->first) - next_.begin();
  };
  std::stable_sort(held.begin(), held.end(), [&](It a, It b) { return rank(a) < rank(b); });
  for (It it : held) {
    const std::size_t bytes = it->second.bytes;
    if (bytes <= kSmallPicture || large + bytes <= heldBudget()) {
      if (bytes > kSmallPicture) large += bytes;
      continue;
    }
    letGo(it);
  }
  std::sort(unused.begin(), unused.end(),
            [](const auto& a, const auto& b) { return a->second.used > b->second.used; });
  std::size_t small = 0;
  for (auto it : unused) {
    if (it->second.bytes <= kSmallPicture && small + it->second.bytes <= kSmallBudget) {
      small += it->second.bytes;
      continue;
    }
    letGo(it);
  }
  while (packedBytes_ > kPackedBudget) {
    auto oldest = packed_.begin();
    for (auto it = packed_.begin(); it != packed_.end(); ++it)
      if (it->second.used < oldest->second.used) oldest = it;
    packedBytes_ -= oldest->second.packed->size();
    packed_.erase(oldest);
  }
}

}  // namespace sdlfront
