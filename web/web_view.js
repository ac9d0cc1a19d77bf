// The board framed on a touch screen: while a game shows its board, the
// canvas shows the board's part of the game's picture at the largest scale
// that fits, which two fingers zoom and one finger pans, and a second canvas
// shows the status line above it. Both are views of the game's own picture,
// kept at its 640 x 350 pixels in a canvas of their own: a zoom or a pan
// draws that picture again through another transform, and the game draws
// nothing for it. Linked with emcc --js-library.
mergeInto(LibraryManager.library, {
  $KobiView: {
    tall: 1920 / 1400,  // at 4:3 a screen pixel is 3/350 tall and 4/640 wide: this many times taller than wide
    largestCell: 64,    // CSS px across a cell at the most zoom
    area: null,         // {board: {x, y, w, h}, status: {x, y, w, h}}, in screen pixels, while a game shows its board
    framed: false,
    picture: null,      // the game's picture as presented, 640 x 350
    zoom: 1,            // 1: the whole board in view
    offsetX: 0,         // where the board's top left lies in the board's box, in CSS px
    offsetY: 0,
    box: null,          // the board's box on the page: {left, top, w, h}, CSS px
    scale: 1,           // CSS px across a screen pixel, at this zoom

    // The game tells where it plays (or nothing); gives whether the page frames it.
    tell: function (area) {
      var view = KobiView;
      var same = function (a, b) { return JSON.stringify(a) === JSON.stringify(b); };
      var wasArea = view.area;
      view.area = area;
      var framed = area !== null && document.body.dataset.kobiTouch === 'yes';
      // A new board is shown whole; the same one keeps its zoom and place.
      var anew = framed && (!view.framed || !same(wasArea && wasArea.board, area.board));
      if (anew) view.zoom = 1;
      if (framed !== view.framed) {
        view.framed = framed;
        document.body.classList.toggle('kobi-framed', framed);
        if (!framed) view.unframe();
      }
      if (framed) view.layout(anew);
      return framed;
    },

    unframe: function () {
      var canvas = document.getElementById('kobi-screen');
      ['left', 'top', 'width', 'height'].forEach(function (side) { canvas.style[side] = ''; });
      delete canvas.dataset.kobiView;
      delete document.getElementById('kobi-status').dataset.kobiView;
      // The game draws the whole picture again at the canvas's new size,
      // once the page is back from the game's call.
      Promise.resolve().then(function () {
        KobiPage.fitted = false;
        KobiPage.fit();
      });
    },

    // The part of the page the picture may take: the page without its
    // controls' places and the screen's unsafe edges (#kobi-area in the CSS).
    placeForPicture: function () {
      var place = document.getElementById('kobi-area').getBoundingClientRect();
      return {left: place.left, top: place.top, w: Math.max(place.width, 1), h: Math.max(place.height, 1)};
    },

    // Places the two canvases; `centre` puts the board in the middle of its box.
    layout: function (centre) {
      var view = KobiView;
      if (!view.framed) return;
      var place = view.placeForPicture();
      var board = view.area.board, status = view.area.status;
      var statusScale = place.w / status.w;
      var statusHeight = status.h * view.tall * statusScale;
      view.box = {left: place.left, top: place.top + statusHeight, w: place.w, h: Math.max(place.h - statusHeight, 1)};
      var fit = Math.min(view.box.w / board.w, view.box.h / (board.h * view.tall));
      view.zoom = Math.min(Math.max(view.zoom, 1), view.mostZoom(fit));
      view.scale = fit * view.zoom;
      if (centre) {
        view.offsetX = (view.box.w - board.w * view.scale) / 2;
        view.offsetY = (view.box.h - board.h * view.tall * view.scale) / 2;
      }
      view.clampOffsets();
      var put = function (element, box) {
        element.style.left = box.left + 'px';
        element.style.top = box.top + 'px';
        element.style.width = box.w + 'px';
        element.style.height = box.h + 'px';
      };
      put(document.getElementById('kobi-screen'), view.box);
      put(document.getElementById('kobi-status'), {left: place.left, top: place.top, w: place.w, h: statusHeight});
      view.sizeCanvases();
      view.draw();
    },

    mostZoom: function (fit) { return Math.max(1, KobiView.largestCell / 16 / fit); },

    // The board never leaves a gap at a side of its box that it could fill;
    // smaller than its box, it stays in the middle.
    clampOffsets: function () {
      var view = KobiView;
      var w = view.area.board.w * view.scale, h = view.area.board.h * view.tall * view.scale;
      var clamp = function (offset, content, box) {
        return content <= box ? (box - content) / 2 : Math.min(0, Math.max(box - content, offset));
      };
      view.offsetX = clamp(view.offsetX, w, view.box.w);
      view.offsetY = clamp(view.offsetY, h, view.box.h);
    },

    // Both canvases in device pixels, zoomed or not.
    sizeCanvases: function () {
      var ratio = window.devicePixelRatio || 1;
      ['kobi-screen', 'kobi-status'].forEach(function (id) {
        var canvas = document.getElementById(id);
        var rect = canvas.getBoundingClientRect();
        var width = Math.max(1, Math.round(rect.width * ratio)), height = Math.max(1, Math.round(rect.height * ratio));
        if (canvas.width !== width) canvas.width = width;
        if (canvas.height !== height) canvas.height = height;
      });
    },

    // The part of the picture the board's canvas shows, in screen pixels.
    shown: function () {
      var view = KobiView;
      var board = view.area.board, across = view.scale, down = view.scale * view.tall;
      return {x: board.x - view.offsetX / across, y: board.y - view.offsetY / down,
              w: view.box.w / across, h: view.box.h / down};
    },

    // The screen pixel under a point of the page.
    toScreen: function (clientX, clientY) {
      var view = KobiView;
      var shown = view.shown();
      var rect = document.getElementById('kobi-screen').getBoundingClientRect();
      return [shown.x + (clientX - rect.left) * shown.w / Math.max(rect.width, 1),
              shown.y + (clientY - rect.top) * shown.h / Math.max(rect.height, 1)];
    },

    // The game's picture as presented, rows first .. last - 1.
    takePicture: function (bytes, first, last) {
      var view = KobiView;
      if (view.picture === null) {
        view.picture = document.createElement('canvas');
        view.picture.width = 640;
        view.picture.height = 350;
        view.pictureContext = view.picture.getContext('2d', {alpha: false});
      }
      view.pictureContext.putImageData(new ImageData(bytes, 640, 350), 0, 0, 0, first, 640, last - first);
      view.draw();
    },

    // Each view shows its part of the picture, a screen pixel a block of device pixels.
    draw: function () {
      var view = KobiView;
      if (!view.framed || view.picture === null) return;
      var show = function (canvas, part) {
        var context = canvas.getContext('2d', {alpha: false});
        context.imageSmoothingEnabled = false;
        context.fillStyle = '#000';
        context.fillRect(0, 0, canvas.width, canvas.height);
        context.drawImage(view.picture, part.x, part.y, part.w, part.h, 0, 0, canvas.width, canvas.height);
        canvas.dataset.kobiView = [part.x, part.y, part.w, part.h].join(' ');
      };
      show(document.getElementById('kobi-screen'), view.shown());
      show(document.getElementById('kobi-status'), view.area.status);
    },

    // A finger moved the board by (dx, dy) CSS px.
    pan: function (dx, dy) {
      var view = KobiView;
      if (!view.framed) return;
      view.offsetX += dx;
      view.offsetY += dy;
      view.clampOffsets();
      view.draw();
    },

    // Two fingers: the screen pixel that was under their midpoint at the
    // start (`anchor`) stays under it, at `spread` times the zoom of then.
    pinch: function (anchor, zoomAtStart, spread, clientX, clientY) {
      var view = KobiView;
      if (!view.framed) return;
      var fit = view.scale / view.zoom;
      view.zoom = Math.min(Math.max(zoomAtStart * spread, 1), view.mostZoom(fit));
      view.scale = fit * view.zoom;
      var board = view.area.board;
      view.offsetX = clientX - view.box.left - (anchor[0] - board.x) * view.scale;
      view.offsetY = clientY - view.box.top - (anchor[1] - board.y) * view.scale * view.tall;
      view.clampOffsets();
      view.draw();
    },
  },

  kobi_web_play_area__deps: ['$KobiView', '$KobiPage'],
  kobi_web_play_area: function (has, x, y, w, h, statusX, statusY, statusW, statusH) {
    var area = {board: {x: x, y: y, w: w, h: h}, status: {x: statusX, y: statusY, w: statusW, h: statusH}};
    return KobiView.tell(has ? area : null) ? 1 : 0;
  },
});
