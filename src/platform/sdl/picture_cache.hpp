// The pictures of the first frame kept as plain pixels between launches: rasterising the start
// menu's full-screen SVG takes longer than everything else the window does before it shows.
#pragma once

#include <SDL.h>

#include <set>
#include <string>

namespace sdlfront {

class PictureCache {
 public:
  // An empty folder keeps nothing.
  explicit PictureCache(std::string folder) : folder_(std::move(folder)) {}
  // `$XDG_CACHE_HOME/onemore/pictures`, else `~/.cache/onemore/pictures`; empty without either.
  static std::string defaultFolder();

  struct Entry {
    std::string path;  // empty: the picture cannot be kept
  };
  // Where `file` drawn at w x h is kept: named after a hash of its bytes, so an edited picture
  // is never shown from an old entry.
  Entry entryFor(const std::string& file, int w, int h) const;
  // The kept pixels, or null when there are none. A damaged entry is removed and `problem` says
  // so; the caller draws the picture again.
  static SDL_Surface* read(const Entry& e, int w, int h, bool& opaque, std::string& problem);
  // Best effort: a full disk or a read-only folder only costs the next launch its time.
  static void write(const Entry& e, SDL_Surface* s, bool opaque);
  // Removes every entry but these, so the folder holds one launch's pictures and no more.
  void keepOnly(const std::set<std::string>& paths) const;

 private:
  std::string folder_;
};

}  // namespace sdlfront
