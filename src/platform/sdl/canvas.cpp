/*
 * Fits the fixed-size canvas into an output of any size and makes surfaces without clearing them.
 * fitCanvas() works out a Letterbox, toCanvas() applies it backwards to a point, and Output's
 * methods apply its scale and offset to rectangles. With `exact` set, canvasArea() and
 * pictureSize() ignore the letterbox, while place() still uses it.
 */
#include "platform/sdl/canvas.hpp"

#include <algorithm>
#include <cmath>

namespace sdlfront {

SDL_Surface* uncleared(int w, int h, Uint32 format) {
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return nullptr;
  const int pitch = w * 4;
  void* pixels = SDL_malloc(std::size_t(pitch) * std::size_t(h));
  if (!pixels) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, pitch, format);
  if (!s) {
    SDL_free(pixels);
    return nullptr;
  }
  s->flags &= ~Uint32(SDL_PREALLOC);  // the surface owns them now
  return s;
}

Letterbox fitCanvas(int w, int h) {
  Letterbox lb;
  // The tighter side decides: 540 x 1200 gives min(0.5, 0.625) = 0.5, and bars of 120 above and
  // below.
  lb.scale = std::min(float(w) / kCanvasW, float(h) / kCanvasH);
  // An output with no width or height would give 0, which toCanvas() divides by.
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

SDL_Rect Output::canvasArea() const {
  if (exact) return {0, 0, kCanvasW, kCanvasH};
  return place({0, 0, float(kCanvasW), float(kCanvasH)});
}

SDL_Rect Output::place(const plat::Rect& r) const {
  const float s = box.scale;
  const int x = int(std::lround(box.x + r.x * s)), y = int(std::lround(box.y + r.y * s));
  return {x, y, int(std::lround(r.w * s)), int(std::lround(r.h * s))};
}

void Output::pictureSize(const plat::Rect& r, int& w, int& h) const {
  const float s = exact ? 1.0f : box.scale * std::clamp(density, 0.1f, 1.0f);
  w = int(std::lround(r.w * s));
  h = int(std::lround(r.h * s));
}

bool Output::coversAll(const plat::Rect& r) const {
  const SDL_Rect all = canvasArea(), d = place(r);
  return d.x <= all.x && d.y <= all.y && d.x + d.w >= all.x + all.w && d.y + d.h >= all.y + all.h;
}

}  // namespace sdlfront
