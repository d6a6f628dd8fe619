#include "platform/sdl/texture_budget.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace sdlfront {

namespace {

// A picture's top and bottom rows, each the mean of its share of the row (ARGB).
Edges edgesOf(SDL_Surface* s) {
  Edges e;
  if (!s || s->w <= 0 || s->h <= 0 || s->format->BytesPerPixel != 4) return e;
  const bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
  for (int which = 0; which < 2; ++which) {
    const auto* row = reinterpret_cast<const Uint32*>(
        static_cast<const Uint8*>(s->pixels) + std::ptrdiff_t(which ? s->h - 1 : 0) * s->pitch);
    auto& out = which ? e.bottom : e.top;
    for (int k = 0; k < kEdgeSamples; ++k) {
      const int x0 = k * s->w / kEdgeSamples, x1 = std::max(x0 + 1, (k + 1) * s->w / kEdgeSamples);
      Uint32 sum[4] = {0, 0, 0, 0};
      for (int x = x0; x < x1 && x < s->w; ++x) {
        Uint8 r = 0, g = 0, b = 0, a = 0;
        SDL_GetRGBA(row[x], s->format, &r, &g, &b, &a);
        sum[0] += a;
        sum[1] += r;
        sum[2] += g;
        sum[3] += b;
      }
      const Uint32 n = Uint32(std::max(1, std::min(x1, s->w) - x0));
      out[std::size_t(k)] =
          ((sum[0] / n) << 24) | ((sum[1] / n) << 16) | ((sum[2] / n) << 8) | (sum[3] / n);
    }
  }
  if (locked) SDL_UnlockSurface(s);
  return e;
}

constexpr std::size_t kPictureBudget = 48u << 20;  // screenshots: picture textures kept unused
// In a window, textures are kept for what is shown and the pictures coming next; besides those
// only small ones (buttons, text boxes shown now and then), up to this much.
constexpr std::size_t kSmallBudget = 3u << 20;
// Of the large ones, those not drawn (under a cover, or coming next) are kept or made only while
// all the textures together take no more than this many whole pictures at the window's size:
// when a frame itself draws a stack of pictures, nothing more is held besides.
constexpr std::size_t kHeldPictures = 6;
// Pictures let go are kept packed in memory, up to this much, so that showing one again (the
// start menu after each chapter) means unpacking it rather than rasterising it.
constexpr std::size_t kPackedBudget = 8u << 20;

}  // namespace

TextureBudget::TextureBudget(const Output& out, std::string assets, LogFn log)
    : out_(out), assets_(std::move(assets)), log_(std::move(log)), jobs_(out) {}

TextureBudget::~TextureBudget() {
  for (auto& [k, p] : pics_) {
    if (p.tex) SDL_DestroyTexture(p.tex);
    if (p.original) SDL_FreeSurface(p.original);
  }
}

std::string TextureBudget::pictureKey(const std::string& asset, int w, int h) {
  return asset + "@" + std::to_string(w) + "x" + std::to_string(h);
}

TextureBudget::Pic* TextureBudget::find(const std::string& key) {
  auto it = pics_.find(key);
  return it == pics_.end() ? nullptr : &it->second;
}

bool TextureBudget::bad(const std::string& asset) const {
  return badFiles_.count(assets_ + "/" + asset) > 0;
}

bool TextureBudget::knownOpaque(const std::string& key) const {
  if (opaque_.count(key)) return true;
  // Made but not a texture yet (the first frame of a launch).
  auto job = jobs_.all().find(key);
  return job != jobs_.all().end() && job->second.task->done() && job->second.maker->opaque;
}

PictureJobs::Job* TextureBudget::making(const std::string& key) {
  auto it = jobs_.all().find(key);
  return it == jobs_.all().end() ? nullptr : &it->second;
}

