// What the game's C++ calls in the page.
mergeInto(LibraryManager.library, {
  // The store has written its file: pre.js copies the save folder to IndexedDB.
  onemore_files_changed: function() {
    if (Module['onemoreFilesChanged']) Module['onemoreFilesChanged']();
  },
  // The first screen's pictures are kept in their folder: pre.js copies it to IndexedDB.
  onemore_pictures_kept: function() {
    if (Module['onemorePicturesKept']) Module['onemorePicturesKept']();
  },
  // The colours along the canvas's edges changed (window.cpp): pre.js paints the bars.
  onemore_edges: function(top, bottom, n) {
    if (Module['onemoreEdges']) Module['onemoreEdges'](top, bottom, n);
  },
  // The game needs a file of the later package (plat::web::fetchLater): pre.js fetches it.
  onemore_fetch_later: function() {
    if (Module['onemoreFetchLater']) Module['onemoreFetchLater']();
  },
  // The language of the game's texts (runtime.cpp): pre.js keeps it, the page follows it.
  onemore_language: function(lang) {
    if (Module['onemoreLanguage']) Module['onemoreLanguage'](UTF8ToString(lang));
  },
});
