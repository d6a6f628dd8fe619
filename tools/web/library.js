// What the game's C++ calls in the page.
mergeInto(LibraryManager.library, {
  // The store has written its file: pre.js copies the save folder to IndexedDB.
  onemore_files_changed: function() {
    if (Module['onemoreFilesChanged']) Module['onemoreFilesChanged']();
  },
});
