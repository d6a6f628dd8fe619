/* The yardstick for the game's start: a bare SDL2 program that opens a window of the size the
   game opens and presents one black frame, with the same renderer settings. It prints when the
   frame was presented, as the game does with ONEMORE_FRAME_STATS, then waits to be killed. */
#include <SDL.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (driver && strcmp(driver, "software") == 0)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Rect usable = {0, 0, 540, 960};
  SDL_GetDisplayUsableBounds(0, &usable);
  float scale = 0.9f * (float)usable.h / 1920;
  if (0.9f * (float)usable.w / 1080 < scale) scale = 0.9f * (float)usable.w / 1080;
  if (scale > 1) scale = 1;
  SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   (int)(1080 * scale), (int)(1920 * scale),
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_PRESENTVSYNC) : NULL;
  if (!r) return 1;
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  struct timeval tv;
  gettimeofday(&tv, NULL);
  fprintf(stderr, "first frame presented at %lld ms (unix time)\n",
          (long long)tv.tv_sec * 1000 + tv.tv_usec / 1000);
  for (;;) {
    SDL_Event e;
    if (SDL_WaitEvent(&e) && e.type == SDL_QUIT) break;
  }
  SDL_Quit();
  return 0;
}
