#include "platform/sdl/canvas.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <system_error>
#include <utility>

#include "platform/sdl/linebreak.hpp"
#include "platform/sdl/svg.hpp"

namespace sdlfront {
namespace {

constexpr std::size_t kPictureBudget = 48u << 20;  // bytes of picture textures kept unused
constexpr std::uint64_t kTextKeep = 600;           // draws an unused text stays cached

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

// Whether every pixel of a picture is opaque.
bool opaque(SDL_Surface* s) {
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

// Painter ---------------------------------------------------------------------------------------

Painter::Painter(SDL_Renderer* renderer, std::string assets, Fonts& fonts, LogFn log)
    : r_(renderer), assets_(std::move(assets)), fonts_(fonts), log_(std::move(log)) {}

Painter::~Painter() {
  if (laying_.valid()) laid_ = laying_.get();
  freeLaid(laid_);
  for (auto& [k, f] : pending_)
    if (SDL_Surface* s = f.get().surface) SDL_FreeSurface(s);
  for (auto& f : dropped_)
    if (SDL_Surface* s = f.get().surface) SDL_FreeSurface(s);
  for (auto& [k, p] : pics_)
    if (p.tex) SDL_DestroyTexture(p.tex);
  for (auto& [o, t] : texts_)
    freeText(t);
}

void Painter::fileProblem(const std::string& file, const std::string& what) {
  if (badFiles_.insert(file).second && log_) log_(what);
}

void Painter::draw(const plat::Object* root, const plat::Object* overlay) {
  ++draws_;
  if (laying_.valid()) laid_ = laying_.get();
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
  SDL_RenderClear(r_);
  if (root) visit(*root, 1.0f, 1.0f);
  if (overlay) visit(*overlay, 1.0f, 1.0f);
  freeLaid(laid_);  // labels that changed since they were laid out
  trim();
}

void Painter::visit(const plat::Object& o, float opacity, float shade) {
  if (!o.active) return;
  if (o.group) opacity *= std::clamp(o.group->opacity, 0.0f, 1.0f);
  if (opacity <= 0) return;               // the whole subtree is invisible
  constexpr float kPressedShade = 0.72f;  // a pressed button and what is on it, darker
  if (o.button && o.button->pressed) shade *= kPressedShade;
  if (o.picture) drawPicture(o, opacity, shade);
  if (o.label) drawLabel(o, opacity, shade);
  for (const auto& c : o.children)
    visit(*c, opacity, shade);
}

void Painter::drawPicture(const plat::Object& o, float opacity, float shade) {
  const plat::Picture& p = *o.picture;
  Uint8 alpha = byte(p.tint.a * opacity);
  if (alpha == 0 || p.asset.empty() || o.rect.w <= 0 || o.rect.h <= 0) return;
  Pic* pic = picture(p.asset, int(std::lround(o.rect.w)), int(std::lround(o.rect.h)));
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
}

Painter::Loaded Painter::loadPicture(const std::string& file, int w, int h,
                                     const PictureCache* cache) {
  // Runs on other threads too; SDL keeps its error text per thread, so it is taken here.
  auto failed = [&](const std::string& what) {
    return Loaded{nullptr, what + " " + file + ": " + IMG_GetError(), false, {}, {}};
  };
  PictureCache::Entry entry;
  std::string note;
  if (cache) {
    entry = cache->entryFor(file, w, h);
    bool solid = false;
    if (SDL_Surface* kept = PictureCache::read(entry, w, h, solid, note))
      return {kept, {}, solid, entry.path, {}};
  }
  SDL_Surface* s = endsWith(file, ".svg") ? loadSvg(file, w, h) : IMG_Load(file.c_str());
  if (!s) return failed("cannot load the picture");
  if (s->format->format != kTextureFormat) {
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, kTextureFormat, 0);
    SDL_FreeSurface(s);
    s = c;
    if (!s) return failed("cannot convert the picture");
  }
  // Stretched once here rather than on every frame.
  if (s->w != w || s->h != h) {
    SDL_Surface* d = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, kTextureFormat);
    if (d && SDL_SoftStretchLinear(s, nullptr, d, nullptr) != 0) {
      SDL_FreeSurface(d);
      d = nullptr;
    }
    SDL_FreeSurface(s);
    s = d;
    if (!s) return failed("cannot stretch the picture");
  }
  bool solid = opaque(s);
  if (solid) {
    // Without an alpha channel a half-transparent copy (a fade) takes the software renderer's
    // fast path for whole-surface alpha, several times quicker than blending pixel by pixel.
    if (SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, kCanvasFormat, 0)) {
      SDL_FreeSurface(s);
      s = rgb;
    }
  }
  PictureCache::write(entry, s, solid);
  return {s, {}, solid, entry.path, std::move(note)};
}

std::string Painter::pictureKey(const std::string& asset, int w, int h) {
  return asset + "@" + std::to_string(w) + "x" + std::to_string(h);
}

bool Painter::startLoading(std::string key, const std::string& file, int w, int h,
                           const PictureCache* cache) {
  try {
    pending_.emplace(std::move(key),
                     std::async(std::launch::async, loadPicture, file, w, h, cache));
    return true;
  } catch (const std::system_error&) {
    return false;  // no threads here: draw() loads it when it is needed
  }
}

