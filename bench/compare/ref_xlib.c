/* The plain Xlib reference: maps a window the size of KOBI's, fills it once
 * on its first expose, then waits in XNextEvent; a key or a mouse button
 * toggles the colour of one square. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

int main(void) {
  Display *display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  const int screen = DefaultScreen(display);
  /* Black until drawn, like an SDL window, so the first frame is the fill. */
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 160, 152, 960, 720, 0,
                                      BlackPixel(display, screen), BlackPixel(display, screen));
  XClassHint hint = {"ref-xlib", "ref-xlib"};
  XSetClassHint(display, window, &hint);
  XStoreName(display, window, "Xlib reference");
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &delete_window, 1);
  XSelectInput(display, window, ExposureMask | KeyPressMask | ButtonPressMask);
  GC gc = XCreateGC(display, window, 0, NULL);
  const unsigned long navy = 0x000055, yellow = 0xFFFF55;
  int lit = 0;
  XMapWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose && event.xexpose.count == 0) {
      XSetForeground(display, gc, navy);
      XFillRectangle(display, window, gc, 0, 0, 960, 720);
      XSetForeground(display, gc, lit ? yellow : navy);
      XFillRectangle(display, window, gc, 432, 312, 96, 96);
      XFlush(display);
    } else if (event.type == KeyPress || event.type == ButtonPress) {
      lit = !lit;
      XSetForeground(display, gc, lit ? yellow : navy);
      XFillRectangle(display, window, gc, 432, 312, 96, 96);
      XFlush(display);
    } else if (event.type == ClientMessage && (Atom)event.xclient.data.l[0] == delete_window) {
      break;
    }
  }
  XFreeGC(display, gc);
  XCloseDisplay(display);
  return 0;
}
