// Keys from what is not a keyboard: the on-screen keyboard of a phone
// (a hidden text field, focused while the game waits for a name), the
// page's key strip for screens driven by keys (and its Esc during a game,
// which asks once more: Esc ends KOBI), and the Gamepad API's gamepads.
// Linked with emcc --js-library.
mergeInto(LibraryManager.library, {
  $KobiKeys: {
    call: null,        // call(name, args): a function of the game's, with the page's platform first
    press: null,       // press(key, code): a key as the keyboard gives it
    textTimer: 0,
    textAfterMs: 0,    // the game tells when its name entry shows its prompt
    pads: {},          // index: the buttons and stick last seen
    askMs: 4000,       // how long the strip's Esc waits for its second tap

    setUp: function (call, press) {
      var keys = KobiKeys;
      keys.call = call;
      keys.press = press;
      var field = document.getElementById('kobi-text');
      if (field) {
        // What the on-screen keyboard types arrives here; the field stays empty.
        field.addEventListener('input', function (event) {
          if (event.isComposing) return;
          if (event.inputType === 'deleteContentBackward') press('Backspace', 'Backspace');
          else if (event.inputType === 'insertLineBreak') press('Enter', 'Enter');
          else if (event.data) keys.type(event.data);
          field.value = '';
        });
        field.addEventListener('compositionend', function (event) {
          if (event.data) keys.type(event.data);
          field.value = '';
        });
      }
      var strip = document.getElementById('kobi-keys');
      if (strip) {
        Array.prototype.forEach.call(strip.querySelectorAll('button'), function (button) {
          button.addEventListener('pointerdown', function (event) {
            event.preventDefault();  // the focus stays where it was
            if (button.dataset.key === 'Escape' && !keys.sure(button)) return;
            keys.stopAsking();
            press(button.dataset.key, button.dataset.key);
          });
        });
      }
      window.addEventListener('gamepadconnected', keys.lookAtPads);
    },

    // Esc ends the whole game: a slip of the thumb should not. Its first
    // tap asks (the button says so); a second one soon after is meant.
    sure: function (button) {
      var keys = KobiKeys;
      if (button.dataset.kobiAsking) return true;
      keys.stopAsking();
      button.dataset.kobiAsking = 'yes';
      button.dataset.kobiLabel = button.textContent;
      button.textContent = 'End?';
      button.setAttribute('aria-label', 'Esc ends KOBI: tap again to end it');
      keys.askTimer = setTimeout(keys.stopAsking, keys.askMs);
      // A touch anywhere else takes the question back.
      keys.elsewhere = function (event) { if (!button.contains(event.target)) keys.stopAsking(); };
      document.addEventListener('pointerdown', keys.elsewhere, true);
      return false;
    },

    stopAsking: function () {
      clearTimeout(KobiKeys.askTimer);
      if (KobiKeys.elsewhere) document.removeEventListener('pointerdown', KobiKeys.elsewhere, true);
      KobiKeys.elsewhere = null;
      var button = document.querySelector('#kobi-keys [data-kobi-asking]');
      if (!button) return;
      delete button.dataset.kobiAsking;
      button.textContent = button.dataset.kobiLabel;
      button.removeAttribute('aria-label');
    },

    // Whether a key event is the text field's to turn into text.
    forTheField: function (event) {
      return event.target && event.target.id === 'kobi-text' &&
             (event.key.length === 1 || event.key === 'Unidentified' || event.key === 'Process');
    },

    type: function (text) {
      Array.from(text).forEach(function (character) { KobiKeys.call('kobi_web_typed_text', [], character); });
    },

    // The game waits for a name (1), or no longer (0).
    textWanted: function (wanted) {
      var keys = KobiKeys;
      var field = document.getElementById('kobi-text');
      clearTimeout(keys.textTimer);
      if (!field || document.body.dataset.kobiTouch !== 'yes') return;
      if (wanted) {
        keys.textTimer = setTimeout(function () {
          field.value = '';
          field.focus();
          document.body.dataset.kobiText = 'wanted';
        }, keys.textAfterMs);
      } else if (document.body.dataset.kobiText === 'wanted') {
        delete document.body.dataset.kobiText;
        field.blur();
        var canvas = document.getElementById('kobi-screen');
        if (canvas) canvas.focus();
      }
    },

    // A touch while the name is wanted focuses the field again: some
    // browsers open their keyboard only for a focus made by a gesture.
    touched: function () {
      if (document.body.dataset.kobiText !== 'wanted') return;
      var field = document.getElementById('kobi-text');
      if (field) field.focus();
    },

    // Which keys the strip offers: none (0), all (1), or during a game Esc alone (2).
    showStrip: function (shown) {
      var strip = document.getElementById('kobi-keys');
      if (!strip) return;
      KobiKeys.stopAsking();
      strip.hidden = !(shown && document.body.dataset.kobiTouch === 'yes');
      if (shown === 2) strip.dataset.kobiKeys = 'game';
      else delete strip.dataset.kobiKeys;
    },

    // Every animation frame while a gamepad is plugged in: its presses and
    // releases, and its left stick, as the desktop's gamepads give them.
    lookAtPads: function () {
      var keys = KobiKeys;
      if (keys.looking) return;
      keys.looking = true;
      var look = function () {
        var pads = navigator.getGamepads ? Array.prototype.filter.call(navigator.getGamepads(), Boolean) : [];
        if (pads.length === 0) {
          keys.looking = false;
          keys.pads = {};
          keys.call('kobi_web_gamepads_gone', []);
          return;
        }
        pads.forEach(function (pad) {
          var seen = keys.pads[pad.index] || (keys.pads[pad.index] = {buttons: [], axes: [0, 0]});
          pad.buttons.forEach(function (button, index) {
            var down = typeof button === 'object' ? button.pressed : button > 0.5;
            if (down !== Boolean(seen.buttons[index])) keys.call('kobi_web_gamepad_button', [index, down ? 1 : 0]);
            seen.buttons[index] = down;
          });
          for (var axis = 0; axis < 2 && axis < pad.axes.length; axis++) {
            var value = Math.round(Math.max(-1, Math.min(1, Number(pad.axes[axis]) || 0)) * 32767);
            if (value !== seen.axes[axis]) keys.call('kobi_web_gamepad_stick', [axis, value]);
            seen.axes[axis] = value;
          }
        });
        keys.call('kobi_web_gamepad_frame', []);
        requestAnimationFrame(look);
      };
      look();
    },
  },

  kobi_web_text_wanted__deps: ['$KobiKeys'],
  kobi_web_text_wanted: function (wanted) { KobiKeys.textWanted(wanted !== 0); },

  kobi_web_screen__deps: ['$KobiKeys'],
  kobi_web_screen: function (keys_strip) { KobiKeys.showStrip(keys_strip); },
});
