// The yardstick of the window measurements: the least an SDL2 program does to
// show the game's window. It opens a window of the same size with SDL's
// software renderer, presents one 640 x 480 picture, and then sleeps in
// SDL_WaitEvent until it is asked to end (window closed, SIGINT, SIGTERM).
//   visamestari_minimal_window [--blink]
// --blink changes the picture every 0.4 s, as the game's blinking arrows do,
// and sleeps in SDL_WaitEventTimeout until the next change or an event.
// With VISAMESTARI_TRACE_STARTUP=1 the moment of the first picture goes to
// stderr in the same form as the game's.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr Uint32 kBlinkMs = 400;

void present(SDL_Renderer* renderer, SDL_Texture* texture, std::vector<uint32_t>& pixels,
             uint32_t color) {
  std::fill(pixels.begin(), pixels.end(), color);
  SDL_UpdateTexture(texture, nullptr, pixels.data(), kWidth * 4);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}

}  // namespace

int main(int argc, char** argv) {
  const bool blink = argc > 1 && std::strcmp(argv[1], "--blink") == 0;
  const char* trace = std::getenv("VISAMESTARI_TRACE_STARTUP");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "minimal window: %s\n", SDL_GetError());
    return 1;
  }
  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
    scale = std::max(1, std::min(usable.w / kWidth, usable.h / kHeight));
  SDL_Window* window =
      SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth * scale,
                       kHeight * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                      SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                  : nullptr;
  if (!texture) {
    std::fprintf(stderr, "minimal window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RenderSetLogicalSize(renderer, kWidth, kHeight);
  std::vector<uint32_t> pixels(kWidth * kHeight);
  SDL_ShowWindow(window);
  uint32_t color = 0xFF0000AAu;
  present(renderer, texture, pixels, color);
  if (trace && std::strcmp(trace, "1") == 0) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::fprintf(stderr, "minimal window: first frame at %lld.%09ld\n",
                 static_cast<long long>(ts.tv_sec), ts.tv_nsec);
  }

  Uint32 nextBlink = SDL_GetTicks() + kBlinkMs;
  for (;;) {
    SDL_Event ev;
    int got = 0;
    if (blink) {
      const Uint32 now = SDL_GetTicks();
      const int left = SDL_TICKS_PASSED(now, nextBlink) ? 0 : static_cast<int>(nextBlink - now);
      got = left > 0 ? SDL_WaitEventTimeout(&ev, left) : 0;
      if (!got && SDL_TICKS_PASSED(SDL_GetTicks(), nextBlink)) {
        color ^= 0x00AAAA00u;
        present(renderer, texture, pixels, color);
        nextBlink += kBlinkMs;
      }
    } else {
      got = SDL_WaitEvent(&ev);
    }
    if (!got) continue;
    if (ev.type == SDL_QUIT) break;
    if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_EXPOSED)
      present(renderer, texture, pixels, color);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
