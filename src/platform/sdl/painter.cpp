#include "platform/sdl/painter.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace sdlfront {
namespace {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

struct LineBox {
  int w = 0, h = 0;
};

// Calls `f(line, dst)` for each line of the label as it is drawn, in output pixels.
template <class F>
void eachLine(const plat::Label& l, float size, const plat::Rect& r, float scale, float ox,
              float oy, const std::vector<LineBox>& lines, int lineHeight, F&& f) {
  const float pitch = size * l.lineSpacing * scale;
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

}  // namespace

Painter::Painter(SDL_Renderer* renderer, std::string assets, Fonts& fonts, LogFn log)
    : budget_(out_, std::move(assets), log), texts_(out_, fonts, std::move(log)) {
  out_.renderer = renderer;
}

Painter::~Painter() = default;

void Painter::showAt(int w, int h, bool software, float density) {
  out_.exact = false;
  out_.software = software;
  out_.density = density;
  out_.box = fitCanvas(w, h);
}

void Painter::showCanvas() {
  out_.exact = true;
  out_.box = Letterbox{};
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
  if (out_.exact) return 0;
  float through = 1.0f;  // how much of what lies beneath the pictures above lets through
  for (std::size_t i = std::min(below, list.size()); i-- > 0;) {
    const plat::Object& o = *list[i].o;
    if (!o.picture) continue;
    const Uint8 alpha = byte(o.picture->tint.a * list[i].opacity);
    if (alpha == 0) continue;
    int w = 0, h = 0;
    out_.pictureSize(o.rect, w, h);
    if (!budget_.knownOpaque(TextureBudget::pictureKey(o.picture->asset, w, h))) continue;
    if (!out_.coversAll(o.rect)) continue;
    if (partly || alpha == 255) {
      if (found) *found = alpha == 255;
      return i;
    }
    through *= float(255 - alpha) / 255.0f;
    if (through * 255.0f < 1.0f) return i;
  }
  return 0;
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
  if (out_.exact) return Readiness::Ready;
  PictureJobs& jobs = budget_.jobs();
  // The drafts made are textures before they are asked for.
  if (jobs.drafting() && take)
    while (settle()) {
    }
  Readiness out = Readiness::Ready;
  const auto list = items(root, overlay);
  const std::size_t first = firstSeen(list);
  const std::size_t from = first ? underCover(list, first) : 0;
  // Where there are no threads a picture let go costs the frames to make again: kept there.
  if (take && kThreads) {
    // Before a frame's pictures are made: the large textures it has no use for go now, not
    // after the frame (which the budget's trim sees to), so that a frame held while it waits
    // for several new pictures does not hold the old ones too. Kept: what it draws or what a
    // cover hides in it (from `from` up), and what comes next.
    std::set<std::string> keep;
    for (std::size_t i = from; i < list.size(); ++i) {
      const plat::Object& o = *list[i].o;
      if (!o.picture) continue;
      int w = 0, h = 0;
      out_.pictureSize(o.rect, w, h);
      keep.insert(TextureBudget::pictureKey(o.picture->asset, w, h));
    }
    budget_.letGoUnseen(keep);
  }
  for (std::size_t i = from; i < list.size(); ++i) {
    const plat::Object& o = *list[i].o;
    if (!o.picture || o.picture->asset.empty() || byte(o.picture->tint.a * list[i].opacity) == 0)
      continue;
    int w = 0, h = 0;
    out_.pictureSize(o.rect, w, h);
    if (w <= 0 || h <= 0) continue;
    const std::string& asset = o.picture->asset;
    const std::string key = TextureBudget::pictureKey(asset, w, h);
    if (budget_.find(key) || budget_.bad(asset)) continue;
    if (jobs.drafted(w, h)) {
      const int d = jobs.divisor();
      const std::string draft = TextureBudget::pictureKey(asset, w / d, h / d);
      const PictureJobs::Job* job = budget_.making(draft);
      const TextureBudget::Pic* drafted = budget_.find(draft);
      if (!drafted) {
        if (!job) budget_.start(draft, asset, w / d, h / d, jobs.draftCache(), false);
        if (i < first || (job && job->task->done() && !take)) continue;
        return Readiness::Waiting;
      }
      // Drawn stretched until finishDrafts(); a flat one is drawn as its picture would be.
      out = Readiness::Provisional;
      continue;
    }
    if (i >= first) budget_.adopt(key, false);  // kept ahead, or made ahead: for a texture
    const PictureJobs::Job* job = budget_.making(key);
    if (job && job->task->done()) {
      // Under a cover it is not drawn yet: made a texture in a step that draws nothing, or when
      // the cover lifts, not in this frame.
      if (!take || i < first) continue;
      // A texture now, or a file that cannot be drawn: either way its work is done.
      budget_.take(key);
      continue;
    }
    if (i < first) {
      // Under a cover: made now, needed once it lifts, if there is room for it.
      if (!job && budget_.roomFor(w, h)) budget_.start(key, asset, w, h, nullptr, false);
      continue;
    }
    // Needed now: before anything made ahead.
    if (!budget_.adopt(key, true)) budget_.start(key, asset, w, h, nullptr, false);
    if (budget_.anySize(asset)) {
      out = Readiness::Provisional;
    } else {
      return Readiness::Waiting;
    }
  }
  return out;
}

void Painter::draw(const plat::Object* root, const plat::Object* overlay, const SDL_Rect* clip) {
  budget_.beginDraw();
  texts_.beginDraw();
  SDL_SetRenderDrawBlendMode(out_.renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(out_.renderer, 0, 0, 0, 255);
  const auto list = items(root, overlay);
  bool covered = false;
  const std::size_t first = firstSeen(list, SIZE_MAX, &covered);
  if (out_.exact) {
    SDL_RenderClear(out_.renderer);
  } else {
    // The bars are black; the tree is drawn inside the canvas, and only inside `clip`. Under a
    // picture that covers the whole canvas there is nothing to clear.
    SDL_Rect area = out_.canvasArea();
    if (clip) {
      SDL_Rect both;
      if (!SDL_IntersectRect(&area, clip, &both)) both = {0, 0, 0, 0};
      area = both;
      SDL_RenderSetClipRect(out_.renderer, clip);
    } else {
      SDL_RenderSetClipRect(out_.renderer, nullptr);
    }
    if (covered) {
      int w = 0, h = 0;
      SDL_GetRendererOutputSize(out_.renderer, &w, &h);
      const SDL_Rect c = out_.canvasArea();
      const SDL_Rect bars[] = {{0, 0, w, c.y},
                               {0, c.y + c.h, w, h - c.y - c.h},
                               {0, c.y, c.x, c.h},
                               {c.x + c.w, c.y, w - c.x - c.w, c.h}};
      for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(out_.renderer, &bar);
    } else {
      SDL_RenderClear(out_.renderer);
    }
    SDL_RenderSetClipRect(out_.renderer, &area);
  }
  // Hidden under a cover for now, but still shown: what would show if the cover lifted keeps its
  // texture; what lies under a second cover (the pages of a chapter stacked up) does not.
  for (std::size_t i = first ? underCover(list, first) : 0; i < first; ++i) {
    const plat::Object& o = *list[i].o;
    if (!o.picture) continue;
    int w = 0, h = 0;
    out_.pictureSize(o.rect, w, h);
    if (TextureBudget::Pic* p = budget_.find(TextureBudget::pictureKey(o.picture->asset, w, h)))
      p->used = budget_.draws();
  }
  edging_ = !out_.exact && !clip;
  drawing_.top.fill(0xFF000000u);
  drawing_.bottom.fill(0xFF000000u);
  for (std::size_t i = first; i < list.size(); ++i) {
    const plat::Object& o = *list[i].o;
    if (o.picture) drawPicture(o, list[i].opacity, list[i].shade);
    if (o.label) drawLabel(o, list[i].opacity, list[i].shade);
  }
  if (edging_ && !(drawing_ == edges_)) {
    edges_ = drawing_;
    ++edgesChanged_;
  }
  edging_ = false;
  if (!out_.exact) SDL_RenderSetClipRect(out_.renderer, nullptr);
  texts_.endDraw();
  budget_.trim();
}

void Painter::copy(SDL_Texture* tex, SDL_Surface*& original, Uint32& baked, bool opaque,
                   SDL_Color c, const SDL_Rect& dst) {
  if (out_.exact || !out_.software || opaque) {
    // A plain copy is several times faster than blending on the software renderer.
    SDL_SetTextureBlendMode(tex, opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_RenderCopy(out_.renderer, tex, nullptr, &dst);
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
      SDL_RenderCopy(out_.renderer, tex, nullptr, &dst);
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
  SDL_RenderCopy(out_.renderer, tex, nullptr, &dst);
}

void Painter::drawPicture(const plat::Object& o, float opacity, float shade) {
  const plat::Picture& p = *o.picture;
  Uint8 alpha = byte(p.tint.a * opacity);
  if (alpha == 0 || p.asset.empty() || o.rect.w <= 0 || o.rect.h <= 0) return;
  int w = 0, h = 0;
  out_.pictureSize(o.rect, w, h);
  if (w <= 0 || h <= 0) return;
  if (out_.exact) {
    TextureBudget::Pic* pic = budget_.picture(p.asset, w, h);
    if (!pic) return;
    SDL_FRect dst{o.rect.x, o.rect.y, o.rect.w, o.rect.h};
    SDL_Texture* tex = pic->tex;
    // A plain copy is several times faster than blending on the software renderer.
    SDL_SetTextureBlendMode(tex,
                            pic->opaque && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(tex, byte(p.tint.r * shade), byte(p.tint.g * shade),
                           byte(p.tint.b * shade));
    SDL_SetTextureAlphaMod(tex, alpha);
    SDL_RenderCopyF(out_.renderer, tex, nullptr, &dst);
    return;
  }
  TextureBudget::Pic* pic = budget_.picture(p.asset, w, h);
  if (!pic) pic = budget_.anySize(p.asset);  // after a resize, until it is made at the new size
  if (!pic) return;
  pic->used = pic->drawn = budget_.draws();
  const SDL_Rect d = out_.place(o.rect);
  if (edging_)
    addEdges(*pic, d, float(alpha) / 255.0f,
             {byte(p.tint.r * shade), byte(p.tint.g * shade), byte(p.tint.b * shade), 255});
  if (pic->flat) {
    const auto mix = [&](Uint8 c, float t) { return byte(float(c) / 255.0f * t * shade); };
    SDL_SetRenderDrawBlendMode(out_.renderer,
                               alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(out_.renderer, mix(pic->colour.r, p.tint.r),
                           mix(pic->colour.g, p.tint.g), mix(pic->colour.b, p.tint.b), alpha);
    SDL_RenderFillRect(out_.renderer, &d);
    SDL_SetRenderDrawBlendMode(out_.renderer, SDL_BLENDMODE_NONE);
    return;
  }
  copy(pic->tex, pic->original, pic->baked, pic->opaque,
       {byte(p.tint.r * shade), byte(p.tint.g * shade), byte(p.tint.b * shade), alpha}, d);
}

void Painter::addEdges(const TextureBudget::Pic& pic, const SDL_Rect& d, float alpha,
                       SDL_Color tint) {
  const SDL_Rect c = out_.canvasArea();
  if (d.w <= 0 || c.w <= 0) return;
  auto blend = [&](Uint32& into, Uint32 src) {
    const float a = float(src >> 24) / 255.0f * alpha;
    auto mix = [&](int shift, Uint8 t) {
      const float s = float((src >> shift) & 0xFF) * float(t) / 255.0f;
      const float was = float((into >> shift) & 0xFF);
      return Uint32(std::lround(s * a + was * (1 - a))) << shift;
    };
    into = 0xFF000000u | mix(16, tint.r) | mix(8, tint.g) | mix(0, tint.b);
  };
  const bool top = d.y <= c.y && d.y + d.h > c.y;
  const bool bottom = d.y < c.y + c.h && d.y + d.h >= c.y + c.h;
  if (!top && !bottom) return;
  for (int k = 0; k < kEdgeSamples; ++k) {
    const float x = float(c.x) + (float(k) + 0.5f) * float(c.w) / kEdgeSamples;
    if (x < float(d.x) || x >= float(d.x + d.w)) continue;
    const auto j = std::size_t(
        std::clamp(int((x - float(d.x)) / float(d.w) * kEdgeSamples), 0, kEdgeSamples - 1));
    if (top) blend(drawing_.top[std::size_t(k)], pic.edges.top[j]);
    if (bottom) blend(drawing_.bottom[std::size_t(k)], pic.edges.bottom[j]);
  }
}

void Painter::prefetch(const plat::Object* root, const PictureCache* cache) {
  const PictureJobs& jobs = budget_.jobs();
  const auto list = items(root);
  for (const Item& it : list) {
    const plat::Object& o = *it.o;
    if (!o.picture || o.picture->asset.empty() || o.rect.w <= 0 || o.rect.h <= 0) continue;
    int w = 0, h = 0;
    out_.pictureSize(o.rect, w, h);
    if (w <= 0 || h <= 0) continue;
    if (jobs.drafted(w, h)) {
      w /= jobs.divisor();
      h /= jobs.divisor();
      cache = jobs.draftCache();
    }
    std::string key = TextureBudget::pictureKey(o.picture->asset, w, h);
    if (!budget_.find(key) && !budget_.making(key) && !budget_.bad(o.picture->asset))
      budget_.start(key, o.picture->asset, w, h, cache, false);
  }
}

void Painter::finishDrafts(const plat::Object* root, const plat::Object* overlay) {
  PictureJobs& jobs = budget_.jobs();
  if (!jobs.drafting()) return;
  const int divisor = jobs.divisor();
  const PictureCache* cache = jobs.draftCache();
  jobs.endDrafts();
  for (const Item& it : items(root, overlay)) {
    const plat::Object& o = *it.o;
    if (!o.picture || o.picture->asset.empty()) continue;
    int w = 0, h = 0;
    out_.pictureSize(o.rect, w, h);
    if (w <= 0 || h <= 0) continue;
    const std::string& asset = o.picture->asset;
    const std::string key = TextureBudget::pictureKey(asset, w, h);
    const TextureBudget::Pic* draft =
        budget_.find(TextureBudget::pictureKey(asset, w / divisor, h / divisor));
    if (!draft || draft->flat || budget_.find(key) || budget_.making(key)) continue;
    budget_.start(key, asset, w, h, cache, false);
  }
}

void Painter::drawLabel(const plat::Object& o, float opacity, float shade) {
  const plat::Label& l = *o.label;
  Uint8 alpha = byte(l.color.a * opacity);
  if (alpha == 0 || l.shown().empty()) return;
  LabelTexts::Text* t = texts_.text(o);
  if (t->lines.empty()) return;
  std::vector<LineBox> boxes;
  for (const LabelTexts::Line& line : t->lines)
    boxes.push_back({line.w, line.h});
  const float scale = out_.exact ? 1.0f : out_.box.scale;
  const float ox = out_.exact ? 0.0f : out_.box.x, oy = out_.exact ? 0.0f : out_.box.y;
  const SDL_Color c{byte(l.color.r * shade), byte(l.color.g * shade), byte(l.color.b * shade),
                    alpha};
  eachLine(l, t->size, o.rect, scale, ox, oy, boxes, t->lineHeight,
           [&](std::size_t i, SDL_Rect dst) {
             LabelTexts::Line& line = t->lines[i];
             if (!line.tex) return;
             if (out_.exact) {
               SDL_SetTextureColorMod(line.tex, c.r, c.g, c.b);
               SDL_SetTextureAlphaMod(line.tex, c.a);
               SDL_RenderCopy(out_.renderer, line.tex, nullptr, &dst);
             } else {
               copy(line.tex, line.original, line.baked, false, c, dst);
             }
           });
}

SDL_Rect Painter::labelArea(const plat::Object& o) {
  SDL_Rect area = out_.exact ? SDL_Rect{int(o.rect.x), int(o.rect.y), int(std::ceil(o.rect.w)),
                                        int(std::ceil(o.rect.h))}
                             : out_.place(o.rect);
  area = {area.x - 1, area.y - 1, area.w + 2, area.h + 2};
  if (!o.label || o.label->shown().empty()) return area;
  LabelTexts::Text* t = texts_.text(o);
  std::vector<LineBox> boxes;
  for (const LabelTexts::Line& line : t->lines)
    boxes.push_back({line.w, line.h});
  if (boxes.empty()) return area;
  const float scale = out_.exact ? 1.0f : out_.box.scale;
  const float ox = out_.exact ? 0.0f : out_.box.x, oy = out_.exact ? 0.0f : out_.box.y;
  eachLine(*o.label, t->size, o.rect, scale, ox, oy, boxes, t->lineHeight,
           [&](std::size_t, SDL_Rect dst) {
             SDL_Rect both;
             SDL_UnionRect(&area, &dst, &both);
             area = both;
           });
  return area;
}

void Painter::sceneChanged(const plat::Object* root, const plat::Object* overlay) {
  if (out_.exact) return;
  // The old scene's pictures can no longer be drawn: all but those the new one shows go now,
  // before its own are made, rather than after its first frame.
  std::set<std::string> shown;
  for (const Item& it : items(root, overlay)) {
    const plat::Object& o = *it.o;
    if (!o.picture) continue;
    int w = 0, h = 0;
    out_.pictureSize(o.rect, w, h);
    shown.insert(TextureBudget::pictureKey(o.picture->asset, w, h));
  }
  // The old scene's labels are gone with their objects.
  texts_.clear();
  budget_.sceneChanged(shown);
  budget_.packAhead(root, overlay);
}

}  // namespace sdlfront