void Painter::prefetch(const plat::Object* root, const PictureCache* cache) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // No threads in the browser, where libc++'s std::async would wait forever for the thread it
  // could not start: draw() loads the pictures when it needs them.
  (void)root;
  (void)cache;
  return;
#endif
  bool threads = true;
  auto visit = [&](auto&& self, const plat::Object& o, float opacity) -> void {
    if (!o.active) return;
    if (o.group) opacity *= o.group->opacity;
    if (opacity <= 0) return;
    if (o.picture && !o.picture->asset.empty() && o.rect.w > 0 && o.rect.h > 0) {
      const int w = int(std::lround(o.rect.w)), h = int(std::lround(o.rect.h));
      std::string key = pictureKey(o.picture->asset, w, h);
      std::string file = assets_ + "/" + o.picture->asset;
      if (threads && !pics_.count(key) && !pending_.count(key) && !badFiles_.count(file))
        threads = startLoading(std::move(key), file, w, h, cache);
    }
    for (const auto& c : o.children)
      self(self, *c, opacity);
  };
  if (root) visit(visit, *root, 1.0f);
}

void Painter::lookAhead(const plat::Object* root) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  (void)root;
  return;
#endif
  constexpr std::size_t kAhead = 2;  // pictures made ahead at a time: each page is 8 MB
  for (auto it = dropped_.begin(); it != dropped_.end();) {
    if (it->wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    if (SDL_Surface* s = it->get().surface) SDL_FreeSurface(s);
    it = dropped_.erase(it);
  }
  if (!root) return;
  struct Want {
    std::string key, file;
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
      const int w = int(std::lround(r.w)), h = int(std::lround(r.h));
      std::string key = pictureKey(o.picture->asset, w, h);
      // Shown as draw() decides it: a picture too faint for one step of alpha is not drawn.
      if (opacity > 0 && byte(o.picture->tint.a * opacity) > 0) {
        if (r.x <= 0 && r.y <= 0 && r.x + r.w >= kCanvasW && r.y + r.h >= kCanvasH)
          runs.emplace_back();
        shownKeys.insert(std::move(key));
      } else if (!pics_.count(key)) {
        runs.back().push_back({std::move(key), assets_ + "/" + o.picture->asset, w, h});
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
      if (!badFiles_.count(x.file) &&
          std::none_of(next.begin(), next.end(), [&](const Want& y) { return y.key == x.key; }))
        next.push_back(std::move(x));
    }
  next_.clear();
  for (const Want& x : next)
    next_.push_back(x.key);

  for (auto it = ahead_.begin(); it != ahead_.end();) {
    if (std::any_of(next.begin(), next.end(), [&](const Want& x) { return x.key == *it; })) {
      ++it;
      continue;
    }
    // One that is shown now stays for draw() to pick up; one no longer wanted is let go.
    if (auto p = pending_.find(*it); p != pending_.end() && !shownKeys.count(*it)) {
      dropped_.push_back(std::move(p->second));
      pending_.erase(p);
    }
    it = ahead_.erase(it);
  }
  // One at a time, so that the one needed first has the machine to itself.
  auto busy = [&] {
    return std::any_of(ahead_.begin(), ahead_.end(), [&](const std::string& k) {
      auto p = pending_.find(k);
      return p != pending_.end() &&
             p->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    });
  };
  for (Want& x : next) {
    if (pending_.count(x.key)) continue;
    if (busy()) return;
    if (!startLoading(x.key, x.file, x.w, x.h, nullptr)) return;
    ahead_.insert(std::move(x.key));
  }
}

Painter::Pic* Painter::picture(const std::string& asset, int w, int h) {
  const std::string file = assets_ + "/" + asset;
  std::string key = pictureKey(asset, w, h);
  auto it = pics_.find(key);
  if (it == pics_.end()) {
    if (badFiles_.count(file)) return nullptr;
    Loaded l;
    if (auto p = pending_.find(key); p != pending_.end()) {
      l = p->second.get();
      pending_.erase(p);
      ahead_.erase(key);
    } else {
      l = loadPicture(file, w, h);
    }
    if (!l.note.empty()) log_(l.note);
    if (!l.entry.empty()) cacheEntries_.insert(l.entry);
    if (!l.surface) {
      fileProblem(file, l.error);
      return nullptr;
    }
    SDL_Surface* s = l.surface;
    Pic pic;
    pic.opaque = l.opaque;
    pic.tex = SDL_CreateTextureFromSurface(r_, s);
    pic.bytes = std::size_t(s->w) * std::size_t(s->h) * 4;
    SDL_FreeSurface(s);
    if (!pic.tex) {
      fileProblem(file, "cannot make a texture of the picture " + file + ": " + SDL_GetError());
      return nullptr;
    }
    SDL_SetTextureScaleMode(pic.tex, SDL_ScaleModeLinear);
    picBytes_ += pic.bytes;
    it = pics_.emplace(std::move(key), pic).first;
  }
  it->second.used = draws_;
  return &it->second;
}

void Painter::freeText(Text& t) {
  for (Line& l : t.lines)
    if (l.tex) SDL_DestroyTexture(l.tex);
  t.lines.clear();
}

Painter::Laid Painter::layout(Fonts& fonts, const plat::Label& l, float width) {
  Laid out{std::string(l.shown()), l.revision, int(std::lround(l.size)), width, 0, {}};
  TTF_Font* font = fonts.get(out.px);
  if (!font) return out;
  out.lineHeight = TTF_FontHeight(font);
  std::string buf;
  auto measure = [&](std::string_view s) {
    buf.assign(s);
    int w = 0, h = 0;
    TTF_SizeUTF8(font, buf.c_str(), &w, &h);
    return float(w);
  };
  // Drawn in white and coloured at draw time, so a colour change costs nothing.
  const SDL_Color white{255, 255, 255, 255};
  for (const std::string& line : breakLines(out.text, width, measure))
    out.lines.push_back(line.empty() ? nullptr : TTF_RenderUTF8_Blended(font, line.c_str(), white));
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
  t.width = laid.width;
  t.lineHeight = laid.lineHeight;
  for (SDL_Surface* s : laid.lines) {
    Line out;
    if (s) {
      out.tex = SDL_CreateTextureFromSurface(r_, s);
      out.w = s->w;
      out.h = s->h;
      SDL_FreeSurface(s);
      if (out.tex) SDL_SetTextureBlendMode(out.tex, SDL_BLENDMODE_BLEND);
    }
    t.lines.push_back(out);
  }
}

Painter::Text* Painter::text(const plat::Object& o) {
  const plat::Label& l = *o.label;
  Text& t = texts_[&o];
  const int px = int(std::lround(l.size));
  auto same = [&](const auto& x) {
    // The text is compared too: a new scene may reuse an old object's address.
    return x.revision == l.revision && x.px == px && x.width == o.rect.w && x.text == l.shown();
  };
  if (t.used == 0 || !same(t)) {
    auto laid = laid_.find(&o);
    if (laid != laid_.end() && same(laid->second)) {
      buildText(t, std::move(laid->second));
      laid_.erase(laid);
    } else {
      buildText(t, layout(fonts_, l, o.rect.w));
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
  std::vector<std::pair<const plat::Object*, std::pair<plat::Label, float>>> todo;
  auto visit = [&](auto&& self, const plat::Object& o, float opacity) -> void {
    if (!o.active) return;
    if (o.group) opacity *= o.group->opacity;
    if (opacity <= 0) return;
    if (o.label && !o.label->shown().empty() && o.label->color.a > 0)
      todo.push_back({&o, {*o.label, o.rect.w}});
    for (const auto& c : o.children)
      self(self, *c, opacity);
  };
  visit(visit, *root, 1.0f);
  try {
    laying_ = std::async(std::launch::async, [this, todo = std::move(todo)] {
      LaidMap out;
      for (const auto& [o, label] : todo)
        out.emplace(o, layout(fonts_, label.first, label.second));
      return out;
    });
  } catch (const std::system_error&) {
    // no threads here: draw() lays the labels out itself
  }
}

void Painter::drawLabel(const plat::Object& o, float opacity, float shade) {
  const plat::Label& l = *o.label;
  Uint8 alpha = byte(l.color.a * opacity);
  if (alpha == 0 || l.shown().empty()) return;
  Text* t = text(o);
  if (t->lines.empty()) return;
  const float pitch = l.size * l.lineSpacing;
  const float blockH = pitch * float(t->lines.size() - 1) + float(t->lineHeight);
  float y = o.rect.y;
  if (l.valign == plat::VAlign::Middle) y += (o.rect.h - blockH) / 2;
  if (l.valign == plat::VAlign::Bottom) y += o.rect.h - blockH;
  for (const Line& line : t->lines) {
    if (line.tex) {
      float x = o.rect.x;
      if (l.align == plat::Align::Center) x += (o.rect.w - float(line.w)) / 2;
      if (l.align == plat::Align::Right) x += o.rect.w - float(line.w);
      SDL_SetTextureColorMod(line.tex, byte(l.color.r * shade), byte(l.color.g * shade),
                             byte(l.color.b * shade));
      SDL_SetTextureAlphaMod(line.tex, alpha);
      // Whole pixels keep glyphs sharp on renderers that filter.
      SDL_Rect dst{int(std::lround(x)), int(std::lround(y)), line.w, line.h};
      SDL_RenderCopy(r_, line.tex, nullptr, &dst);
    }
    y += pitch;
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
  // Pictures not drawn this time go, oldest first, once they take more than the budget.
  while (picBytes_ > kPictureBudget) {
    auto oldest = pics_.end();
    for (auto it = pics_.begin(); it != pics_.end(); ++it)
      if (it->second.used < draws_ &&
          (oldest == pics_.end() || it->second.used < oldest->second.used))
        oldest = it;
    if (oldest == pics_.end()) break;
    if (oldest->second.tex) SDL_DestroyTexture(oldest->second.tex);
    picBytes_ -= oldest->second.bytes;
    pics_.erase(oldest);
  }
}

}  // namespace sdlfront
