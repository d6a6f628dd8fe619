// Files written in the browser live in memory until the page copies them to IndexedDB; the
// store says when it has written, so that a reload or a closed tab loses nothing, and the window
// when it has kept the first screen's pictures and when the colours along the canvas's edges
// change.
#pragma once

#ifdef __EMSCRIPTEN__
extern "C" void onemore_files_changed(void);  // tools/web/library.js
extern "C" void onemore_pictures_kept(void);
extern "C" void onemore_edges(const unsigned* top, const unsigned* bottom, int n);
extern "C" void onemore_language(const char* lang);
extern "C" void onemore_fetch_later(void);
#endif

#include <string>
#include <string_view>

namespace plat::web {

inline void filesChanged() {
#ifdef __EMSCRIPTEN__
  onemore_files_changed();
#endif
}

inline void picturesKept() {
#ifdef __EMSCRIPTEN__
  onemore_pictures_kept();
#endif
}

// The colours along the canvas's top and bottom rows have changed (`n` ARGB points across each):
// the page paints the bars beside it with them.
inline void edges(const unsigned* top, const unsigned* bottom, int n) {
#ifdef __EMSCRIPTEN__
  onemore_edges(top, bottom, n);
#else
  (void)top;
  (void)bottom;
  (void)n;
#endif
}

// A page leaves out of its first download what only some players need (the voice's readings, the
// translations' scenes): asked for here when one is first needed, it arrives a moment later.
// True where such files may come later (whoever needs one looks again until it is there).
inline bool fetchLater() {
#ifdef __EMSCRIPTEN__
  onemore_fetch_later();
  return true;
#else
  return false;
#endif
}

// The language of the game's texts, as it starts and at each change: the page's own texts
// follow, and the page remembers it for the next visit's first screen.
inline void language(std::string_view lang) {
#ifdef __EMSCRIPTEN__
  onemore_language(std::string(lang).c_str());
#else
  (void)lang;
#endif
}

}  // namespace plat::web
