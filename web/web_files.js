// The page's scripts' way to the game's files, which live in the module's
// memory (web_files.cpp): a file read, written or listed, by its path.
// Linked with emcc --js-library.
mergeInto(LibraryManager.library, {
  // The page's own scripts (web_page.html) read the best games' replays through these.
  // The page's own scripts (web_page.html) read the best games' replays
  // through these, which answer null until the game has started.
  $KobiFiles__postset: 'Module["kobiFile"] = function (path) { return runtimeInitialized ? KobiFiles.read(path) : null; };' +
                       'Module["kobiFiles"] = function (directory) { return runtimeInitialized ? KobiFiles.names(directory) : null; };',
  $KobiFiles: {
    // Runs `work` with the path's text on the module's stack, which it gets back after.
    withPath: function (path, work) {
      var top = stackSave();
      try {
        return work(allocateUTF8OnStack(path));
      } finally {
        stackRestore(top);
      }
    },

    // A file's bytes (a copy), its time of change (ms since 1970) and mode,
    // or null when `path` is no file.
    look: function (path) {
      return KobiFiles.withPath(path, function (text) {
        var view = stackAlloc(24);
        if (!Module['_kobi_web_file_view'](text, view)) return null;
        var bytes = HEAPU32[view >> 2], size = HEAPU32[(view + 4) >> 2];
        return {contents: HEAPU8.slice(bytes, bytes + size), time: HEAPF64[(view + 8) >> 3], mode: HEAPU32[(view + 16) >> 2]};
      });
    },

    read: function (path) {
      var file = KobiFiles.look(path);
      return file && file.contents;
    },

    // Makes `path` a file holding `contents`, changed at `time`, in place of
    // a file there; gives '' or why the game's memory cannot hold it.
    write: function (path, contents, time) {
      return KobiFiles.withPath(path, function (text) {
        var bytes = stackAlloc(4);
        var why = Module['_kobi_web_file_make'](text, contents.length, time, bytes);
        if (why) return UTF8ToString(why);
        HEAPU8.set(contents, HEAPU32[bytes >> 2]);
        return '';
      });
    },

    // The names of the files in `directory`, or null when it is none.
    names: function (directory) {
      var listed = KobiFiles.withPath(directory, function (text) { return Module['_kobi_web_file_names'](text); });
      if (!listed) return null;
      var names = UTF8ToString(listed).split('/');
      names.pop();
      return names;
    },
  },

  // A line the game wrote to stdout (1) or stderr (2), for the console.
  kobi_web_print: function (stream, line) { (stream === 1 ? out : err)(UTF8ToString(line)); },
});
