// Touch as the mouse that the game reads: a tap is a left click where the
// finger was, a long press or a two-finger tap a right click, confirmed by
// a ring the page draws around the finger and a short vibration. Mark mode
// swaps the tap and the long press. A finger that moves further than a
// tap's slop pans the framed board, two that spread or pinch zoom it
// (web_view.js); neither clicks. Linked with emcc --js-library.
mergeInto(LibraryManager.library, {
  $KobiTouch__deps: ['$KobiView'],
  $KobiTouch: {
    longPressMs: 400,
    slop: 10,        // CSS px a tap's fingers may move
    fingers: {},     // pointerId: where the finger is, in client pixels
    count: 0,
    gesture: null,   // the fingers' one gesture: {x, y, two, fired, timer, panned, pinch}
    markMode: false, // a tap marks, a long press uncovers
    click: null,     // click(clientX, clientY, button bit): sends a press and its release
    move: null,      // move(clientX, clientY): the game's pointer follows the finger

    setUp: function (click, move) {
      var touch = KobiTouch;
      touch.click = click;
      touch.move = move;
      // ?long-press=600 on the page's address: the hold that counts as long, in milliseconds.
      var asked = Number(new URLSearchParams(location.search).get('long-press'));
      if (asked >= 150 && asked <= 2000) touch.longPressMs = asked;
      try { touch.markMode = localStorage.getItem('kobi-mark-mode') === '1'; } catch (error) {}
      var toggle = document.getElementById('kobi-mark-mode');
      if (toggle) {
        toggle.onclick = function () { touch.setMarkMode(!touch.markMode); };
        touch.setMarkMode(touch.markMode);
      }
      if (window.matchMedia && matchMedia('(pointer: coarse)').matches) touch.seen();
    },

    // The page's touch controls show once the device has shown it has touch.
    seen: function () {
      if (document.body.dataset.kobiTouch === 'yes') return;
      document.body.dataset.kobiTouch = 'yes';
      var toggle = document.getElementById('kobi-mark-mode');
      if (toggle) toggle.hidden = false;
    },

    setMarkMode: function (on) {
      var touch = KobiTouch;
      touch.markMode = on;
      try { localStorage.setItem('kobi-mark-mode', on ? '1' : '0'); } catch (error) {}
      var toggle = document.getElementById('kobi-mark-mode');
      if (toggle) {
        toggle.setAttribute('aria-pressed', on ? 'true' : 'false');
        toggle.textContent = on ? '\u2691 Tap marks' : '\u2691 Tap uncovers';
      }
    },

    down: function (event) {
      var touch = KobiTouch;
      touch.seen();
      touch.fingers[event.pointerId] = {x: event.clientX, y: event.clientY};
      touch.count++;
      if (touch.count === 1) {
        var gesture = {x: event.clientX, y: event.clientY, startX: event.clientX, startY: event.clientY,
                       two: false, fired: false, timer: 0, panned: false, pinch: null};
        gesture.timer = setTimeout(function () { touch.longPress(gesture); }, touch.longPressMs);
        touch.gesture = gesture;
        touch.move(event.clientX, event.clientY);
      } else if (touch.gesture && !touch.gesture.fired) {
        touch.gesture.two = true;  // a second finger: no long press, a right click when both lift
        clearTimeout(touch.gesture.timer);
        if (touch.count === 2 && !touch.gesture.pinch) touch.gesture.pinch = touch.twoFingers();
      }
    },

    // Where the first two fingers are: their midpoint, their distance, and
    // the screen pixel under the midpoint at the zoom of now.
    twoFingers: function () {
      var ids = Object.keys(KobiTouch.fingers);
      var a = KobiTouch.fingers[ids[0]], b = KobiTouch.fingers[ids[1]];
      var x = (a.x + b.x) / 2, y = (a.y + b.y) / 2;
      return {x: x, y: y, distance: Math.max(Math.hypot(a.x - b.x, a.y - b.y), 1), zoom: KobiView.zoom,
              anchor: KobiView.framed ? KobiView.toScreen(x, y) : null, moved: false};
    },

    moved: function (event) {
      var touch = KobiTouch;
      var finger = touch.fingers[event.pointerId];
      if (!finger) return;
      var dx = event.clientX - finger.x, dy = event.clientY - finger.y;
      finger.x = event.clientX;
      finger.y = event.clientY;
      var gesture = touch.gesture;
      if (!gesture) return;
      if (touch.count === 1 && !gesture.two) {
        gesture.x = finger.x;
        gesture.y = finger.y;
        if (!gesture.panned && !gesture.fired &&
            Math.hypot(finger.x - gesture.startX, finger.y - gesture.startY) > touch.slop) {
          gesture.panned = true;  // a drag, not a tap: no click when it lifts
          clearTimeout(gesture.timer);
          KobiView.pan(finger.x - gesture.startX - dx, finger.y - gesture.startY - dy);
        }
        if (gesture.panned) KobiView.pan(dx, dy);
        touch.move(finger.x, finger.y);
      } else if (touch.count === 2 && gesture.pinch) {
        var now = touch.twoFingers(), start = gesture.pinch;
        if (!start.moved && (Math.abs(now.distance - start.distance) > touch.slop ||
                             Math.hypot(now.x - start.x, now.y - start.y) > touch.slop)) start.moved = true;
        if (start.moved && start.anchor) KobiView.pinch(start.anchor, start.zoom, now.distance / start.distance, now.x, now.y);
      }
    },

    up: function (event, cancelled) {
      var touch = KobiTouch;
      if (!touch.fingers[event.pointerId]) return;
      delete touch.fingers[event.pointerId];
      touch.count--;
      if (touch.count > 0) return;
      var gesture = touch.gesture;
      touch.gesture = null;
      if (!gesture) return;
      clearTimeout(gesture.timer);
      if (gesture.fired || cancelled || gesture.panned || (gesture.pinch && gesture.pinch.moved)) return;
      if (gesture.two) touch.click(gesture.x, gesture.y, 2);
      else touch.click(gesture.x, gesture.y, touch.markMode ? 2 : 1);
    },

    longPress: function (gesture) {
      var touch = KobiTouch;
      if (touch.gesture !== gesture || gesture.two) return;
      gesture.fired = true;
      touch.click(gesture.x, gesture.y, touch.markMode ? 1 : 2);
      touch.ring(gesture.x, gesture.y);
      if (navigator.vibrate) navigator.vibrate(30);
    },

    // The sign that a press was long enough, over the page, not in the game's picture.
    ring: function (x, y) {
      var ring = document.getElementById('kobi-ring');
      if (!ring) return;
      ring.style.left = x + 'px';
      ring.style.top = y + 'px';
      ring.hidden = false;
      ring.dataset.count = String(Number(ring.dataset.count || 0) + 1);
      clearTimeout(ring.timer);
      ring.timer = setTimeout(function () { ring.hidden = true; }, 350);
    },
  },
});
