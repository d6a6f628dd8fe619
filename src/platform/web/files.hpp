// Files written in the browser live in memory until the page copies them to IndexedDB; the
// store says when it has written, so that a reload or a closed tab loses nothing, and the window
// when it has kept the first screen's pictures and when a frame ends a change.
#pragma once

#ifdef __EMSCRIPTEN__
extern "C" void onemore_files_changed(void);  // tools/web/library.js
extern "C" void onemore_pictures_kept(void);
extern "C" void onemore_frame_settled(void);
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

// The frame just drawn is the last of a change (nothing moves after it): the page reads the
// colours of its edges for the bars beside it while the drawing buffer still holds it.
inline void frameSettled() {
#ifdef __EMSCRIPTEN__
  onemore_frame_settled();
#endif
}

}  // namespace plat::web
