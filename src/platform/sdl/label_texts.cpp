#include "platform/sdl/label_texts.hpp"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/sdl/linebreak.hpp"

namespace sdlfront {
namespace {

constexpr std::uint64_t kTextKeep = 600;  // draws an unused text stays cached

}  // namespace

LabelTexts::LabelTexts(const Output& out, Fonts& fonts, LogFn log)
    : out_(out), fonts_(fonts), log_(std::move(log)) {}

LabelTexts::~LabelTexts() {
  if (laying_.valid()) laid_ = laying_.get();
  freeLaid(laid_);
  for (auto& [o, t] : texts_)
    freeText(t);
}

void LabelTexts::beginDraw() {
  ++draws_;
  if (laying_.valid()) laid_ = laying_.get();
  fonts_.refreshLatin();  // nothing is laid out on another thread now
}

void LabelTexts::endDraw() {
  freeLaid(laid_);  // labels that changed since they were laid out
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (it->second.used + kTextKeep < draws_) {
      freeText(it->second);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

void LabelTexts::clear() {
  for (auto& [o, t] : texts_)
    freeText(t);
  texts_.clear();
}

void LabelTexts::freeText(Text& t) {
  for (Line& l : t.lines) {
    if (l.tex) SDL_DestroyTexture(l.tex);
    if (l.original) SDL_FreeSurface(l.original);
  }
  t.lines.clear();
}

int LabelTexts::renderPx(float size) const {
  const float s = out_.scale();
  return std::max(1, int(std::lround(size * s)));
}

LabelTexts::Laid LabelTexts::layout(Fonts& fonts, const plat::Label& l, float width, float height,
                                    int renderPx) {
  Laid out{
      std::string(l.shown()), l.revision, int(std::lround(l.size)), renderPx, width, l.size, 0, {}};
  const bool latin = fonts.latinFor(out.text);
  // A translation's text longer than its label was made for is drawn smaller, down to 70 %, so
  // that its rows fit the label's height (the game's own text was written to fit).
  constexpr float kSmallest = 0.7f, kStep = 0.93f;
  for (int px = out.px;;) {
    const float k = float(px) / float(out.px);
    const int rpx = std::max(1, int(std::lround(float(renderPx) * k)));
    TTF_Font* font = fonts.get(px, latin);
    TTF_Font* drawn = rpx == px ? font : fonts.get(rpx, latin);
    if (!font || !drawn) return out;
    std::string buf;
    // Lines are broken at the canvas's size, so they are the same at every window size.
    auto measure = [&](std::string_view s) {
      buf.assign(s);
      int w = 0, h = 0;
      TTF_SizeUTF8(font, buf.c_str(), &w, &h);
      return float(w);
    };
    const std::vector<std::string> rows = breakLines(out.text, width, measure);
    const float need =
        float(px) * l.lineSpacing * float(rows.size() - 1) + float(TTF_FontHeight(font));
    const int next = int(std::lround(float(px) * kStep));
    if (latin && height > 0 && need > height && next >= int(float(out.px) * kSmallest) &&
        next < px) {
      px = next;
      continue;
    }
    out.size = float(px);
    out.fonts = fonts.generation();
    out.lineHeight = TTF_FontHeight(drawn);
    // Drawn in white and coloured at draw time, so a colour change costs nothing.
    const SDL_Color white{255, 255, 255, 255};
    for (const std::string& line : rows)
      out.lines.push_back(line.empty() ? nullptr
                                       : TTF_RenderUTF8_Blended(drawn, line.c_str(), white));
    return out;
  }
}

LabelTexts::Laid LabelTexts::laidOut(const plat::Label& l, float width, float height,
                                     int renderPx) {
  const bool latin = fonts_.latinFor(l.shown());
  // A Latin text may come out smaller than asked for, which what is kept does not say.
  if (!textCache_ || latin || fonts_.identity().empty())
    return layout(fonts_, l, width, height, renderPx);
  std::string key = fonts_.identity();
  const int px = int(std::lround(l.size));
  char sizes[64];
  std::snprintf(sizes, sizeof sizes, "/%d/%d/%a/", px, renderPx, double(width));
  key += sizes;
  key += l.shown();
  const PictureCache::Entry e = textCache_->entryForText(key);
  Laid kept{std::string(l.shown()), l.revision, px, renderPx, width, l.size, 0, {}};
  kept.fonts = fonts_.generation();
  std::string problem;
  if (PictureCache::readText(e, kept.lineHeight, kept.lines, problem)) return kept;
  if (!problem.empty() && log_) log_(problem);
  Laid out = layout(fonts_, l, width, height, renderPx);
  if (out.lineHeight > 0) PictureCache::writeText(e, out.lineHeight, out.lines);  // the font opened
  return out;
}

void LabelTexts::freeLaid(LaidMap& m) {
  for (auto& [o, laid] : m)
    for (SDL_Surface* s : laid.lines)
      if (s) SDL_FreeSurface(s);
  m.clear();
}

void LabelTexts::buildText(Text& t, Laid laid) {
  freeText(t);
  t.built = true;
  t.text = std::move(laid.text);
  t.revision = laid.revision;
  t.px = laid.px;
  t.renderPx = laid.renderPx;
  t.width = laid.width;
  t.size = laid.size;
  t.fonts = laid.fonts;
  t.lineHeight = laid.lineHeight;
  const bool bake = !out_.exact && out_.software;
  for (SDL_Surface* s : laid.lines) {
    Line out;
    if (s) {
      out.w = s->w;
      out.h = s->h;
      if (bake && s->format->format == kTextureFormat) {
        out.tex = SDL_CreateTexture(out_.renderer, kTextureFormat, SDL_TEXTUREACCESS_STREAMING,
                                    s->w, s->h);
        if (out.tex) SDL_UpdateTexture(out.tex, nullptr, s->pixels, s->pitch);
        out.original = s;
      } else {
        out.tex = SDL_CreateTextureFromSurface(out_.renderer, s);
        SDL_FreeSurface(s);
      }
      if (out.tex) SDL_SetTextureBlendMode(out.tex, SDL_BLENDMODE_BLEND);
    }
    t.lines.push_back(out);
  }
}

LabelTexts::Text* LabelTexts::text(const plat::Object& o) {
  const plat::Label& l = *o.label;
  Text& t = texts_[&o];
  const int px = int(std::lround(l.size)), rpx = renderPx(l.size);
  auto same = [&](const auto& x) {
    // The text is compared too: a new scene may reuse an old object's address.
    return x.revision == l.revision && x.px == px && x.renderPx == rpx && x.width == o.rect.w &&
           x.fonts == fonts_.generation() && x.text == l.shown();
  };
  if (!t.built || !same(t)) {
    auto laid = laid_.find(&o);
    if (laid != laid_.end() && same(laid->second)) {
      buildText(t, std::move(laid->second));
      laid_.erase(laid);
    } else {
      buildText(t, laidOut(l, o.rect.w, o.rect.h, rpx));
    }
  }
  t.used = draws_;
  return &t;
}

void LabelTexts::prepare(const plat::Object* root) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  (void)root;
  return;
#endif
  if (!root || laying_.valid()) return;
  // What to lay out is read here: the tree may change before the other thread gets to it.
  struct Todo {
    const plat::Object* o;
    plat::Label label;
    float width, height;
    int renderPx;
  };
  std::vector<Todo> todo;
  auto visit = [&](auto&& self, const plat::Object& o, float opacity) -> void {
    if (!o.active) return;
    if (o.group) opacity *= o.group->opacity;
    if (opacity <= 0) return;
    if (o.label && !o.label->shown().empty() && o.label->color.a > 0)
      todo.push_back({&o, *o.label, o.rect.w, o.rect.h, renderPx(o.label->size)});
    for (const auto& c : o.children)
      self(self, *c, opacity);
  };
  visit(visit, *root, 1.0f);
  try {
    laying_ = std::async(std::launch::async, [this, todo = std::move(todo)] {
      LaidMap out;
      for (const Todo& t : todo)
        out.emplace(t.o, layout(fonts_, t.label, t.width, t.height, t.renderPx));
      return out;
    });
  } catch (const std::system_error&) {
    // no threads here: draw() lays the labels out itself
  }
}

// Where there are no threads: the labels shown now laid out here and made textures, for about
// `seconds`; the next draw takes them. True once all are.
bool LabelTexts::layOutAhead(const plat::Object* root, double seconds) {
  if (!root) return true;
  const Uint64 t0 = SDL_GetPerformanceCounter();
  const double freq = double(SDL_GetPerformanceFrequency());
  bool all = true;
  auto visit = [&](auto&& self, const plat::Object& o, float opacity) -> void {
    if (!o.active || !all) return;
    if (o.group) opacity *= o.group->opacity;
    if (opacity <= 0) return;
    if (o.label && !o.label->shown().empty() && o.label->color.a > 0) {
      const plat::Label& l = *o.label;
      const int px = int(std::lround(l.size)), rpx = renderPx(l.size);
      auto same = [&](const auto& x) {
        return x.revision == l.revision && x.px == px && x.renderPx == rpx && x.width == o.rect.w &&
               x.fonts == fonts_.generation() && x.text == l.shown();
      };
      auto built = texts_.find(&o);
      if (built == texts_.end() || !built->second.built || !same(built->second)) {
        if (double(SDL_GetPerformanceCounter() - t0) / freq >= seconds) {
          all = false;
          return;
        }
        // Its textures too: the first frame then only draws them.
        text(o);
      }
    }
    for (const auto& c : o.children)
      self(self, *c, opacity);
  };
  visit(visit, *root, 1.0f);
  return all;
}

}  // namespace sdlfront