void TextureBudget::start(const std::string& key, const std::string& asset, int w, int h,
                          const PictureCache* cache, bool ahead) {
  std::shared_ptr<const Packed> packed;
  if (!out_.exact) {
    if (auto kept = packed_.find(key); kept != packed_.end()) {
      packed = kept->second.packed;
      kept->second.used = draws_;
    }
  }
  if (!cache && !out_.exact) cache = keep_;
  jobs_.start(key, asset, assets_ + "/" + asset, w, h, cache, std::move(packed), ahead);
}

void TextureBudget::packAhead(const plat::Object* root, const plat::Object* overlay) {
  toPack_.clear();
  if (!keep_ || out_.exact) return;
  std::set<std::string> seen;
  auto visit = [&](auto&& self, const plat::Object& o) -> void {
    if (o.picture && !o.picture->asset.empty() && o.rect.w > 0 && o.rect.h > 0) {
      int w = 0, h = 0;
      out_.pictureSize(o.rect, w, h);
      std::string key = pictureKey(o.picture->asset, w, h);
      if (w > 0 && h > 0 && seen.insert(key).second)
        toPack_.push_back({std::move(key), o.picture->asset, w, h});
    }
    for (const auto& c : o.children)
      self(self, *c);
  };
  for (const plat::Object* r : {root, overlay})
    if (r) visit(visit, *r);
  // Taken from the back: the pictures first in the tree (the first pages) first.
  std::reverse(toPack_.begin(), toPack_.end());
}

bool TextureBudget::adopt(const std::string& key, bool now) {
  auto it = jobs_.all().find(key);
  if (it == jobs_.all().end()) return false;
  PictureJobs::Job& j = it->second;
  if (j.packOnly) {
    if (j.task->done() && !j.maker->surface) {
      jobs_.all().erase(it);
      return false;
    }
    j.packOnly = false;
    j.maker->keepOnly = false;
  }
  if (now && j.ahead) jobs_.hurry(j);
  return true;
}

bool TextureBudget::packNext() {
  if (!keep_ || out_.exact) return false;
  // Only on a worker with nothing else to do: what the frames need, and the next pictures, go
  // first.
  for (const auto& [k, j] : jobs_.all())
    if (!j.task->done()) return true;
  while (!toPack_.empty()) {
    ToPack p = std::move(toPack_.back());
    toPack_.pop_back();
    if (pics_.count(p.key) || jobs_.all().count(p.key) || packed_.count(p.key) || bad(p.asset))
      continue;
    jobs_.start(p.key, p.asset, assets_ + "/" + p.asset, p.w, p.h, keep_, nullptr, true, true);
    return true;
  }
  return false;
}

void TextureBudget::drop(const std::string& key) {
  if (auto it = jobs_.all().find(key); it != jobs_.all().end()) jobs_.drop(it);
}

TextureBudget::Pic* TextureBudget::take(const std::string& key) {
  auto it = jobs_.all().find(key);
  if (it == jobs_.all().end()) return nullptr;
  Pic* p = upload(key, it->second.asset, it->second);
  jobs_.all().erase(it);
  return p;
}

std::size_t TextureBudget::heldBudget() const {
  const SDL_Rect c = out_.canvasArea();
  return kHeldPictures * std::size_t(std::max(c.w, 1)) * std::size_t(std::max(c.h, 1)) * 4;
}

bool TextureBudget::roomFor(int w, int h) const {
  const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
  if (bytes <= kSmallPicture) return true;
  std::size_t large = bytes;
  for (const auto& [k, p] : pics_)
    if (p.bytes > kSmallPicture) large += p.bytes;
  for (const auto& [k, j] : jobs_.all())
    if (j.bytes > kSmallPicture && !pics_.count(k) && !j.packOnly) large += j.bytes;
  return large <= heldBudget();
}

