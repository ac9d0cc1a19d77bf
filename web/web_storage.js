// The browser's storage of the game's files (IndexedDB) and the one tab that
// plays at a time (Web Locks). Every reading and writing of the storage ends,
// with its outcome or with a failure after a time limit, whatever the
// storage does or holds. Linked with emcc --js-library.
mergeInto(LibraryManager.library, {
  $KobiStorage__deps: ['$KobiFiles'],
  $KobiStorage: {
    // The database that the page has always written, so that a player's
    // scores carry over: its name, version and store.
    name: '/kobi',
    version: 21,
    store: 'FILE_DATA',
    setAside: '/kobi-set-aside/',  // damaged entries, kept under their name and the time they were found
    lockName: 'kobi',
    timeoutMs: 10000,
    db: null,
    directory: '',
    stored: {},        // path: the bytes the storage holds
    lastFailed: false, // the last store failed: memory holds more than the storage
    loaded: false,
    whenLoaded: null,
    holding: false,    // this tab holds the lock (or the browser has no locks)
    release: null,     // lets go of the lock
    channel: null,
    onTakeOver: null,  // asks the game to save and stop
    takenOver: false,  // the game stopped for another tab
    notSaved: '',      // "KOBI: " and the game's words for a failed save, before the reason

    // Runs `work(finish)` and calls `callback` once: with what work finishes
    // with, with what it throws, or with a failure after the time limit
    // (finish.over says so to work that answers later).
    guarded: function (work, callback) {
      var done = false;
      var finish = function (error, value) {
        if (done) return;
        done = finish.over = true;
        clearTimeout(timer);
        if (error) KobiStorage.db = null;  // the next attempt opens it afresh
        callback(error, value);
      };
      var timer = setTimeout(function () {
        finish('the browser\'s storage did not answer within ' + KobiStorage.timeoutMs / 1000 + ' s');
      }, KobiStorage.timeoutMs);
      try { work(finish); } catch (error) { finish(error); }
    },

    // An event handler whose exceptions end the work instead of escaping.
    safe: function (finish, handler) {
      return function () {
        try { return handler.apply(this, arguments); } catch (error) { finish(error); }
      };
    },

    describe: function (error) {
      if (typeof error === 'string') return error;
      if (error && error.name && error.name !== 'Error') {
        return 'the browser\'s storage refused them (' + error.name + (error.message ? ': ' + error.message : '') + ')';
      }
      return 'the browser\'s storage failed (' + (error && error.message ? error.message : String(error)) + ')';
    },

    open: function (finish, then) {
      var storage = KobiStorage;
      if (storage.db) return then(storage.db);
      var request = indexedDB.open(storage.name, storage.version);
      request.onupgradeneeded = storage.safe(finish, function () {
        var db = request.result;
        if (!db.objectStoreNames.contains(storage.store)) {
          db.createObjectStore(storage.store).createIndex('timestamp', 'timestamp', {unique: false});
        }
      });
      request.onsuccess = storage.safe(finish, function () {
        var db = request.result;
        db.onversionchange = function () { db.close(); storage.db = null; };
        db.onclose = function () { storage.db = null; };
        storage.db = db;
        then(db);
      });
      request.onerror = function (event) {
        event.preventDefault();
        finish(request.error || 'the browser\'s storage could not be opened');
      };
    },

    // Why a stored entry cannot be one of the game's files, or ''.
    damage: function (name, entry) {
      if (name === '' || name === '.' || name === '..' || /[\/\0]/.test(name) || !KobiStorage.wellFormed(name)) {
        return 'its name is not a file\'s';
      }
      if (entry === null || typeof entry !== 'object') return 'it is not a file';
      if (!(entry.timestamp instanceof Date) || isNaN(entry.timestamp.getTime())) return 'its timestamp is not a date';
      if (typeof entry.mode !== 'number' || (entry.mode & 0o170000) !== 0o100000) return 'it is not a file';
      if (!(entry.contents instanceof Uint8Array)) return 'it has no contents';
      return '';
    },

    // A name the game's files can have: no half of a UTF-16 pair alone.
    wellFormed: function (name) {
      try {
        encodeURIComponent(name);
        return true;
      } catch (error) {
        return false;
      }
    },

    sameBytes: function (a, b) {
      if (!a || a.length !== b.length) return false;
      for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
      return true;
    },

    // Reads the stored files into `directory`; calls back with the error, if
    // any, and a note for each damaged entry, which is moved aside.
    load: function (directory, callback) {
      var storage = KobiStorage;
      var prefix = directory + '/';
      var notes = [];
      storage.guarded(function (finish) {
        storage.open(finish, function (db) {
          var found = [];
          var reading = db.transaction([storage.store], 'readonly');
          var cursor = reading.objectStore(storage.store).openCursor(IDBKeyRange.bound(prefix, prefix + '\uffff'));
          cursor.onsuccess = storage.safe(finish, function () {
            var at = cursor.result;
            if (!at) return;
            found.push({path: at.key, name: at.key.slice(prefix.length), entry: at.value});
            at.continue();
          });
          reading.onabort = function () { finish(reading.error || 'the browser\'s storage could not be read'); };
          reading.oncomplete = storage.safe(finish, function () {
            if (finish.over) return;  // too late: the game plays from what it has
            var damaged = [];
            found.forEach(function (file) {
              var why = storage.damage(file.name, file.entry);
              if (!why) {
                var refused = KobiFiles.write(file.path, file.entry.contents, file.entry.timestamp.getTime());
                if (refused) why = 'the game cannot keep it: ' + refused;
              }
              if (why) {
                damaged.push(file);
                var name = /^[ -~]*$/.test(file.name) ? file.name : JSON.stringify(file.name);  // odd characters shown
                var shipped = KobiFiles.look('/shipped/' + file.name) !== null;
                notes.push(name + ' in the browser\'s storage is damaged (' + why + '); it was set aside' +
                           (shipped ? ' and the game starts from the shipped ' + name : ''));
                return;
              }
              storage.stored[file.path] = file.entry.contents;
            });
            if (damaged.length === 0) return finish(null);
            // Kept apart, where the page never reads: the player's data is not thrown away.
            var moving = db.transaction([storage.store], 'readwrite');
            var store = moving.objectStore(storage.store);
            var now = new Date().toISOString();
            damaged.forEach(function (file) {
              store.put(file.entry, storage.setAside + file.name + ' ' + now);
              store.delete(file.path);
            });
            moving.oncomplete = function () { finish(null); };
            moving.onabort = function () {
              notes.push('the damaged entries could not be set aside: ' + storage.describe(moving.error));
              finish(null);
            };
          });
        });
      }, function (error) { callback(error, notes); });
    },

    // Writes every file of `directory` that the storage lacks or holds
    // otherwise, in one transaction; calls back with the error, if any.
    save: function (callback) {
      var storage = KobiStorage;
      var directory = storage.directory;
      storage.guarded(function (finish) {
        var files = [];
        (KobiFiles.names(directory) || []).forEach(function (name) {
          var path = directory + '/' + name;
          var file = KobiFiles.look(path);
          if (!file || storage.sameBytes(storage.stored[path], file.contents)) return;
          files.push({path: path, entry: {timestamp: new Date(file.time), mode: file.mode, contents: file.contents}});
        });
        if (files.length === 0) return finish(null);
        storage.open(finish, function (db) {
          var writing = db.transaction([storage.store], 'readwrite');
          var store = writing.objectStore(storage.store);
          files.forEach(function (file) { store.put(file.entry, file.path); });
          writing.oncomplete = function () {
            files.forEach(function (file) { storage.stored[file.path] = file.entry.contents; });
            finish(null);
          };
          writing.onabort = function () { finish(writing.error || 'the browser\'s storage gave up'); };
          if (writing.commit) writing.commit();
        });
      }, function (error) {
        storage.lastFailed = Boolean(error);
        if (error) console.error(storage.notSaved + storage.describe(error));
        callback(error);
      });
    },

    // A save that nobody waits for (the page hidden or closed): a failure
    // is shown on the page, as the desktop shows it in its window.
    saveFromPage: function () {
      var storage = KobiStorage;
      if (!storage.holding || !storage.loaded) return;
      storage.save(function (error) {
        if (error) storage.showMessage(storage.notSaved + storage.describe(error));
      });
    },

    showMessage: function (message) {
      var box = document.getElementById('kobi-message');
      if (!box) return;
      box.textContent = box.textContent ? box.textContent + '\n' + message : message;
      box.hidden = false;
    },

    showNote: function (note) {
      console.error('KOBI: ' + note);
      var line = document.getElementById('kobi-note');
      if (!line) return;
      line.textContent = 'KOBI: ' + note;
      line.hidden = false;
    },

    // What lets go of the held lock.
    keep: function (letGo) {
      KobiStorage.release = function () {
        KobiStorage.holding = false;
        KobiStorage.release = null;
        letGo();
      };
    },

    // Asks for the lock: `answered(true)` once it is held, until release(),
    // or `answered(false)` when it was asked for only if free and is not. A
    // browser that refuses to lock lets this tab play, as one without locks.
    request: function (options, answered) {
      var storage = KobiStorage;
      var once = false;
      var answer = function (held) {
        if (once) return;
        once = true;
        answered(held);
      };
      navigator.locks.request(storage.lockName, options, function (lock) {
        if (!lock) {
          answer(false);
          return undefined;
        }
        return new Promise(function (letGo) {
          storage.keep(letGo);
          answer(true);
        });
      }).catch(function (error) {
        console.error('KOBI: the lock on the tab: ' + error);
        answer(true);
      });
    },

    // A tab that only watches a replay does not play: the page's first
    // request is let go of once answered.
    forgetFirstLock: function () {
      var first = window.kobiFirstLock;
      window.kobiFirstLock = null;
      if (!first) return;
      var letGo = function () { if (first.release) first.release(); };
      if (first.held === undefined) first.then = letGo;
      else letGo();
    },

    // Holds the lock until release(); `granted` runs once it is held, or
    // `missed` when it was asked for only if free and is not.
    hold: function (options, granted, missed) {
      var storage = KobiStorage;
      var answered = function (held) {
        if (!held) return missed();
        storage.holding = true;
        granted();
      };
      // The page asks once before it loads this script (web_page.html), so
      // that the answer is in when the game asks, before its title. A "no"
      // is asked again now: the page this one reloaded may have held it still.
      var first = window.kobiFirstLock;
      window.kobiFirstLock = null;
      if (first && options.ifAvailable) {
        var take = function () {
          if (first.held === false) return storage.request(options, answered);
          if (first.release) storage.keep(first.release);
          answered(true);
        };
        if (first.held === undefined) first.then = take;
        else take();
        return;
      }
      storage.request(options, answered);
    },

    // Shows the offer to play here instead of in the other tab.
    offerTakeOver: function (text, taken) {
      var storage = KobiStorage;
      var panel = document.getElementById('kobi-other-tab');
      var button = document.getElementById('kobi-take-over');
      document.getElementById('kobi-other-tab-text').textContent = text;
      panel.hidden = false;
      button.disabled = false;
      button.focus();  // reached by keyboard too: the picture keeps Tab
      button.onclick = function () {
        button.disabled = true;
        document.getElementById('kobi-other-tab-text').textContent = 'Waiting for the other tab to save…';
        // Queued behind the other tab, which saves, stops and lets go.
        storage.hold({}, function () {
          panel.hidden = true;
          taken();
        });
        storage.channel.postMessage('take-over');
      };
    },
  },

  // Sleeps until this tab holds the lock on the game's storage: at once
  // when no other tab plays, or when the browser has no locks (one tab at a
  // time cannot be kept then).
  kobi_web_take_lock__deps: ['$KobiStorage'],
  kobi_web_take_lock: function () {
    var storage = KobiStorage;
    return Asyncify.handleSleep(function (wakeUp) {
      if (!navigator.locks || typeof BroadcastChannel === 'undefined') {
        storage.holding = true;
        wakeUp(0);
        return;
      }
      if (!storage.channel) {
        storage.channel = new BroadcastChannel('kobi');
        storage.channel.onmessage = function (event) {
          if (event.data === 'take-over' && storage.holding && storage.onTakeOver) storage.onTakeOver();
        };
      }
      storage.takenOver = false;
      var granted = function () {
        document.body.dataset.kobi = 'playing';
        wakeUp(0);
      };
      storage.hold({ifAvailable: true}, granted, function () {
        document.body.dataset.kobi = 'other-tab';
        storage.offerTakeOver('KOBI is open in another tab.', granted);
      });
    });
  },

  kobi_web_release_lock__deps: ['$KobiStorage'],
  kobi_web_release_lock: function () {
    if (KobiStorage.release) KobiStorage.release();
  },

  // The game's words for a failed save, which the storage's own saves use.
  kobi_web_tell_not_saved__deps: ['$KobiStorage'],
  kobi_web_tell_not_saved: function (message) { KobiStorage.notSaved = 'KOBI: ' + UTF8ToString(message); },

  // Starts loading the browser's storage into `path`. After a failed save
  // the files in memory are newer than the stored ones and are kept.
  kobi_web_start_loading_storage__deps: ['$KobiStorage'],
  kobi_web_start_loading_storage: function (path) {
    var storage = KobiStorage;
    var directory = UTF8ToString(path);
    storage.directory = directory;
    storage.loaded = false;
    storage.whenLoaded = null;
    var loaded = function () {
      storage.loaded = true;
      document.body.dataset.kobiStorage = 'loaded';
      if (storage.whenLoaded) storage.whenLoaded();
    };
    if (storage.lastFailed) return loaded();
    storage.load(directory, function (error, notes) {
      if (error) {
        console.error('KOBI: the browser\'s storage could not be read: ' + storage.describe(error) +
                      '; the game plays from memory');
      }
      notes.forEach(storage.showNote);
      loaded();
    });
  },

  // Sleeps until the storage has loaded (not at all when it has). Always
  // through handleSleep: the game's return from a sleep comes back here too.
  kobi_web_wait_for_storage__deps: ['$KobiStorage'],
  kobi_web_wait_for_storage: function () {
    var storage = KobiStorage;
    return Asyncify.handleSleep(function (wakeUp) {
      if (storage.loaded) {
        wakeUp(0);
        return;
      }
      storage.whenLoaded = function () {
        storage.whenLoaded = null;
        wakeUp(0);
      };
    });
  },

  // Writes the game's files into the browser's storage; gives 0, or 1 with
  // the reason in `reason` after a failure.
  kobi_web_store_storage__deps: ['$KobiStorage'],
  kobi_web_store_storage: function (reason, size) {
    var storage = KobiStorage;
    return Asyncify.handleSleep(function (wakeUp) {
      if (!storage.holding) {
        wakeUp(0);
        return;
      }
      storage.save(function (error) {
        if (error) stringToUTF8(storage.describe(error), reason, size);
        wakeUp(error ? 1 : 0);
      });
    });
  },
});
