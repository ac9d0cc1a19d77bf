/* Input-to-pixel latency from outside: sends a key or a click through XTest
 * and times, on a high-resolution clock, how long until the first pixel of
 * the area that input affects has changed on the screen.
 *
 *   probe WINDOW SAMPLES key KEYSYM[,KEYSYM...] [PX PY]
 *   probe WINDOW SAMPLES click BUTTON X Y [NEAR]
 *
 * WINDOW is the window id; key sends the keys in turn (Down,Up keeps a menu
 * frame going to and fro), with the pointer parked at window point (PX, PY);
 * click presses and releases BUTTON at window point (X, Y); with NEAR, only
 * pixels at most NEAR window pixels from that point are watched (the
 * clicked cell, not the counts a game also rewrites elsewhere), so that
 * every click is timed on an area of the same size.
 *
 * First it finds the area: pixels that the input changes in at least two of
 * three tries (Tab cycles a cell through three looks), less those that
 * change by themselves within 1.1 s (a ticking clock). Then each sample waits 40 to 90 ms, so that the program is
 * asleep when the input comes, takes a look at the area, sends the input
 * and looks again and again until the area differs.
 *
 * Output, one "name value" a line: area (x y w h), samples, missed,
 * median_ms, p10_ms, p90_ms, min_ms, max_ms, poll_us (the median time of
 * one look, the resolution of the figures) and all_ms (every sample).
 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "grab.h"

enum { kMostKeys = 8, kTries = 3 };

typedef struct {
  Display *display;
  Window window;
  int is_click;
  unsigned button;
  KeyCode keys[kMostKeys];
  int key_count;
  int next_key;
} Input;

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void sleep_ms(double ms) {
  struct timespec ts = {(time_t)(ms / 1000), (long)((ms - (time_t)(ms / 1000) * 1000) * 1e6)};
  nanosleep(&ts, NULL);
}

static void send_input(Input *input) {
  if (input->is_click) {
    XTestFakeButtonEvent(input->display, input->button, True, CurrentTime);
    XTestFakeButtonEvent(input->display, input->button, False, CurrentTime);
  } else {
    KeyCode key = input->keys[input->next_key];
    input->next_key = (input->next_key + 1) % input->key_count;
    XTestFakeKeyEvent(input->display, key, True, CurrentTime);
    XTestFakeKeyEvent(input->display, key, False, CurrentTime);
  }
  XFlush(input->display);
}

static void move_pointer(Display *display, Window window, int x, int y) {
  int root_x = 0, root_y = 0;
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child);
  XTestFakeMotionEvent(display, DefaultScreen(display), root_x, root_y, CurrentTime);
  XSync(display, False);
}

static int compare_doubles(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : x > y;
}

static double quantile(const double *sorted, int n, double q) {
  if (n == 0) return 0;
  double at = q * (n - 1);
  int below = (int)at;
  if (below + 1 >= n) return sorted[n - 1];
  return sorted[below] + (sorted[below + 1] - sorted[below]) * (at - below);
}

static unsigned long *copy_pixels(const Grab *grab) {
  unsigned long *pixels = malloc(sizeof *pixels * (size_t)grab->w * (size_t)grab->h);
  for (int y = 0; y < grab->h; ++y)
    for (int x = 0; x < grab->w; ++x) pixels[(size_t)y * grab->w + x] = grab_pixel(grab, x, y);
  return pixels;
}

static int differs(const Grab *grab, const unsigned long *before) {
  for (int y = 0; y < grab->h; ++y)
    for (int x = 0; x < grab->w; ++x)
      if (grab_pixel(grab, x, y) != before[(size_t)y * grab->w + x]) return 1;
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: probe WINDOW SAMPLES key KEYSYM[,KEYSYM...] [PX PY] | click BUTTON X Y\n");
    return 2;
  }
  Display *display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "probe: cannot open the display\n");
    return 1;
  }
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    fprintf(stderr, "probe: the X server has no XTest\n");
    return 1;
  }
  Input input = {display, (Window)strtoul(argv[1], NULL, 0), 0, 0, {0}, 0, 0};
  const int samples = atoi(argv[2]);
  int point_x = 2, point_y = 2, near = -1;
  if (strcmp(argv[3], "click") == 0 && argc >= 7) {
    input.is_click = 1;
    input.button = (unsigned)atoi(argv[4]);
    point_x = atoi(argv[5]);
    point_y = atoi(argv[6]);
    if (argc >= 8) near = atoi(argv[7]);
  } else if (strcmp(argv[3], "key") == 0) {
    char *names = strdup(argv[4]);
    for (char *name = strtok(names, ","); name != NULL && input.key_count < kMostKeys; name = strtok(NULL, ",")) {
      KeySym sym = XStringToKeysym(name);
      KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
      if (code == 0) {
        fprintf(stderr, "probe: no key for %s\n", name);
        return 1;
      }
      input.keys[input.key_count++] = code;
    }
    free(names);
    if (argc >= 7) {
      point_x = atoi(argv[5]);
      point_y = atoi(argv[6]);
    }
  } else {
    fprintf(stderr, "probe: unknown input %s\n", argv[3]);
    return 2;
  }

  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, input.window, &attributes)) {
    fprintf(stderr, "probe: no window %s\n", argv[1]);
    return 1;
  }
  const int w = attributes.width, h = attributes.height;
  move_pointer(display, input.window, point_x, point_y);
  XSetInputFocus(display, input.window, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  sleep_ms(300);

  /* The area: what each try changes, less what changes by itself. */
  Grab whole;
  grab_open(&whole, display, input.window, 0, 0, w, h);
  unsigned char *counts = calloc((size_t)w * (size_t)h, 1);
  grab_take(&whole);
  unsigned long *before = copy_pixels(&whole);
  sleep_ms(1100);
  grab_take(&whole);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (grab_pixel(&whole, x, y) != before[(size_t)y * w + x]) counts[(size_t)y * w + x] = 255;
  free(before);
  for (int t = 0; t < kTries; ++t) {
    grab_take(&whole);
    before = copy_pixels(&whole);
    send_input(&input);
    sleep_ms(300);
    grab_take(&whole);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned char *count = &counts[(size_t)y * w + x];
        if (*count != 255 && grab_pixel(&whole, x, y) != before[(size_t)y * w + x]) ++*count;
      }
    free(before);
  }
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (counts[(size_t)y * w + x] != 255 && counts[(size_t)y * w + x] >= kTries - 1 &&
          (near < 0 || (abs(x - point_x) <= near && abs(y - point_y) <= near))) {
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
  free(counts);
  grab_close(&whole);
  if (x1 < 0) {
    fprintf(stderr, "probe: the input changed nothing on the screen\n");
    return 1;
  }

  Grab area;
  grab_open(&area, display, input.window, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  double *latencies = malloc(sizeof *latencies * (size_t)samples);
  double *looks = malloc(sizeof *looks * (size_t)samples);
  int taken = 0, missed = 0;
  srand(8);
  for (int i = 0; i < samples; ++i) {
    sleep_ms(40 + rand() % 51);
    grab_take(&area);
    before = copy_pixels(&area);
    const double sent = now_ms();
    send_input(&input);
    double seen = 0, looking = 0;
    long count = 0;
    while (seen == 0 && now_ms() - sent < 1000) {
      const double look = now_ms();
      if (!grab_take(&area)) break;
      const double looked = now_ms();
      looking += looked - look;
      ++count;
      if (differs(&area, before)) seen = looked;
    }
    free(before);
    if (seen == 0) {
      ++missed;
      continue;
    }
    looks[taken] = looking / count;
    latencies[taken++] = seen - sent;
  }
  grab_close(&area);
  /* Ends where it began: a menu left on its first item, say. */
  while (input.next_key != 0) {
    sleep_ms(100);
    send_input(&input);
  }
  XSync(display, False);

  double *sorted = malloc(sizeof *sorted * (size_t)(taken > 0 ? taken : 1));
  memcpy(sorted, latencies, sizeof *sorted * (size_t)taken);
  qsort(sorted, (size_t)taken, sizeof *sorted, compare_doubles);
  qsort(looks, (size_t)taken, sizeof *looks, compare_doubles);
  printf("area %d %d %d %d\nsamples %d\nmissed %d\n", x0, y0, x1 - x0 + 1, y1 - y0 + 1, taken, missed);
  printf("median_ms %.3f\np10_ms %.3f\np90_ms %.3f\nmin_ms %.3f\nmax_ms %.3f\npoll_us %.1f\nall_ms", quantile(sorted, taken, 0.5),
         quantile(sorted, taken, 0.1), quantile(sorted, taken, 0.9), taken ? sorted[0] : 0,
         taken ? sorted[taken - 1] : 0, quantile(looks, taken, 0.5) * 1000);
  for (int i = 0; i < taken; ++i) printf(" %.3f", latencies[i]);
  printf("\n");
  XCloseDisplay(display);
  return missed > samples / 10 ? 1 : 0;
}