void TextureBudget::letGoUnseen(const std::set<std::string>& keep) {
  if (out_.exact) return;
  for (auto it = pics_.begin(); it != pics_.end();) {
    if (it->second.bytes <= kSmallPicture || keep.count(it->first) ||
        std::find(next_.begin(), next_.end(), it->first) != next_.end()) {
      ++it;
      continue;
    }
    it = letGo(it);
  }
}

std::map<std::string, TextureBudget::Pic>::iterator TextureBudget::letGo(
    std::map<std::string, Pic>::iterator it) {
  if (it->second.tex) SDL_DestroyTexture(it->second.tex);
  if (it->second.original) SDL_FreeSurface(it->second.original);
  picBytes_ -= it->second.bytes;
  return pics_.erase(it);
}

void TextureBudget::keepPacked(const std::string& key, std::shared_ptr<const Packed> p) {
  if (!p) return;
  auto& k = packed_[key];
  if (k.packed) packedBytes_ -= k.packed->size();
  k.packed = std::move(p);
  k.used = draws_;
  packedBytes_ += k.packed->size();
}

bool TextureBudget::settle() {
  if (out_.exact) return false;
  for (auto it = jobs_.all().begin(); it != jobs_.all().end(); ++it) {
    if (!it->second.task->done()) continue;
    if (it->second.packOnly) {
      // Kept where pictures are kept (the maker wrote it there): nothing more to make of it.
      PictureMaker& m = *it->second.maker;
      if (!m.entry.empty()) cacheEntries_.insert(m.entry);
      if (!m.error.empty()) fileProblem(assets_ + "/" + it->second.asset, m.error);
      if (SDL_Surface* s = m.take()) SDL_FreeSurface(s);
      jobs_.all().erase(it);
      return true;
    }
    upload(it->first, it->second.asset, it->second);
    jobs_.all().erase(it);
    return true;
  }
  return false;
}

