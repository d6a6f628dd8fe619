// Files written in the browser live in memory until the page copies them to IndexedDB; the
// store says when it has written, so that a reload or a closed tab loses nothing, and the window
// when it has kept the first screen's pictures.
#pragma once

#ifdef __EMSCRIPTEN__
extern "C" void onemore_files_changed(void);  // tools/web/library.js
extern "C" void onemore_pictures_kept(void);
#endif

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

}  // namespace plat::web
