// The page's side of the web backend (web_platform.cpp): the canvas, the
// key and pointer events, the sleeps, Web Audio, downloads, the end and
// playing again; the storage, touch and the other keys have files of their
// own (web_storage.js, web_touch.js, web_view.js, web_keys.js). Linked with emcc --js-library.
mergeInto(LibraryManager.library, {
  $KobiPage__deps: ['$KobiStorage', '$KobiTouch', '$KobiKeys', '$KobiView'],
  $KobiPage: {
    platform: 0,
    canvas: null,
    context: null,
    wake: null,           // ends the game's current sleep
    frame: null,          // the rows waiting for the next animation frame
    audio: null,
    soundEnds: 0,         // on the audio clock
    ended: false,         // the game has ended; the page offers to play again
    stopped: false,       // another tab took over: the game sleeps for good

    // Draws the rows changed since the last picture; then, on the next
    // animation frame, what has come since, or nothing and no more frames.
    draw: function () {
      var page = KobiPage;
      var frame = page.frame;
      if (frame === null) {
        page.drewThisFrame = false;
        return;
      }
      page.frame = null;
      page.drewThisFrame = true;
      requestAnimationFrame(page.draw);
      if (frame.picture) {
        // The game's own pixels, for the framed board's views.
        KobiView.takePicture(new Uint8ClampedArray(HEAPU8.buffer, frame.pixels, 640 * 350 * 4), frame.first, frame.last);
        return;
      }
      if (frame.width !== page.canvas.width || frame.height !== page.canvas.height) return;
      var bytes = new Uint8ClampedArray(HEAPU8.buffer, frame.pixels, frame.width * frame.height * 4);
      page.context.putImageData(new ImageData(bytes, frame.width, frame.height), 0, 0, 0, frame.first,
                                frame.width, frame.last - frame.first);
      // The manifest and the icons are asked for once the first picture is
      // on the canvas: until then the page, its script and module come first.
      var later = document.getElementById('kobi-after-first-frame');
      if (later) {
        later.remove();
        document.head.appendChild(later.content);
      }
    },

    call: function (name, args) { return Module['_' + name].apply(null, args); },

    // The canvas covers the page in device pixels; the game draws the bars.
    // A framed board's views are laid out again instead.
    fit: function () {
      var page = KobiPage;
      if (KobiView.framed) return KobiView.layout(false);
      var ratio = window.devicePixelRatio || 1;
      var width = Math.max(1, Math.round(page.canvas.clientWidth * ratio));
      var height = Math.max(1, Math.round(page.canvas.clientHeight * ratio));
      if (page.fitted && width === page.canvas.width && height === page.canvas.height) return;
      page.fitted = true;
      page.canvas.width = width;
      page.canvas.height = height;
      page.call('kobi_web_resize', [page.platform, width, height]);
    },

    modifiers: function (event) {
      return (event.altKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) |
             (event.getModifierState && event.getModifierState('NumLock') ? 4 : 0) | (event.metaKey ? 8 : 0);
    },

    // Browsers play sound only after a gesture: the title's "any key" is one.
    startAudio: function () {
      var page = KobiPage;
      if (page.audio === null) {
        var Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        page.audio = new Context();
        page.gain = page.audio.createGain();
        page.gain.gain.value = 0.2;  // the desktop's square wave at a fifth of full scale
        page.gain.connect(page.audio.destination);
      }
      if (page.audio.state === 'suspended') page.audio.resume();
    },

    // The game's picture gives way to the end's panel.
    showEnded: function (status) {
      KobiPage.ended = true;
      var text = document.getElementById('kobi-ended-text');
      var again = document.getElementById('kobi-play-again');
      if (text && again) {
        text.textContent = KobiStorage.takenOver ? 'KOBI is now open in another tab.' : 'KOBI has ended.';
        again.textContent = KobiStorage.takenOver ? 'Play here' : 'Play again';
      }
      document.body.classList.add('kobi-ended');
      document.body.dataset.kobi = 'ended';
      var ended = document.getElementById('kobi-ended');
      if (ended) ended.hidden = false;
      window.kobiExitStatus = status;
      // The picture has gone: the focus goes to the panel's button, and the
      // live region says what the panel says.
      if (again) again.focus();
      if (text && typeof window.kobiAnnounce === 'function') window.kobiAnnounce(text.textContent, false);
    },

    pointerAt: function (event) {
      if (KobiView.framed) return KobiView.toScreen(event.clientX, event.clientY);
      var rect = KobiPage.canvas.getBoundingClientRect();
      return [(event.clientX - rect.left) * KobiPage.canvas.width / Math.max(rect.width, 1),
              (event.clientY - rect.top) * KobiPage.canvas.height / Math.max(rect.height, 1)];
    },

    buttonBit: function (button) { return button === 0 ? 1 : button === 2 ? 2 : button === 1 ? 4 : 0; },

    crc32: function (bytes) {
      var page = KobiPage;
      if (!page.crcTable) {
        page.crcTable = new Uint32Array(256);
        for (var n = 0; n < 256; n++) {
          var c = n;
          for (var k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
          page.crcTable[n] = c >>> 0;
        }
      }
      var crc = 0xffffffff;
      for (var i = 0; i < bytes.length; i++) crc = page.crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
      return (crc ^ 0xffffffff) >>> 0;
    },

    // A 4-bit palette PNG, as the desktop's Print Screen writes it.
    encodePng: async function (indices, rgb, width, height) {
      var rowBytes = width / 2;
      var raw = new Uint8Array((rowBytes + 1) * height);
      for (var y = 0; y < height; y++) {
        var out = y * (rowBytes + 1);
        raw[out] = 0;  // no filter
        for (var x = 0; x < width; x += 2) {
          raw[out + 1 + x / 2] = indices[y * width + x] << 4 | indices[y * width + x + 1];
        }
      }
      var stream = new Blob([raw]).stream().pipeThrough(new CompressionStream('deflate'));
      var compressed = new Uint8Array(await new Response(stream).arrayBuffer());
      var chunks = [];
      var chunk = function (type, body) {
        var head = new Uint8Array(8 + body.length);
        var view = new DataView(head.buffer);
        view.setUint32(0, body.length);
        for (var i = 0; i < 4; i++) head[4 + i] = type.charCodeAt(i);
        head.set(body, 8);
        var tail = new Uint8Array(4);
        new DataView(tail.buffer).setUint32(0, KobiPage.crc32(head.subarray(4)));
        chunks.push(head, tail);
      };
      var header = new Uint8Array(13);
      var headerView = new DataView(header.buffer);
      headerView.setUint32(0, width);
      headerView.setUint32(4, height);
      header.set([4, 3, 0, 0, 0], 8);  // 4 bits, palette, deflate, no filter, no interlace
      chunks.push(new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
      chunk('IHDR', header);
      chunk('PLTE', rgb);
      chunk('IDAT', compressed);
      chunk('IEND', new Uint8Array(0));
      return new Blob(chunks, {type: 'image/png'});
    },
  },

  kobi_web_open__deps: ['$KobiPage', '$KobiStorage'],
  kobi_web_open: function (platform, key, code, size) {
    var page = KobiPage;
    page.platform = platform;
    page.canvas = document.getElementById('kobi-screen');
    page.context = page.canvas.getContext('2d', {alpha: false});
    // Whether the focus came to where it is by the keyboard (Tab, Shift+Tab)
    // or by a tap or a click: asked when the focus moves, since the browser's
    // :focus-visible turns on for a tapped button as soon as a key is pressed.
    var lastInputWasKey = false, focusByKey = false;
    window.addEventListener('keydown', function () { lastInputWasKey = true; }, true);
    window.addEventListener('pointerdown', function () { lastInputWasKey = false; }, true);
    document.addEventListener('focusin', function () { focusByKey = lastInputWasKey; });
    window.addEventListener('keydown', function (event) {
      if (event.isComposing || KobiKeys.forTheField(event)) return;
      // The page's controls keep the keys they act on (Tab moves between
      // them, Enter and Space press them); Shift+Tab takes the focus from the
      // picture to the controls before it. The game keeps Tab, its mark key,
      // and every other key wherever the focus is. Once it has ended, the
      // keys are the page's.
      // A control counts when the keyboard took the focus there: one tapped
      // or clicked (the mark mode button) leaves the keys to the game.
      var onControl = [page.canvas, document.body, document.getElementById('kobi-text')].indexOf(event.target) < 0 &&
                      focusByKey;
      if (page.ended) return;
      if (event.key === 'Tab' && (onControl || event.shiftKey)) return;
      if (onControl && (event.key === 'Enter' || event.key === ' ')) return;
      page.startAudio();
      stringToUTF8(event.key, key, size);
      stringToUTF8(event.code, code, size);
      page.call('kobi_web_key_down', [page.platform, event.repeat ? 1 : 0, page.modifiers(event)]);
      // The browser keeps its own shortcuts (Ctrl or Meta with a key, F5, F11);
      // F12 is the game's second screenshot key, as on the desktop.
      var browsers = event.ctrlKey || event.metaKey || event.key === 'F5' || event.key === 'F11';
      if (!browsers) event.preventDefault();
    });
    KobiKeys.setUp(function (name, args, text) {
      if (text !== undefined) stringToUTF8(text, key, size);
      page.call(name, [page.platform].concat(args));
    }, function (name, place) {
      page.startAudio();
      stringToUTF8(name, key, size);
      stringToUTF8(place, code, size);
      page.call('kobi_web_key_down', [page.platform, 0, 0]);
    });
    var pointer = function (event, pressed, released) {
      var at = page.pointerAt(event);
      page.call('kobi_web_pointer', [page.platform, at[0], at[1], pressed, released]);
    };
    // Touch makes clicks of its own (web_touch.js); the mouse events that
    // browsers add after a touch are not listened to at all.
    var at = function (x, y) { return {clientX: x, clientY: y}; };
    KobiTouch.setUp(function (x, y, button) {
      page.startAudio();
      pointer(at(x, y), button, 0);
      pointer(at(x, y), 0, button);
    }, function (x, y) { pointer(at(x, y), 0, 0); });
    var touch = function (event) { return event.pointerType === 'touch'; };
    page.canvas.addEventListener('pointermove', function (event) {
      if (touch(event)) KobiTouch.moved(event);
      else pointer(event, 0, 0);
    });
    page.canvas.addEventListener('pointerdown', function (event) {
      page.canvas.setPointerCapture(event.pointerId);
      event.preventDefault();
      if (touch(event)) return KobiTouch.down(event);
      page.startAudio();
      pointer(event, page.buttonBit(event.button), 0);
    });
    page.canvas.addEventListener('pointerup', function (event) {
      if (!touch(event)) return pointer(event, 0, page.buttonBit(event.button));
      KobiTouch.up(event, false);
      KobiKeys.touched();
    });
    page.canvas.addEventListener('pointercancel', function (event) {
      if (touch(event)) KobiTouch.up(event, true);
      page.call('kobi_web_release_buttons', [page.platform]);
    });
    page.canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
    window.addEventListener('blur', function () { page.call('kobi_web_release_buttons', [page.platform]); });
    window.addEventListener('resize', page.fit);
    // The place for the picture changes with the screen's safe area too (a phone turned).
    var area = document.getElementById('kobi-area');
    if (area && window.ResizeObserver) new ResizeObserver(function () { page.fit(); }).observe(area);
    // The game saves into memory, then the storage takes what changed.
    var hidden = function () {
      if (!page.ended) page.call('kobi_web_page_hidden', [page.platform]);
      KobiStorage.saveFromPage();
    };
    // Another tab takes over: the game's settings are saved, and this tab's
    // game sleeps for good (its next play is a reload), so that it can
    // write nothing more.
    KobiStorage.onTakeOver = function () {
      if (page.ended) return;
      page.stopped = true;
      if (page.audio) page.audio.suspend();
      page.call('kobi_web_page_hidden', [page.platform]);
      KobiStorage.save(function (error) {
        if (error) KobiStorage.showMessage(KobiStorage.notSaved + KobiStorage.describe(error));
        KobiStorage.takenOver = true;
        if (KobiStorage.release) KobiStorage.release();
        page.showEnded(error ? 1 : 0);
        var again = document.getElementById('kobi-play-again');
        if (again) again.onclick = function () { location.reload(); };
      });
    };
    document.addEventListener('visibilitychange', function () { if (document.visibilityState === 'hidden') hidden(); });
    window.addEventListener('pagehide', hidden);
    var note = document.getElementById('kobi-note');
    if (note) note.addEventListener('click', function () { note.hidden = true; });
    page.fit();
    document.body.dataset.kobi = 'playing';
  },

  kobi_web_wait__deps: ['$KobiPage'],
  kobi_web_wait: function (milliseconds) {
    Asyncify.handleSleep(function (wakeUp) {
      var timer = 0;
      var done = false;
      var finish = function () {
        if (done || KobiPage.stopped) return;
        done = true;
        clearTimeout(timer);
        KobiPage.wake = null;
        wakeUp();
      };
      timer = setTimeout(finish, milliseconds);
      // An event ends the sleep once its handler has returned.
      KobiPage.wake = function () { Promise.resolve().then(finish); };
    });
  },

  kobi_web_wake__deps: ['$KobiPage'],
  kobi_web_wake: function () { if (KobiPage.wake) KobiPage.wake(); },

  kobi_web_show__deps: ['$KobiPage'],
  kobi_web_show: function (pixels, width, height, first, count) {
    var page = KobiPage;
    var last = first + count;
    var frame = page.frame;
    if (frame !== null && !frame.picture && frame.width === width && frame.height === height) {
      frame.pixels = pixels;
      frame.first = Math.min(frame.first, first);
      frame.last = Math.max(frame.last, last);
    } else {
      page.frame = {pixels: pixels, width: width, height: height, first: first, last: last};
    }
    // At most one picture per animation frame: the first change in a frame
    // is drawn at once, later ones wait for the next frame.
    if (!page.drewThisFrame) page.draw();
  },

  // The game's picture at its own 640 x 350 pixels, rows first .. first + count - 1,
  // while the board is framed.
  kobi_web_show_picture__deps: ['$KobiPage'],
  kobi_web_show_picture: function (pixels, first, count) {
    var page = KobiPage;
    var frame = page.frame;
    if (frame !== null && frame.picture) {
      frame.pixels = pixels;
      frame.first = Math.min(frame.first, first);
      frame.last = Math.max(frame.last, first + count);
    } else {
      page.frame = {picture: true, pixels: pixels, width: 640, height: 350, first: first, last: first + count};
    }
    if (!page.drewThisFrame) page.draw();
  },

  kobi_web_tone__deps: ['$KobiPage'],
  kobi_web_tone: function (hz, seconds) {
    var page = KobiPage;
    if (page.audio === null || page.audio.state !== 'running') return;  // no gesture yet: silence
    // A tone queued while others play follows them at once; one queued
    // after silence starts a little ahead, as behind the desktop's sound
    // buffer, so that the game's next tone, queued when its clock says this
    // one has ended, still finds it playing and follows it without a gap.
    var now = page.audio.currentTime;
    var start = page.soundEnds > now ? page.soundEnds : now + 0.03;
    page.soundEnds = start + Math.min(seconds, 60);
    if (hz <= 0 || 2 * hz >= page.audio.sampleRate) return;
    var tone = page.audio.createOscillator();
    tone.type = 'square';
    tone.frequency.value = hz;
    tone.connect(page.gain);
    tone.start(start);
    tone.stop(page.soundEnds);
  },

  kobi_web_error: function (title, text) {
    var message = UTF8ToString(title) + ': ' + UTF8ToString(text);
    console.error(message);
    var box = document.getElementById('kobi-message');
    if (box) {
      box.textContent = box.textContent ? box.textContent + '\n' + message : message;
      box.hidden = false;
    }
  },

  kobi_web_screenshot__deps: ['$KobiPage'],
  kobi_web_screenshot: function (indices, rgb, name) {
    var width = 640, height = 350;
    var page = HEAPU8.slice(indices, indices + width * height);
    var colours = HEAPU8.slice(rgb, rgb + 48);
    var file = UTF8ToString(name);
    KobiPage.encodePng(page, colours, width, height).then(function (blob) {
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = file;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    }, function (error) { console.error('KOBI: screenshot not saved: ' + error); });
  },

  kobi_web_toggle_fullscreen__deps: ['$KobiPage'],
  kobi_web_toggle_fullscreen: function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(function () {});
  },

  kobi_web_ended__deps: ['$KobiPage'],
  kobi_web_ended: function (status) { KobiPage.showEnded(status); },

  // Sleeps until the player asks to play again, and shows the game again.
  kobi_web_wait_to_play_again__deps: ['$KobiPage'],
  kobi_web_wait_to_play_again: function () {
    var page = KobiPage;
    return Asyncify.handleSleep(function (wakeUp) {
      var button = document.getElementById('kobi-play-again');
      if (!button) return;  // an older page: reload to play again
      button.onclick = function () {
        button.onclick = null;
        page.ended = false;
        delete window.kobiExitStatus;
        document.getElementById('kobi-ended').hidden = true;
        document.getElementById('kobi-message').hidden = true;
        document.getElementById('kobi-message').textContent = '';
        document.body.classList.remove('kobi-ended');
        document.body.dataset.kobi = 'playing';
        page.canvas.focus();
        page.fitted = false;
        page.fit();
        wakeUp(0);
      };
    });
  },

  // A replay that has played to its end or was stopped: the run ends there,
  // as the game does at its quit, and playing again starts the page afresh.
  kobi_web_replay_ended__deps: ['$KobiPage'],
  kobi_web_replay_ended: function () {
    return Asyncify.handleSleep(function () {
      KobiPage.showEnded(0);
      var again = document.getElementById('kobi-play-again');
      if (again) again.onclick = function () { location.reload(); };
    });
  },

  // The replay the player chose on the page (kept in the tab's session
  // storage across the reload that starts it), as a file in `directory`,
  // whose path goes into `text`; gives its speed (1, 2, 4, 8, or 0 for as
  // fast as it goes), -1 when none was chosen, or -2 with the reason in
  // `text` when the page's files cannot keep it (a name too long, no memory).
  kobi_web_take_chosen_replay__deps: ['$KobiStorage', '$KobiFiles'],
  kobi_web_take_chosen_replay: function (directory, text, size) {
    var bytes = null, name = 'replay.kobirec', speed = '1';
    try {
      bytes = sessionStorage.getItem('kobi-replay');
      name = sessionStorage.getItem('kobi-replay-name') || name;
      speed = sessionStorage.getItem('kobi-replay-speed') || speed;
      ['kobi-replay', 'kobi-replay-name', 'kobi-replay-speed'].forEach(function (key) { sessionStorage.removeItem(key); });
    } catch (error) {}
    if (bytes === null) return -1;
    KobiStorage.forgetFirstLock();
    var contents = new Uint8Array(bytes.length);
    for (var i = 0; i < bytes.length; ++i) contents[i] = bytes.charCodeAt(i) & 255;
    name = name.replace(/[\/\0]/g, '_');
    var path = UTF8ToString(directory) + '/' + (name === '.' || name === '..' || !name ? 'replay.kobirec' : name);
    var refused = KobiFiles.write(path, contents, Date.now());
    stringToUTF8(refused || path, text, size);
    if (refused) return -2;
    window.kobiReplayLog = [];
    document.body.dataset.kobiReplay = 'playing';
    return speed === 'max' ? 0 : ['1', '2', '4', '8'].indexOf(speed) >= 0 ? Number(speed) : 1;
  },

  // The replay in the page's address (#replay= and the file gzip-compressed
  // in base64url), as `directory`/link.kobirec: a link is anyone's, so it is
  // held to limits while it is read (`largestLink` characters, `largestReplay`
  // bytes uncompressed, counted as they come: no zip bomb) and nothing of it
  // is stored. Gives null when the address holds none, "" when the file is
  // written, or what is wrong with the link; `speed` gets the speed that
  // ?replay-speed= asks for (1, 2, 4, 8, or 0 for max; 1 without).
  kobi_web_take_linked_replay__deps: ['$KobiStorage', '$KobiFiles', '$stringToNewUTF8'],
  kobi_web_take_linked_replay: function (directory, largestLink, largestReplay, speed) {
    var mark = '#replay=';
    if (location.hash.indexOf(mark) !== 0) return 0;
    var dir = UTF8ToString(directory);
    var asked = new URLSearchParams(location.search).get('replay-speed');
    HEAP32[speed >> 2] = asked === 'max' ? 0 : ['2', '4', '8'].indexOf(asked) >= 0 ? Number(asked) : 1;
    return Asyncify.handleSleep(function (wakeUp) {
      var answer = function (text) { wakeUp(stringToNewUTF8(text)); };
      var text = location.hash.substring(mark.length);
      if (text.length > largestLink)
        return answer('the link is ' + text.length + ' characters long; the page takes at most ' + largestLink);
      if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1)
        return answer('the link is damaged (it is not base64url)');
      if (typeof DecompressionStream !== 'function')
        return answer('this browser cannot uncompress it (no DecompressionStream)');
      var binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
      var packed = new Uint8Array(binary.length);
      for (var i = 0; i < binary.length; ++i) packed[i] = binary.charCodeAt(i);
      var reader;
      try {
        reader = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip')).getReader();
      } catch (error) {
        return answer('the link is damaged (' + error + ')');
      }
      var parts = [], total = 0;
      var next = function () {
        reader.read().then(function (step) {
          if (step.done) {
            var contents = new Uint8Array(total), at = 0;
            parts.forEach(function (part) { contents.set(part, at); at += part.length; });
            KobiStorage.forgetFirstLock();
            var refused = KobiFiles.write(dir + '/link.kobirec', contents, Date.now());
            if (refused) return answer('the game\'s memory cannot hold its replay (' + refused + ')');
            window.kobiReplayLog = [];
            document.body.dataset.kobiReplay = 'playing';
            return answer('');
          }
          total += step.value.length;
          if (total > largestReplay) {
            reader.cancel().catch(function () {});
            return answer('its replay is larger than ' + Math.round(largestReplay / 1048576) + ' MB uncompressed');
          }
          parts.push(step.value);
          next();
        }, function (error) {
          answer('the link is damaged (its compressed data: ' + error.message + ')');
        });
      };
      next();
    });
  },

  // The limits of a replay's link, for the page's "Copy link".
  kobi_web_replay_link_limits: function (largestLink) {
    window.kobiLargestReplayLink = largestLink;
  },

  // One line of what the replay shows and sounds, for the tests.
  kobi_web_replay_log: function (line) {
    if (window.kobiReplayLog) window.kobiReplayLog.push(UTF8ToString(line));
  },
});