void TextureBudget::lookAhead(const plat::Object* root) {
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
      out_.pictureSize(r, w, h);
      std::string id = pictureKey(o.picture->asset, w, h);
      // Shown as draw() decides it: a picture too faint for one step of alpha is not drawn.
      if (opacity > 0 && byte(o.picture->tint.a * opacity) > 0) {
        if (r.x <= 0 && r.y <= 0 && r.x + r.w >= kCanvasW && r.y + r.h >= kCanvasH)
          runs.emplace_back();
        shownKeys.insert(std::move(id));
      } else if (w > 0 && h > 0) {
        // Made already or not: the next ones are the next ones, and trim() keeps what is named
        // here (left out once made, they were let go and made again every other frame).
        runs.back().push_back({std::move(id), o.picture->asset, w, h});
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

  for (auto it = jobs_.all().begin(); it != jobs_.all().end();) {
    const bool wanted =
        std::any_of(next.begin(), next.end(), [&](const Want& x) { return x.key == it->first; });
    if (wanted && !adopt(it->first, false)) {
      it = jobs_.all().begin();  // it ended without a picture, and is gone: look again
      continue;
    }
    if (!it->second.ahead || wanted || it->second.packOnly) {
      ++it;
    } else if (shownKeys.count(it->first)) {
      it->second.ahead = false;  // one that is shown now stays for draw() to pick up
      ++it;
    } else {
      auto gone = it++;
      jobs_.drop(gone);  // no longer wanted
    }
  }
  // One at a time, so that the one needed first has the machine to itself.
  auto busyAhead = [&] {
    return std::any_of(jobs_.all().begin(), jobs_.all().end(), [](const auto& j) {
      return j.second.ahead && !j.second.packOnly && !j.second.task->done();
    });
  };
  for (Want& x : next) {
    if (jobs_.all().count(x.key) || pics_.count(x.key)) continue;
    if (busyAhead() || !roomFor(x.w, x.h)) return;
    start(x.key, x.asset, x.w, x.h, nullptr, true);
  }
}

TextureBudget::Pic* TextureBudget::upload(const std::string& key, const std::string& asset,
                                          PictureJobs::Job& job) {
  PictureMaker& m = *job.maker;
  const std::string file = assets_ + "/" + asset;
  if (!m.note.empty() && log_) log_(m.note);
  m.note.clear();
  if (!m.entry.empty()) cacheEntries_.insert(m.entry);
  if (!out_.exact && m.packed) keepPacked(key, m.packed);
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
  if (m.flat && !out_.exact) {
    SDL_FreeSurface(s);
    pic.flat = true;
    pic.colour = m.colour;
    const Uint32 c =
        0xFF000000u | (Uint32(m.colour.r) << 16) | (Uint32(m.colour.g) << 8) | Uint32(m.colour.b);
    pic.edges.top.fill(c);
    pic.edges.bottom.fill(c);
    pic.used = draws_;
    opaque_.insert(key);
    ++made_;
    return &pics_.insert_or_assign(key, pic).first->second;
  }
  if (!out_.exact) pic.edges = edgesOf(s);
  if (pic.opaque && s->format->format == kTextureFormat) {
    // Opaque, in the layout of the ones with an alpha channel: made without one, the same bytes.
    pic.tex = SDL_CreateTexture(out_.renderer, kCanvasFormat, SDL_TEXTUREACCESS_STATIC, s->w, s->h);
    if (pic.tex && SDL_UpdateTexture(pic.tex, nullptr, s->pixels, s->pitch) != 0) {
      SDL_DestroyTexture(pic.tex);
      pic.tex = nullptr;
    }
  } else if (!out_.exact && out_.software && !pic.opaque) {
    // Its pixels take the colour and opacity it is drawn with (see Painter::copy()).
    pic.tex =
        SDL_CreateTexture(out_.renderer, kTextureFormat, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
    if (pic.tex && SDL_UpdateTexture(pic.tex, nullptr, s->pixels, s->pitch) != 0) {
      SDL_DestroyTexture(pic.tex);
      pic.tex = nullptr;
    }
  } else {
    pic.tex = SDL_CreateTextureFromSurface(out_.renderer, s);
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
  ++made_;
  pic.used = draws_;
  return &pics_.insert_or_assign(key, pic).first->second;
}

TextureBudget::Pic* TextureBudget::picture(const std::string& asset, int w, int h) {
  const std::string file = assets_ + "/" + asset;
  const std::string key = pictureKey(asset, w, h);
  auto it = pics_.find(key);
  if (it != pics_.end()) {
    it->second.used = draws_;
    return &it->second;
  }
  if (badFiles_.count(file)) return nullptr;
  auto job = jobs_.all().find(key);
  if (!out_.exact) {
    // In a window nothing is waited for: a picture not made yet is drawn once it is.
    if (job == jobs_.all().end() || !job->second.task->done() || job->second.packOnly)
      return nullptr;
    Pic* p = upload(key, asset, job->second);
    jobs_.all().erase(job);
    return p;
  }
  if (job == jobs_.all().end()) {
    start(key, asset, w, h, nullptr, false);
    job = jobs_.all().find(key);
  }
  PictureJobs::Job& j = job->second;
  jobs_.finish(j);
  Pic* p = upload(key, asset, j);
  jobs_.all().erase(job);
  return p;
}

TextureBudget::Pic* TextureBudget::anySize(const std::string& asset) {
  for (auto& [k, p] : pics_)
    if (p.asset == asset && (p.tex || p.flat)) return &p;
  return nullptr;
}

void TextureBudget::sceneChanged(const std::set<std::string>& shown) {
  next_.clear();
  for (auto it = jobs_.all().begin(); it != jobs_.all().end();) {
    if (it->second.ahead && !shown.count(it->first)) {
      auto gone = it++;
      jobs_.drop(gone);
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

void TextureBudget::trim() {
  if (out_.exact) {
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

void TextureBudget::fileProblem(const std::string& file, const std::string& what) {
  if (badFiles_.insert(file).second && log_) log_(what);
}

}  // namespace sdlfront
