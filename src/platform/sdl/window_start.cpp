// Opening the window and starting the game in it, and closing it all again.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <thread>

#if defined(__GLIBC__) && !defined(__EMSCRIPTEN__)
#include <malloc.h>
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/stat.h>
#endif

#include "platform/sdl/espeak_speech.hpp"
#include "platform/sdl/web_speech.hpp"
#include "platform/sdl/window.hpp"

namespace sdlfront {
namespace {

constexpr double kFrame = 1.0 / 60;  // the pace when the display does not say its own
// What a launch found of the display's OpenGL is trusted for a day: a driver installed since
// is found by the next probe (or at once with --renderer).
constexpr double kKeptRenderer = 24 * 3600;
// The probe of a display's OpenGL takes some 60 ms; one stuck in a driver is not waited for.
constexpr double kProbeWait = 3.0;
// Without threads, the first frame's large pictures are drafted at half their size each way (a
// quarter of the pixels: on a phone, one pixel a point) and made whole in slices after it (see
// kWholeSliceBudget in window.cpp).
constexpr int kDraft = kThreads ? 1 : 2;
// With threads, only at a first launch, when no picture is kept and the window's size is not
// known: the menu's pictures rasterised whole took four times a bare window's start.
constexpr int kFirstDraft = 4;

// Where pictures are kept between launches. In a browser, only where the page says: a folder it
// copies to IndexedDB and reads back, all of it, before the game starts.
std::string keptPictures() {
  if (!kBrowser) return PictureCache::defaultFolder();
  const char* f = std::getenv("ONEMORE_PICTURES");
  return f && *f == '/' ? std::string(f) : std::string();
}

bool envOn(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::strcmp(v, "0") != 0;
}

}  // namespace

Window::Window(const WindowOptions& o, const LogFn& log)
    : opt_(o),
      log_(log),
      cache_(keptPictures()),
      input_(
          opt_.actions,
          [this](float x, float y, float& cx, float& cy) { return toCanvas(x, y, cx, cy); },
          [this](int& w, int& h) { SDL_GetWindowSize(window_, &w, &h); }),
      frame_(kFrame),
      stats_(envOn("ONEMORE_FRAME_STATS")) {
  const char* f = std::getenv("ONEMORE_FRAME_LOG");
  if (f && *f) frameLog_ = std::fopen(f, "w");
}

Window::~Window() {
  rt_.reset();
  speech_.reset();
  audio_.reset();
  painter_.reset();
  if (canvas_) SDL_DestroyTexture(canvas_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  fonts_.reset();
  if (ttf_) TTF_Quit();
  IMG_Quit();
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int runWindow(const WindowOptions& options, plat::Runtime::Config config,
              const std::function<void(const std::string&)>& log) {
#ifdef __EMSCRIPTEN__
  // The browser keeps running frames once main has been left for good (see Window::loop), and
  // that leaves the stack behind: what the frames use is on the heap, for the page's lifetime.
  auto* out = new LogFn(log ? LogFn(log) : LogFn([](const std::string&) {}));
  auto* w = new Window(*new WindowOptions(options), *out);
  return w->run(std::move(config));
#else
  LogFn out = log ? LogFn(log) : LogFn([](const std::string&) {});
  Window w(options, out);
  return w.run(std::move(config));
#endif
}

int Window::run(plat::Runtime::Config config) {
#if defined(__GLIBC__) && !defined(__EMSCRIPTEN__)
  // Pictures are megabytes each and come and go with the pages: the threads share one arena
  // rather than keeping one each, and what is freed goes back now and then (see trimMemory()).
  mallopt(M_ARENA_MAX, 1);
#endif
  skipUnusedServices();
  beginRendererChoice();
  std::string err;
  if (!replay_.read(err)) {
    log_(err);
    return 1;
  }
  if (const char* fd = std::getenv("ONEMORE_CLICK_FD"); fd && *fd && replay_.on() && !kBrowser)
    clickFd_ = std::atoi(fd);
  // The game starts, and the first frame's pictures are made (at the size the window had last
  // time), on another thread while this one reaches the display and opens the window: none of
  // it needs one.
  std::string startErr;
  bool started = false, knownSize = false;
  auto prepare = [&] {
    auto font = findFont(opt_.font, opt_.assets, startErr);
    if (!font) return;
    fonts_ = std::make_unique<Fonts>(*font, log_, findLatinFont(opt_.assets, *font));
    fonts_->lookForLatin(opt_.assets);
    painter_ = std::make_unique<Painter>(nullptr, opt_.assets, *fonts_, log_);
    // In a browser only the first screen is kept (see keptPictures()).
    if (!kBrowser) painter_->keepAll(&cache_);
    // In a browser the first screen's text is kept with its pictures (see afterFirstFrame()).
    if (kBrowser) painter_->keepText(&cache_);
    // Members, not locals: in a browser the frames run after run() has been left.
    audio_ = std::make_unique<MixerAudio>(log_, true);
    config.audio = audio_.get();
#ifdef __EMSCRIPTEN__
    speech_ = std::make_unique<WebSpeech>();
#else
    speech_ = std::make_unique<EspeakSpeech>(*audio_, log_);
#endif
    config.speech = speech_.get();
    // A page's steps stay short: a scene change takes two of them (see Runtime::Config).
    config.loadInSteps = kBrowser;
    rt_ = std::make_unique<plat::Runtime>(config);
    // In a browser that starts on the menu (the home scene), the overlay is built once the
    // first frame is out, and shows a step later: building it took a slow phone a tenth of a
    // second, in a task of its own.
    overlayDue_ = kBrowser && !config.home.empty() && opt_.scene == config.home;
    // A page's tasks are short: there the scene starts in a step of its own (see openStep()).
    // A first scene that cannot be loaded leaves the window open on what went wrong.
    if (!kBrowser && !rt_->start(opt_.scene, overlayDue_)) {
      startFailed_ = true;
      rt_->showFailure();
    }
    started = true;
    int guessW = 0, guessH = 0;
    if ((knownSize = lastOutput(guessW, guessH))) {
      painter_->showAt(guessW, guessH, true);
      painter_->prefetch(rt_->root(), &cache_);
      painter_->prefetch(rt_->overlayRoot(), &cache_);
      painter_->prepareText(rt_->root());
    }
  };
  std::thread helper;
  if (kThreads) {
    try {
      helper = std::thread(prepare);
    } catch (const std::system_error&) {
    }
  }
  if (!helper.joinable()) prepare();
  if (kBrowser) {
    // The window opens in the first step, its renderer in the next, and then the scene starts:
    // each is a task of its own for the page, which holds no other work while one runs.
    if (!fonts_) {
      log_(startErr);
      return 1;
    }
    trace_ = config.trace;
    opening_ = Opening::Window;
    loop(*rt_);
    return 0;
  }
  const bool video = startVideo(err) && open(err);
  if (helper.joinable()) helper.join();
  ttf_ = TTF_WasInit() != 0;
  if (!fonts_) {
    log_(startErr);
    return 1;
  }
  if (!started) return 1;
  if (!video) {
    log_(err);
    return 1;
  }
  plat::Runtime& rt = *rt_;
  drawIn(rt, knownSize);
  trace_ = config.trace;
  shots_ = opt_.shots;
  std::stable_sort(shots_.begin(), shots_.end(),
                   [](const Shot& a, const Shot& b) { return a.at < b.at; });
  takeShots(rt);
  loop(rt);
  return shotFailed_ || startFailed_ ? 1 : 0;
}

// The painter draws in the window from now on, the first screen's large pictures drafted first
// where there are no threads, and at a first launch (`knownSize` false: nothing kept yet).
void Window::drawIn(const plat::Runtime& rt, bool knownSize) {
  painter_->useRenderer(renderer_);
  if (kDraft > 1 || !knownSize) painter_->draftFirst(kDraft > 1 ? kDraft : kFirstDraft, &cache_);
  fitView(rt);
}

// A browser's first steps: the window, its renderer, then the scene. False when one cannot be.
bool Window::openStep(plat::Runtime& rt) {
  std::string err;
  if (opening_ == Opening::Window) {
    if (!startVideo(err) || !open(err)) {
      log_(err);
      return false;
    }
    opening_ = Opening::Renderer;
    return true;
  }
  if (opening_ == Opening::Renderer) {
    if (!openRenderer(err)) {
      log_(err);
      return false;
    }
    ttf_ = TTF_WasInit() != 0;
    drawIn(rt, false);
    opening_ = Opening::Scene;
    return true;
  }
  opening_ = Opening::Done;
  if (!rt.start(opt_.scene, overlayDue_)) {
    startFailed_ = true;
    rt.showFailure();
  }
  painter_->prefetch(rt.root(), &cache_);
  painter_->prefetch(rt.overlayRoot(), &cache_);
  last_ = now();
  return true;
}

// What SDL's video start would set up and the game never uses. With no session bus, libdbus
// forks to launch one: a fork while the start-up thread runs (a sanitizer build's child hung
// there now and then, and the window never came); told the address is disabled, it fails at
// once. Xlib parses the locale's whole compose table for typing accented text, which a game
// played with taps and a few keys never asks for. Set before any thread starts: setenv races
// getenv.
void Window::skipUnusedServices() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  bool bus = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && !bus) {
    struct stat st {};
    bus = ::stat((std::string(run) + "/bus").c_str(), &st) == 0;
  }
  if (!bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  ::setenv("XCOMPOSEFILE", "/dev/null", 0);
#endif
}

// Which renderer to draw with: what the player or SDL_RENDER_DRIVER asks for, else what an
// earlier launch found on this display, else what a probe in a process of its own finds, started
// here (before any thread) to run while this one starts the game.
void Window::beginRendererChoice() {
  if (kBrowser) return;  // WebGL, whatever draws it, is the page's only way
  const bool asked = !opt_.renderer.empty() && opt_.renderer != "auto";
  const char* env = std::getenv("SDL_RENDER_DRIVER");
  if (asked || (env && *env)) return;
  std::string problem;
  keptRenderer_ = KeptRenderer(rendererFile()).read(displayName(), kKeptRenderer, problem);
  if (!problem.empty()) log_(problem);
  if (keptRenderer_.empty()) probing_ = probe_.start();
}

// Before the renderer is made: the choice, told to SDL.
void Window::finishRendererChoice() {
  if (kBrowser) {
    choice_.reason = "the page's WebGL";
    return;
  }
  const char* env = std::getenv("SDL_RENDER_DRIVER");
  RendererProbe found;
  const bool answered = probing_ && probe_.finish(kProbeWait, found);
  probing_ = false;
  choice_ =
      chooseRenderer(opt_.renderer, env ? env : "", keptRenderer_, answered ? &found : nullptr);
  if (choice_.probed) KeptRenderer(rendererFile()).write(displayName(), choice_.found);
  if (!choice_.driver.empty())
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, choice_.driver.c_str(), SDL_HINT_OVERRIDE);
  // The software renderer needs no OpenGL probe of SDL's own; skipping it saves start-up time
  // and memory.
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (driver && std::strcmp(driver, "software") == 0)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

// Where no probe answered and SDL's choice is OpenGL: whether this one draws on the CPU, asked
// of the renderer made (which has loaded it by now).
bool Window::softwareGlInProcess() {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name ||
      std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char*(SDLCALL*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* gl = get ? get(kGlRenderer) : nullptr;
  if (!gl || !softwareGl(reinterpret_cast<const char*>(gl))) return false;
  RendererProbe found{info.name, reinterpret_cast<const char*>(gl)};
  choice_ = chooseRenderer("", "", "", &found);
  KeptRenderer(rendererFile()).write(displayName(), found);
  return true;
}

bool Window::startVideo(std::string& err) {
  // Touches are handled as touches: no mouse events made up from them, and no touches from
  // the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    err = std::string("cannot open a window: ") + SDL_GetError() +
          "\nwithout a display, run the game with --headless";
    return false;
  }
  video_ = true;
  // With no display SDL falls back to drivers that show nothing; a window nobody sees is no
  // use unless asked for by name.
  const char* video = SDL_GetCurrentVideoDriver();
  if (video && !std::getenv("SDL_VIDEODRIVER") &&
      (std::strcmp(video, "offscreen") == 0 || std::strcmp(video, "dummy") == 0)) {
    err =
        "cannot open a window: no display found (is DISPLAY or WAYLAND_DISPLAY set?)"
        "\nwithout a display, run the game with --headless";
    return false;
  }
  return true;
}

bool Window::open(std::string& err) {
  IMG_Init(IMG_INIT_PNG);
  // Mouse moves are of no use to the game; ignoring them keeps an idle window asleep. A finger's
  // moves tell a swipe down on the text box (the backlog) from a tap.
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);

  // Start as large as fits the screen comfortably, keeping the portrait shape.
  SDL_Rect usable{0, 0, kCanvasW / 2, kCanvasH / 2};
  SDL_GetDisplayUsableBounds(0, &usable);
  float scale =
      std::min({1.0f, 0.9f * float(usable.w) / kCanvasW, 0.9f * float(usable.h) / kCanvasH});
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // The browser's renderer is OpenGL ES 2 (WebGL), SDL's default there: a window made for it
  // from the start is not made a second time by the renderer, which sized the canvas three
  // times more.
  if (kBrowser) {
    flags |= SDL_WINDOW_OPENGL;
    // Nor is there a depth buffer for a 2D renderer to keep: every resize of the canvas
    // clears one as large as the screen (tools/web/pre.js makes the context the same way).
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  }
  window_ = SDL_CreateWindow(opt_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, int(kCanvasW * scale)), std::max(1, int(kCanvasH * scale)),
                             flags);
  if (!window_) {
    err = std::string("cannot open a window: ") + SDL_GetError() +
          "\nwithout a display, run the game with --headless";
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kCanvasW / 8, kCanvasH / 8);
  return kBrowser || openRenderer(err);
}

