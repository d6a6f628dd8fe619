// Large SVG pictures are rasterised in bands on several threads; the bands must join up into the
// same picture as one piece.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/sdl/svg.hpp"

namespace {

TEST(Svg, BandsMakeTheSamePictureAsOnePiece) {
  const struct {
    const char* file;
    int w, h;
  } cases[] = {
      {"pictures/start/background.svg", 1080, 1920},
      {"pictures/marro/page0.svg", 1080, 1920},
      {"pictures/start/background.svg", 700, 1000},  // fitted inside, off the natural size
  };
  for (const auto& c : cases) {
    const std::string file = std::string(ONEMORE_TEST_ASSETS) + "/" + c.file;
    SDL_Surface* one = sdlfront::loadSvg(file, c.w, c.h, 1);
    SDL_Surface* bands = sdlfront::loadSvg(file, c.w, c.h, 6);
    ASSERT_TRUE(one && bands) << file;
    // Sizes may differ by the rounding of a pixel; where they agree, so must the pixels, but
    // for a few at the edges of shapes.
    EXPECT_NEAR(one->w, bands->w, 1) << file;
    EXPECT_NEAR(one->h, bands->h, 1) << file;
    const int w = std::min(one->w, bands->w), h = std::min(one->h, bands->h);
    long off = 0;
    for (int y = 0; y < h; ++y) {
      const auto* a = static_cast<const Uint8*>(one->pixels) + y * one->pitch;
      const auto* b = static_cast<const Uint8*>(bands->pixels) + y * bands->pitch;
      for (int x = 0; x < w; ++x) {
        int d = 0;
        for (int i = 4 * x; i < 4 * x + 4; ++i)
          d = std::max(d, std::abs(a[i] - b[i]));
        if (d > 2) ++off;
      }
    }
    EXPECT_LT(off, long(w) * h / 1000) << file << " at " << c.w << "x" << c.h;
    SDL_FreeSurface(one);
    SDL_FreeSurface(bands);
  }
}

TEST(Svg, UnreadableFilesFail) {
  EXPECT_EQ(sdlfront::loadSvg(ONEMORE_TEST_DATA "/sdl/none.svg", 100, 100), nullptr);
  EXPECT_EQ(sdlfront::loadSvg(ONEMORE_TEST_DATA "/sdl/broken.png", 100, 100), nullptr);
}

}  // namespace
