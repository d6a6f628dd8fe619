// Screenshots without a display: a software renderer drawing into a surface in memory.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <memory>

#include "platform/sdl/frontend.hpp"
#include "platform/sdl/painter.hpp"

namespace sdlfront {
namespace {

class SoftwareShots final : public ShotRenderer {
 public:
  SoftwareShots(SDL_Surface* surface, SDL_Renderer* renderer, const std::string& assets,
                FontFile font, LogFn log)
      : surface_(surface),
        renderer_(renderer),
        fonts_(font, log, findLatinFont(assets, font)),
        painter_(std::make_unique<Painter>(renderer, assets, fonts_, log)) {}
  ~SoftwareShots() override {
    painter_.reset();  // its textures belong to the renderer
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }

  bool save(const plat::Runtime& rt, const std::string& file, std::string& error) override {
    painter_->draw(rt.root(), rt.overlayRoot());
    SDL_RenderFlush(renderer_);
    if (IMG_SavePNG(surface_, file.c_str()) != 0) {
      error = "cannot write the picture " + file + ": " + IMG_GetError();
      return false;
    }
    return true;
  }

 private:
  SDL_Surface* surface_;
  SDL_Renderer* renderer_;
  Fonts fonts_;
  std::unique_ptr<Painter> painter_;
};

}  // namespace

std::unique_ptr<ShotRenderer> ShotRenderer::create(const std::string& assets,
                                                   const std::string& font, std::string& error,
                                                   std::function<void(const std::string&)> log) {
  if (!log)
    log = [](const std::string& line) { std::fprintf(stderr, "onemore: %s\n", line.c_str()); };
  auto found = findFont(font, assets, error);
  if (!found) return nullptr;
  IMG_Init(IMG_INIT_PNG);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kCanvasW, kCanvasH, 32, kCanvasFormat);
  if (!surface) {
    error = std::string("cannot make the screenshot canvas: ") + SDL_GetError();
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    error = std::string("cannot make the screenshot renderer: ") + SDL_GetError();
    SDL_FreeSurface(surface);
    return nullptr;
  }
  return std::make_unique<SoftwareShots>(surface, renderer, assets, std::move(*found), log);
}

}  // namespace sdlfront
