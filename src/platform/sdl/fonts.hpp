// The font the game's text is drawn with: found on the system or among the assets, opened at
// each size asked for.
#pragma once

#include <SDL_ttf.h>

#include <map>
#include <optional>
#include <string>

#include "platform/sdl/canvas.hpp"

namespace sdlfront {

struct FontFile {
  std::string path;
  int face = 0;
};

// The font to draw with: `requested` when given, else the first installed Simplified-Chinese
// font. Nothing, with `error` naming every place tried, when there is none.
std::optional<FontFile> findFont(const std::string& requested, const std::string& assets,
                                 std::string& error);

// One font file opened at each pixel size asked for, each size once.
class Fonts {
 public:
  Fonts(FontFile file, LogFn log);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
  // Null when the font cannot be opened at that size (logged once).
  TTF_Font* get(int px);
  // What decides how text comes out of this font, for keeping laid-out text: a hash of the
  // file's bytes, its face and the text renderer's versions; empty when the file cannot be read.
  const std::string& identity();

 private:
  FontFile file_;
  LogFn log_;
  std::string identity_;
  bool identified_ = false;
  std::map<int, TTF_Font*> open_;
  bool failed_ = false;
};

}  // namespace sdlfront
