/* Looks at a window's pixels through a shared-memory image, so that a look
 * at a whole window costs a copy in the server instead of a trip of every
 * byte through the socket; falls back to XGetImage without MIT-SHM. */
#ifndef KOBI_COMPARE_GRAB_H
#define KOBI_COMPARE_GRAB_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>

typedef struct {
  Display *display;
  Window window;
  int x, y, w, h;
  int shared;
  XShmSegmentInfo segment;
  XImage *image; /* the last look */
} Grab;

static int grab_open(Grab *grab, Display *display, Window window, int x, int y, int w, int h) {
  memset(grab, 0, sizeof *grab);
  grab->display = display;
  grab->window = window;
  grab->x = x;
  grab->y = y;
  grab->w = w;
  grab->h = h;
  if (!XShmQueryExtension(display)) return 1;
  const int screen = DefaultScreen(display);
  XImage *image = XShmCreateImage(display, DefaultVisual(display, screen), (unsigned)DefaultDepth(display, screen),
                                  ZPixmap, NULL, &grab->segment, (unsigned)w, (unsigned)h);
  if (image == NULL) return 1;
  grab->segment.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)h, IPC_CREAT | 0600);
  if (grab->segment.shmid < 0) {
    XDestroyImage(image);
    return 1;
  }
  grab->segment.shmaddr = image->data = shmat(grab->segment.shmid, NULL, 0);
  grab->segment.readOnly = False;
  XShmAttach(display, &grab->segment);
  XSync(display, False);
  shmctl(grab->segment.shmid, IPC_RMID, NULL); /* gone once both sides detach */
  grab->image = image;
  grab->shared = 1;
  return 1;
}

/* Takes a look; the pixels are then in grab->image. Zero when the window
 * cannot be looked at (gone, or not viewable). */
static int grab_take(Grab *grab) {
  if (grab->shared) {
    return XShmGetImage(grab->display, grab->window, grab->image, grab->x, grab->y, AllPlanes) ? 1 : 0;
  }
  if (grab->image != NULL) XDestroyImage(grab->image);
  grab->image = XGetImage(grab->display, grab->window, grab->x, grab->y, (unsigned)grab->w, (unsigned)grab->h,
                          AllPlanes, ZPixmap);
  return grab->image != NULL;
}

static unsigned long grab_pixel(const Grab *grab, int x, int y) {
  const XImage *image = grab->image;
  if (image->bits_per_pixel == 32)
    return ((const unsigned int *)(image->data + (long)y * image->bytes_per_line))[x] & 0xFFFFFF;
  return XGetPixel((XImage *)image, x, y) & 0xFFFFFF;
}

static void grab_close(Grab *grab) {
  if (grab->shared) {
    XShmDetach(grab->display, &grab->segment);
    XSync(grab->display, False);
    grab->image->data = NULL;
    XDestroyImage(grab->image);
    shmdt(grab->segment.shmaddr);
  } else if (grab->image != NULL) {
    XDestroyImage(grab->image);
  }
  grab->image = NULL;
}

#endif
