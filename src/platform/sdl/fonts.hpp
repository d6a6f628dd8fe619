// The font the game's text is drawn with: found on the system or among the assets, opened at
// each size asked for.
#pragma once

#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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

// The font the translations' text is drawn with, when the game ships one: the font whose name
// says "latin" beside the game's font (the browser's) or among the assets.
std::optional<FontFile> findLatinFont(const std::string& assets, const FontFile& beside);

// The game's font, and the Latin one if there is one, each opened at each pixel size asked for,
// each size once.
class Fonts {
 public:
  Fonts(FontFile file, LogFn log, std::optional<FontFile> latin = std::nullopt);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
  // Null when the font cannot be opened at that size (logged once).
  TTF_Font* get(int px, bool latin = false);
  // Whether `text` is drawn with the Latin font: there is one and it has every character.
  bool latinFor(std::string_view text);
  // Where the Latin font may yet come (a page fetches it with its later data): looked for there
  // by refreshLatin() until it is found.
  void lookForLatin(std::string assets) { latinAssets_ = std::move(assets); }
  // On the drawing thread, while no text is being laid out elsewhere: true when the Latin font
  // has just come (generation() then changes, and what was laid out without it is again).
  bool refreshLatin();
  unsigned generation() const { return generation_; }
  // What decides how text comes out of the game's font, for keeping laid-out text: a hash of
  // the file's bytes, its face and the text renderer's versions; empty when it cannot be read.
  const std::string& identity();

 private:
  struct Face {
    FontFile file;
    std::string identity;
    bool identified = false;
    std::map<int, TTF_Font*> open;
    bool failed = false;
  };
  Face& face(bool latin) { return latin && latin_ ? *latin_ : main_; }

  Face main_;
  std::optional<Face> latin_;
  LogFn log_;
  std::string latinAssets_;
  std::uint64_t nextLook_ = 0;
  unsigned generation_ = 0;
};

}  // namespace sdlfront