bool Window::openRenderer(std::string& err) {
  finishRendererChoice();
  renderer_ =
      SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ && !kBrowser && choice_.driver.empty() && softwareGlInProcess()) {
    SDL_DestroyRenderer(renderer_);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    err = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0 &&
      mode.refresh_rate >= 30)
    frame_ = 1.0 / mode.refresh_rate;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    rendererName_ = info.name ? info.name : "";
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }
  log_("renderer " + rendererName_ + ": " + choice_.reason);
  if (frameLog_)
    std::fprintf(frameLog_, "# renderer %s: %s\n", rendererName_.c_str(), choice_.reason.c_str());
  return true;
}

std::string Window::rendererFile() const {
  const std::string folder = PictureCache::defaultFolder();
  return kBrowser || folder.empty() ? std::string() : folder + "/renderer";
}

std::string Window::viewFile() const {
  const std::string folder = PictureCache::defaultFolder();
  return kBrowser || folder.empty() ? std::string() : folder + "/window";
}

// The window's size in pixels at the last launch.
bool Window::lastOutput(int& w, int& h) const {
  const std::string f = viewFile();
  if (f.empty()) return false;
  std::ifstream in(f);
  return in >> w >> h && w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

void Window::rememberOutput(int w, int h) const {
  const std::string f = viewFile();
  if (f.empty()) return;
  int ow = 0, oh = 0;
  if (lastOutput(ow, oh) && ow == w && oh == h) return;
  std::ofstream(f) << w << " " << h << "\n";
}

}  // namespace sdlfront
