// The reference canvas the scenes are laid out on, and where it lies in what it is drawn into.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "platform/object.hpp"

namespace sdlfront {

constexpr int kCanvasW = 1080;
constexpr int kCanvasH = 1920;
// The canvas is opaque, and the software renderer blends faster into a target without alpha.
constexpr Uint32 kCanvasFormat = SDL_PIXELFORMAT_RGB888;
// Every picture and text texture: the software renderer's fast blitters need one layout.
constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_ARGB8888;

using LogFn = std::function<void(const std::string&)>;

// The colours along the canvas's top and bottom rows as drawn, a few points across each (ARGB):
// what a page beside the canvas shows in its bars, worked out from the pictures drawn rather
// than read back from the screen, which would wait for the GPU to finish each frame.
constexpr int kEdgeSamples = 64;
struct Edges {
  std::array<Uint32, kEdgeSamples> top{}, bottom{};
  bool operator==(const Edges&) const = default;
};

// A colour channel or an opacity, 0 to 1, as the renderer takes it.
inline Uint8 byte(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// A 32-bit surface whose pixels are not cleared first, for one that is written all over at once
// (a picture rasterised, or unpacked): clearing a page's megabytes first costs a slow phone a
// frame. Freed as any other (SDL frees the pixels it did not get from its caller).
SDL_Surface* uncleared(int w, int h, Uint32 format);

// Where the canvas goes in an output of `w` x `h` pixels: scaled to fit, centred, bars around.
struct Letterbox {
  float x = 0, y = 0, scale = 1;
  SDL_FRect rect() const { return {x, y, kCanvasW * scale, kCanvasH * scale}; }
  // Canvas coordinates of an output pixel; false in the bars.
  bool toCanvas(float px, float py, float& cx, float& cy) const;
};
Letterbox fitCanvas(int w, int h);

// What the canvas is drawn into, and how: exactly, the 1080 x 1920 canvas as screenshots show
// it, or at a window's size, letterboxed, with pictures made at that size. One for the painter
// and the parts that make its pictures and text.
struct Output {
  SDL_Renderer* renderer = nullptr;
  bool exact = true;
  // The renderer blends on the CPU: colour and opacity are put into the pixels of the textures
  // that need them rather than left to its slow blitter.
  bool software = true;
  Letterbox box;
  // Pictures are made at this much of their drawn size in pixels (at most 1): a phone's screen
  // of three pixels a point shows pictures made at two as sharp, for half the work and memory.
  float density = 1;

  float scale() const { return exact ? 1.0f : box.scale; }
  // The canvas in output pixels.
  SDL_Rect canvasArea() const;
  // A rectangle of the canvas in output pixels, on whole pixels.
  SDL_Rect place(const plat::Rect& r) const;
  // The size in pixels of a picture drawn at `r` (made at `density` of it; drawn stretched).
  void pictureSize(const plat::Rect& r, int& w, int& h) const;
  // Whether a picture placed at `r` covers the whole canvas as drawn.
  bool coversAll(const plat::Rect& r) const;
};

}  // namespace sdlfront
