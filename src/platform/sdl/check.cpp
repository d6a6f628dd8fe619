// Loading a file the way the game will, to tell whether it is usable (the data check).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <fstream>

#include "platform/audio.hpp"
#include "platform/sdl/frontend.hpp"
#include "platform/sdl/svg.hpp"

namespace sdlfront {
namespace {

bool endsWith(const std::string& s, const char* tail) {
  std::string t = tail;
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

std::string checkAsset(const std::string& file) {
  std::ifstream probe(file, std::ios::binary);
  if (!probe) return "cannot be read";
  if (endsWith(file, ".svg")) {
    SDL_Surface* s = loadSvg(file, 64, 64, 1);
    if (!s) return std::string("not a picture the game can draw (") + IMG_GetError() + ")";
    SDL_FreeSurface(s);
    return {};
  }
  if (endsWith(file, ".png")) {
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s) return std::string("not a picture the game can draw (") + IMG_GetError() + ")";
    SDL_FreeSurface(s);
    return {};
  }
  if (endsWith(file, ".ogg") || endsWith(file, ".wav")) {
    auto length = plat::clipLength(file);
    if (!length || *length <= 0) return "not a sound clip the game can play";
    return {};
  }
  if (endsWith(file, ".ttf") || endsWith(file, ".otf") || endsWith(file, ".ttc")) {
    if (!TTF_WasInit() && TTF_Init() != 0)
      return std::string("fonts unavailable: ") + TTF_GetError();
    TTF_Font* f = TTF_OpenFont(file.c_str(), 24);
    if (!f) return std::string("not a usable font (") + TTF_GetError() + ")";
    TTF_CloseFont(f);
    return {};
  }
  return "of a kind the game does not use";
}

}  // namespace sdlfront
