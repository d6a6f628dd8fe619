// The game in a window: events in, runtime frames, the canvas out, letterboxed. Opening and
// closing it are in window_start.cpp, its loop in window.cpp.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime.hpp"
#include "platform/sdl/frame_look.hpp"
#include "platform/sdl/frontend.hpp"
#include "platform/sdl/mixer_audio.hpp"
#include "platform/sdl/painter.hpp"
#include "platform/sdl/picture_cache.hpp"
#include "platform/sdl/renderer_choice.hpp"
#include "platform/sdl/replay.hpp"
#include "platform/sdl/window_input.hpp"

namespace sdlfront {

#ifdef __EMSCRIPTEN__
inline constexpr bool kBrowser = true;  // the page paces the frames: never wait in one
#else
inline constexpr bool kBrowser = false;
#endif
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreads = false;
#else
inline constexpr bool kThreads = true;
#endif

// Seconds on a clock that only goes forward.
inline double now() {
  return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

class Window {
 public:
  Window(const WindowOptions& o, const LogFn& log);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window, starts the game and runs it until it quits; the exit code.
  int run(plat::Runtime::Config config);

 private:
  // What one pass of the loop learns, for the parts of it after and for the frame log.
  struct Pass {
    double start = 0;  // when it began
    double woke = 0;   // when it went on, after any sleep while nothing moved
    std::chrono::steady_clock::time_point wokeAt;
    bool idle = false;
    plat::PointerInput in;
    double stepMs = 0;  // in the runtime's frames
    int presses = 0;    // in its frames, fast-forwarded ones too
    bool loaded = false;
    bool heavy = false;         // it did work that leaves no time for pictures
    const char* what = "none";  // what was drawn, or done instead (the frame log's words)
  };

  // Opening (window_start.cpp).
  static void skipUnusedServices();
  void beginRendererChoice();
  void finishRendererChoice();
  bool softwareGlInProcess();
  bool startVideo(std::string& err);
  bool open(std::string& err);  // in a browser, without its renderer
  bool openRenderer(std::string& err);
  void drawIn(const plat::Runtime& rt, bool knownSize);
  bool openStep(plat::Runtime& rt);
  std::string viewFile() const;
  std::string rendererFile() const;
  // The window's size in pixels at the last launch.
  bool lastOutput(int& w, int& h) const;
  void rememberOutput(int w, int h) const;

  // The loop (window.cpp).
  void loop(plat::Runtime& rt);
  bool step(plat::Runtime& rt);
  void startOverlayWhenDue(plat::Runtime& rt);
  void rest(plat::Runtime& rt, Pass& pass);
  bool input(plat::Runtime& rt, Pass& pass);
  bool advance(plat::Runtime& rt, Pass& pass);
  void present(const plat::Runtime& rt, Pass& pass);
  void between(Pass& pass);
  void logFrame(const plat::Runtime& rt, const Pass& pass);
  void pace(const plat::Runtime& rt, const Pass& pass);
  void handle(const SDL_Event& e, plat::Runtime& rt);
  void clickThroughX(plat::Runtime& rt, const plat::PointerInput& in);
  void fitView(const plat::Runtime& rt);
  Letterbox letterbox() const;
  float pictureDensity() const;
  bool toCanvas(float wx, float wy, float& cx, float& cy);
  void drawFrame(const plat::Runtime& rt, const SDL_Rect* clip);
  void presented();
  void afterFirstFrame();
  bool labelChange(const plat::Runtime& rt, SDL_Rect& area);
  bool makeCanvas(std::string& err);
  void takeShots(const plat::Runtime& rt);
  void trimMemory();

  const WindowOptions& opt_;
  const LogFn& log_;
  bool video_ = false, ttf_ = false, vsync_ = false, software_ = true;
  int outW_ = 0, outH_ = 0;
  std::string rendererName_;
  RendererProbeRun probe_;
  bool probing_ = false;
  std::string keptRenderer_;  // what an earlier launch found on this display
  RendererChoice choice_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* canvas_ = nullptr;
  std::unique_ptr<Fonts> fonts_;
  PictureCache cache_;
  std::unique_ptr<Painter> painter_;
  std::unique_ptr<MixerAudio> audio_;
  std::unique_ptr<plat::Speech> speech_;  // reads aloud through audio_
  std::unique_ptr<plat::Runtime> rt_;
  plat::Trace* trace_ = nullptr;
  WindowInput input_;
  Replay replay_;
  std::vector<Shot> shots_;
  std::size_t nextShot_ = 0;
  bool shotFailed_ = false;
  bool startFailed_ = false;  // the first scene could not be loaded: its message shows instead
  Look drawn_;
  // The labels drawn, with where: what a new line in one of them draws again.
  std::map<const plat::Object*, std::pair<LabelState, SDL_Rect>> labels_;
  bool stale_ = true;             // the window needs drawing again, all of it
  bool waiting_ = false;          // for pictures to be made before the frame can be drawn
  bool provisional_ = false;      // drawn with pictures made at another size
  bool wholeDue_ = false;         // the next frame out is the first without drafts
  bool soundDue_ = false;         // the sound opens in the step after the whole first screen
  bool textAhead_ = false;        // a browser's first frame's labels are laid out
  std::uint64_t madeAtDraw_ = 0;  // the painter's textures made when the frame was drawn
  std::uint64_t edgesSent_ = 0;   // the painter's edges the page has
  bool overlayDue_ = false;       // start() left the overlay for after the first frame
  bool overlayBuilt_ = false;     // in this step
  // A browser opens the window and starts the scene in steps of their own.
  enum class Opening { Window, Renderer, Scene, Done };
  Opening opening_ = Opening::Done;
  std::uint64_t sinceDraw_ = 0;
  std::uint64_t presented_ = 0;
  std::uint64_t frames_ = 0, draws_ = 0, waits_ = 0, partial_ = 0, skipped_ = 0, held_ = 0;
  std::uint64_t trimAt_ = 120;
  std::FILE* frameLog_ = nullptr;
  double longestDraw_ = 0;  // after the first: how long a page turn can hold up a frame
  double drawMs_ = 0, presentMs_ = 0, aheadMs_ = 0;  // of the frame just drawn
  double fadeMs_ = 0;      // drawing and presenting the last frame of a fade drawn
  double lastWorkMs_ = 0;  // the last step's work, from its waking to its frame log line
  long residentMb_ = 0;
  std::chrono::steady_clock::time_point presentedAt_;  // of the frame just drawn
  int clickFd_ = -1;  // where a replay's presses are sent to come back as clicks
  bool clicked_ = false;
  double last_ = 0;   // when the previous frame was stepped
  double frame_ = 0;  // the display's frame time
  bool stats_ = false;
};

}  // namespace sdlfront
