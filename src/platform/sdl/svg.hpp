// SVG pictures through SDL_image, rasterised in horizontal bands on several threads: a
// full-screen page takes about 100 ms on one core, which would stall a page turn or the start.
#pragma once

#include <SDL.h>

#include <string>

namespace sdlfront {

// Rasterises the SVG file to fit inside w x h, keeping its aspect ratio (as IMG_LoadSizedSVG_RW
// does). `threads` 0 means as many as the machine has, up to 8; 1 means one piece. Null, with
// the reason in IMG_GetError(), when the file cannot be read or decoded.
SDL_Surface* loadSvg(const std::string& file, int w, int h, int threads = 0);

}  // namespace sdlfront
