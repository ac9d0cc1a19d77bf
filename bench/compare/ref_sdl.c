/* The SDL2 reference: a bare window drawn through its window surface (the
 * framebuffer path, no renderer), the size of KOBI's window. It fills
 * itself once, then sleeps in SDL_WaitEvent; a key or a mouse button
 * toggles the colour of one square, so that input reaches the screen the
 * way KOBI's does: a surface write and an update of the changed rows.
 *
 * `ref_sdl animate` is the floor of the animated title instead: a square
 * the size of KOBI's pointer in the window moves a step every display frame
 * (1/60 s), each frame sending only the rectangle it left and entered, and
 * the program sleeps in SDL_WaitEventTimeout until the next one. */
#include <SDL.h>
#include <string.h>

static void fill(SDL_Window *window, const SDL_Rect *rect, Uint8 r, Uint8 g, Uint8 b) {
  SDL_Surface *surface = SDL_GetWindowSurface(window);
  if (surface == NULL) return;
  SDL_FillRect(surface, rect, SDL_MapRGB(surface->format, r, g, b));
  if (rect == NULL) {
    SDL_UpdateWindowSurface(window);
  } else {
    SDL_UpdateWindowSurfaceRects(window, rect, 1);
  }
}

/* The pointer's 16 x 16 screen pixels at 960 x 720: 1.5 and about 2.06 window pixels each. */
enum { kSquareW = 24, kSquareH = 33, kFrameMs = 1000 / 60 };

static int animate(SDL_Window *window) {
  int x = 250, y = 260, dx = 1, dy = 1;
  Uint64 next = SDL_GetTicks64() + kFrameMs;
  for (;;) {
    const Uint64 now = SDL_GetTicks64();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, now < next ? (int)(next - now) : 0)) {
      if (event.type == SDL_QUIT) return 0;
      continue;
    }
    if (SDL_GetTicks64() < next) continue;
    next += kFrameMs;
    SDL_Surface *surface = SDL_GetWindowSurface(window);
    if (surface == NULL) continue;
    const SDL_Rect old_square = {x, y, kSquareW, kSquareH};
    SDL_FillRect(surface, &old_square, SDL_MapRGB(surface->format, 0x00, 0x00, 0x55));
    x += 2 * dx; /* about a screen pixel across and down */
    y += 2 * dy;
    if (x < 24 || x > 900) dx = -dx;
    if (y < 50 || y > 650) dy = -dy;
    const SDL_Rect new_square = {x, y, kSquareW, kSquareH};
    SDL_FillRect(surface, &new_square, SDL_MapRGB(surface->format, 0xFF, 0xFF, 0xFF));
    SDL_Rect both;
    SDL_UnionRect(&old_square, &new_square, &both);
    SDL_UpdateWindowSurfaceRects(window, &both, 1);
  }
}

int main(int argc, char **argv) {
  /* The software path, as KOBI asks for it: no GL context is tried. */
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  setenv("SDL_VIDEO_X11_WMCLASS", "ref-sdl", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    SDL_Log("SDL_Init: %s", SDL_GetError());
    return 1;
  }
  SDL_Window *window = SDL_CreateWindow("SDL2 reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960,
                                        720, SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == NULL) {
    SDL_Log("SDL_CreateWindow: %s", SDL_GetError());
    return 1;
  }
  const SDL_Rect square = {432, 312, 96, 96};
  int lit = 0;
  fill(window, NULL, 0x00, 0x00, 0x55);
  if (argc > 1 && strcmp(argv[1], "animate") == 0) {
    const int status = animate(window);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
  }
  SDL_Event event;
  while (SDL_WaitEvent(&event)) {
    if (event.type == SDL_QUIT) break;
    if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN) {
      lit = !lit;
      fill(window, &square, lit ? 0xFF : 0x00, lit ? 0xFF : 0x00, 0x55);
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
      fill(window, NULL, 0x00, 0x00, 0x55);
      if (lit) fill(window, &square, 0xFF, 0xFF, 0x55);
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
