// Files written in the browser live in memory until the page copies them to IndexedDB; the
// store says when it has written, so that a reload or a closed tab loses nothing.
#pragma once

#ifdef __EMSCRIPTEN__
extern "C" void onemore_files_changed(void);  // tools/web/library.js
#endif

namespace plat::web {

inline void filesChanged() {
#ifdef __EMSCRIPTEN__
  onemore_files_changed();
#endif
}

}  // namespace plat::web
