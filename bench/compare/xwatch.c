/* Starts a program and times, from the moment just before exec, when its
 * first top-level window is mapped and when that window first shows a
 * pixel that is not black (the empty window's colour on an Xvfb started
 * with -br). Then prints what it found and leaves the program running.
 *
 *   xwatch [-t timeout_s] -- program [argument...]
 *
 * Output, one "name value" a line: pid, window, map_ms, frame_ms, size,
 * class (WM_CLASS instance and class) and poll_us (the mean time of one
 * look at the window, which bounds frame_ms's resolution), then "ready".
 * Then it waits for the program and ends with its exit status; 1 with a
 * message when something timed out or failed.
 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "grab.h"

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int ignore_errors(Display *display, XErrorEvent *error) {
  (void)display;
  (void)error;
  return 0;  /* a window may vanish while it is looked at */
}

static int shows_colour(const Grab *grab) {
  for (int y = 0; y < grab->h; ++y)
    for (int x = 0; x < grab->w; ++x)
      if (grab_pixel(grab, x, y) != 0) return 1;
  return 0;
}

int main(int argc, char **argv) {
  double timeout_ms = 20000;
  int first = 1;
  if (first + 1 < argc && strcmp(argv[first], "-t") == 0) {
    timeout_ms = atof(argv[first + 1]) * 1000;
    first += 2;
  }
  if (first < argc && strcmp(argv[first], "--") == 0) ++first;
  if (first >= argc) {
    fprintf(stderr, "usage: xwatch [-t timeout_s] -- program [argument...]\n");
    return 2;
  }
  Display *display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "xwatch: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  double start = now_ms();
  pid_t pid = fork();
  if (pid < 0) {
    perror("xwatch: fork");
    return 1;
  }
  if (pid == 0) {
    close(ConnectionNumber(display));
    execvp(argv[first], argv + first);
    perror("xwatch: exec");
    _exit(127);
  }

  Window window = None;
  double mapped = 0;
  while (window == None) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
        mapped = now_ms();
        window = event.xmap.window;
        break;
      }
    }
    if (window != None) break;
    double left = start + timeout_ms - now_ms();
    if (left <= 0) {
      fprintf(stderr, "xwatch: no window mapped within %.0f s\n", timeout_ms / 1000);
      kill(pid, SIGTERM);
      return 1;
    }
    struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, (int)left + 1);
  }

  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) {
    fprintf(stderr, "xwatch: the window went away\n");
    return 1;
  }
  Grab grab;
  grab_open(&grab, display, window, 0, 0, attributes.width, attributes.height);
  double framed = 0;
  long looks = 0;
  double looking = 0;
  while (framed == 0) {
    double before = now_ms();
    int seen = grab_take(&grab);
    double after = now_ms();
    ++looks;
    looking += after - before;
    if (seen && shows_colour(&grab)) framed = after;
    if (framed == 0 && after > start + timeout_ms) {
      fprintf(stderr, "xwatch: the window stayed black for %.0f s\n", timeout_ms / 1000);
      kill(pid, SIGTERM);
      return 1;
    }
  }
  grab_close(&grab);

  XClassHint hint = {NULL, NULL};
  XGetClassHint(display, window, &hint);
  printf("pid %d\nwindow 0x%lx\nmap_ms %.3f\nframe_ms %.3f\nsize %dx%d\nclass %s %s\npoll_us %.1f\n", (int)pid,
         (unsigned long)window, mapped - start, framed - start, attributes.width, attributes.height,
         hint.res_name ? hint.res_name : "-", hint.res_class ? hint.res_class : "-", looking / looks * 1000);
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  XCloseDisplay(display);
  printf("ready\n");
  fflush(stdout);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}
