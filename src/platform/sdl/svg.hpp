// SVG pictures through SDL_image, rasterised in horizontal bands: on several threads (a
// full-screen page takes about 100 ms on one core, which would stall a page turn or the start),
// or one band at a time where there are no threads. The browser build reads each picture once
// with nanosvg (the parser and rasteriser inside SDL_image) and rasterises the bands from it.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace sdlfront {

// Rasterises the SVG file to fit inside w x h, keeping its aspect ratio (as IMG_LoadSizedSVG_RW
// does), on as many threads as the process may use, up to 8. The bands are planned for `threads`
// (0: the machine's cores, up to 8; 1: one piece). Null, with the reason in IMG_GetError(), when
// the file cannot be read or decoded.
SDL_Surface* loadSvg(const std::string& file, int w, int h, int threads = 0);
// How many bands loadSvg() plans for `threads`.
int svgBands(int threads);

// The same picture in pieces that can be drawn one at a time, or at once on several threads.
class SvgRaster {
 public:
  // Reads the file and plans up to `bands` bands (one piece when the picture cannot band), put
  // together in `format` when it is ARGB8888 (else as SDL_image gives them). Null, with the
  // reason in IMG_GetError(), when the file cannot be read or is no SVG.
  static std::unique_ptr<SvgRaster> open(const std::string& file, int w, int h, int bands,
                                         Uint32 format = SDL_PIXELFORMAT_RGBA32);
  ~SvgRaster();
  SvgRaster(const SvgRaster&) = delete;
  SvgRaster& operator=(const SvgRaster&) = delete;
  int count() const { return top_.empty() ? 1 : int(top_.size()) - 1; }
  // Draws piece i; pieces may be drawn on different threads at once.
  void draw(int i);
  // Every band, on up to `threads` threads at once (this one among them).
  void drawAll(int threads);
  // The whole picture once every piece is drawn; null (IMG_GetError says why) when it cannot be.
  SDL_Surface* finish();
  // Whether the picture is one opaque colour all over (a black cover), known from its shapes
  // without drawing it: then `colour` (R, G, B, A) says which. Only where it is parsed once.
  bool flat(SDL_Color& colour) const;

 private:
  struct Kept;  // the picture parsed once, where bands are drawn from it
  SvgRaster();
  void plan(int bands);
  int from(int band) const;
  bool keep(const std::string& file, int bands, Uint32 format);
  void drawKept(int band);

  std::string text_, head_, tail_;
  int w_ = 0, h_ = 0, rw_ = 0, rh_ = 0;
  double s_ = 1, bandW_ = 0, ky_ = 1, vx_ = 0, vy_ = 0;
  std::vector<int> top_;  // first row of each band, and the height at the end; empty: one piece
  std::vector<SDL_Surface*> parts_;  // the one piece of a picture that does not band
  SDL_Surface* out_ = nullptr;       // the banded picture
  std::vector<char> done_;           // which bands are in it
  std::unique_ptr<Kept> kept_;
};

}  // namespace sdlfront
