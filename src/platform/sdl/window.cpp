// The game in a window: events in, runtime frames, the canvas out, letterboxed.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/sdl/canvas.hpp"
#include "platform/sdl/frontend.hpp"
#include "platform/sdl/mixer_audio.hpp"

namespace sdlfront {
namespace {

#ifdef __EMSCRIPTEN__
constexpr const char* kTitle = "《再来一次》";  // SDL makes it the browser tab's title
constexpr bool kBrowser = true;                 // the page paces the frames: never wait in one
#else
constexpr const char* kTitle = "再来一次 One More Time";
constexpr bool kBrowser = false;
#endif
constexpr double kMaxStep = 0.1;     // a stall never skips more than this of a timed sequence
constexpr double kFrame = 1.0 / 60;  // the pace when the display does not say its own
constexpr double kIdleWait = 0.05;   // longest sleep while nothing moves

// Changes whenever anything that shows changes, so an unchanged frame is not drawn again.
std::uint64_t fingerprint(const plat::Object* root, const plat::Object* overlay) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
      h = (h ^ b[i]) * 1099511628211ull;
  };
  auto visit = [&](auto&& self, const plat::Object& o) -> void {
    mix(&o.active, sizeof o.active);
    if (!o.active) return;
    mix(&o.rect, sizeof o.rect);
    if (o.group) mix(&o.group->opacity, sizeof o.group->opacity);
    if (o.picture) {
      mix(&o.picture->tint, sizeof o.picture->tint);
      mix(o.picture->asset.data(), o.picture->asset.size());
    }
    if (o.button) mix(&o.button->pressed, sizeof o.button->pressed);
    if (o.label) {
      mix(&o.label->revision, sizeof o.label->revision);
      mix(&o.label->shownFrom, sizeof o.label->shownFrom);
      mix(&o.label->color, sizeof o.label->color);
      mix(&o.label->size, sizeof o.label->size);
    }
    for (const auto& c : o.children)
      self(self, *c);
  };
  mix(&root, sizeof root);
  if (root) visit(visit, *root);
  if (overlay) visit(visit, *overlay);
  return h;
}

double now() {
  return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

bool envOn(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::strcmp(v, "0") != 0;
}

class Window {
 public:
  Window(const WindowOptions& o, const LogFn& log) : opt_(o), log_(log) {}
  ~Window() {
    rt_.reset();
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

  int run(plat::Runtime::Config config) {
    std::string err;
    auto font = findFont(opt_.font, opt_.assets, err);
    ttf_ = TTF_WasInit() != 0;
    if (!font) {
      log_(err);
      return 1;
    }
    fonts_ = std::make_unique<Fonts>(*font, log_);
    painter_ = std::make_unique<Painter>(nullptr, opt_.assets, *fonts_, log_);

    // Members, not locals: in a browser the frames run after run() has been left.
    audio_ = std::make_unique<MixerAudio>(log_);
    config.audio = audio_.get();
    rt_ = std::make_unique<plat::Runtime>(config);
    plat::Runtime& rt = *rt_;
    if (!rt.start(opt_.scene)) return 1;
    // The first frame's pictures are made while the display is reached and the window opens.
    painter_->prefetch(rt.root(), &cache_);
    painter_->prefetch(rt.overlayRoot(), &cache_);
    painter_->prepareText(rt.root());
    if (!startVideo(err) || !open(err)) {
      log_(err);
      return 1;
    }
    painter_->useRenderer(renderer_);
    trace_ = config.trace;
    shots_ = opt_.shots;
    std::stable_sort(shots_.begin(), shots_.end(),
                     [](const Shot& a, const Shot& b) { return a.at < b.at; });
    takeShots(rt);
    loop(rt);
    return shotFailed_ ? 1 : 0;
  }

 private:
  bool startVideo(std::string& err) {
    // The software renderer needs no OpenGL probe; skipping it saves start-up time and memory.
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (driver && std::strcmp(driver, "software") == 0)
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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

  bool open(std::string& err) {
    IMG_Init(IMG_INIT_PNG);
    // Mouse moves are of no use to the game; ignoring them keeps an idle window asleep. A finger's
    // moves tell a swipe down on the text box (the backlog) from a tap.
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);

    // Start as large as fits the screen comfortably, keeping the portrait shape.
    SDL_Rect usable{0, 0, kCanvasW / 2, kCanvasH / 2};
    SDL_GetDisplayUsableBounds(0, &usable);
    float scale =
        std::min({1.0f, 0.9f * float(usable.w) / kCanvasW, 0.9f * float(usable.h) / kCanvasH});
    window_ = SDL_CreateWindow(
        kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, int(kCanvasW * scale)),
        std::max(1, int(kCanvasH * scale)), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      err = std::string("cannot open a window: ") + SDL_GetError() +
            "\nwithout a display, run the game with --headless";
      return false;
    }
    SDL_SetWindowMinimumSize(window_, kCanvasW / 8, kCanvasH / 8);
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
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
    }
    if (!makeCanvas(err)) return false;
    return true;
  }

  bool makeCanvas(std::string& err) {
    if (canvas_) SDL_DestroyTexture(canvas_);
    canvas_ =
        SDL_CreateTexture(renderer_, kCanvasFormat, SDL_TEXTUREACCESS_TARGET, kCanvasW, kCanvasH);
    if (!canvas_) {
      err = std::string("cannot make the canvas: ") + SDL_GetError();
      return false;
    }
    SDL_SetTextureScaleMode(canvas_, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(canvas_, SDL_BLENDMODE_NONE);
    return true;
  }

  Letterbox letterbox() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return fitCanvas(w, h);
  }

  // Canvas coordinates of window coordinates (points); false in the bars.
  bool toCanvas(float wx, float wy, float& cx, float& cy) {
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    return letterbox().toCanvas(wx * float(pw) / float(std::max(ww, 1)),
                                wy * float(ph) / float(std::max(wh, 1)), cx, cy);
  }

  // A press at window coordinates (points); dropped in the bars.
  void press(float wx, float wy) {
    float cx = 0, cy = 0;
    if (toCanvas(wx, wy, cx, cy)) presses_.push_back({true, cx, cy});
  }

  // A press on one of the overlay's buttons, as a key asks for it (fast-forward, settings…).
  void pressOverlay(plat::Runtime& rt, const char* name) {
    const plat::Object* o = rt.findOverlay(name);
    if (o && o->button)
      presses_.push_back({true, o->rect.x + o->rect.w / 2, o->rect.y + o->rect.h / 2});
  }

  // A finger that went down on the text box is held back for a moment: moving down it opens the
  // backlog; lifted, it is the tap it was.
  void fingerDown(const SDL_TouchFingerEvent& f) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    float cx = 0, cy = 0;
    if (!toCanvas(f.x * float(ww), f.y * float(wh), cx, cy)) return;
    if (cy < kBoxTop) {
      presses_.push_back({true, cx, cy});
      return;
    }
    held_ = {true, cx, cy};
    heldFinger_ = f.fingerId;
    heldSince_ = now();
  }
  void fingerMoved(const SDL_TouchFingerEvent& f, plat::Runtime& rt) {
    if (!held_.down || f.fingerId != heldFinger_) return;
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    float cx = 0, cy = 0;
    if (toCanvas(f.x * float(ww), f.y * float(wh), cx, cy) && cy - held_.y > kSwipe) {
      held_.down = false;
      pressOverlay(rt, "log");
    }
  }
  void releaseHeld() {
    if (!held_.down) return;
    presses_.push_back(held_);
    held_.down = false;
  }

  void handle(const SDL_Event& e, plat::Runtime& rt) {
    switch (e.type) {
      case SDL_QUIT:
        rt.quit();
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          press(float(e.button.x), float(e.button.y));
        break;
      case SDL_FINGERDOWN:
        fingerDown(e.tfinger);
        break;
      case SDL_FINGERMOTION:
        fingerMoved(e.tfinger, rt);
        break;
      case SDL_FINGERUP:
        if (e.tfinger.fingerId == heldFinger_) releaseHeld();
        break;
      case SDL_MOUSEWHEEL:
        // Up: the backlog, or older lines in it; down: newer ones.
        if (e.wheel.y > 0) pressOverlay(rt, rt.findOverlay("logup") ? "logup" : "log");
        if (e.wheel.y < 0) pressOverlay(rt, "logdown");
        break;
      case SDL_KEYDOWN:
        if (e.key.repeat) break;
        switch (e.key.keysym.sym) {
          case SDLK_SPACE:
          case SDLK_RETURN:
          case SDLK_KP_ENTER:
            presses_.push_back({true, kCanvasW / 2.0f, kCanvasH / 2.0f, true});
            break;
          case SDLK_F11: {
            bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            exposed_ = true;
            break;
          }
          case SDLK_ESCAPE:  // the settings (and back out of them), as the back gesture on a phone
            pressOverlay(rt, rt.paused() ? "close" : "settings");
            break;
          case SDLK_TAB:
            pressOverlay(rt, "skip");
            break;
          case SDLK_a:
            pressOverlay(rt, "auto");
            break;
          case SDLK_PAGEUP:
            pressOverlay(rt, rt.findOverlay("logup") ? "logup" : "log");
            break;
          case SDLK_PAGEDOWN:
            pressOverlay(rt, "logdown");
            break;
          default:
            break;
        }
        break;
      case SDL_WINDOWEVENT:
        exposed_ = true;  // resized, uncovered, restored: show the canvas again
        break;
      case SDL_RENDER_TARGETS_RESET:
        stale_ = true;
        break;
      case SDL_RENDER_DEVICE_RESET: {
        // Every texture is gone: start the drawing caches afresh.
        painter_ = std::make_unique<Painter>(renderer_, opt_.assets, *fonts_, log_);
        std::string err;
        if (!makeCanvas(err)) {
          log_(err);
          rt.quit();
        }
        stale_ = true;
        break;
      }
      default:
        break;
    }
  }

  void drawCanvas(const plat::Runtime& rt) {
    SDL_SetRenderTarget(renderer_, canvas_);
    painter_->draw(rt.root(), rt.overlayRoot());
    SDL_SetRenderTarget(renderer_, nullptr);
    drawn_ = fingerprint(rt.root(), rt.overlayRoot());
    stale_ = false;
  }

  void present() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_FRect dst = letterbox().rect();
    SDL_RenderCopyF(renderer_, canvas_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
    exposed_ = false;
    ++presented_;
    // What the next launch needs is kept now; the entries of other launches go.
    if (presented_ == 1) cache_.keepOnly(painter_->cacheEntries());
    if (presented_ == 1 && stats_) {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
      log_("first frame presented at " + std::to_string(ms) + " ms (unix time)");
    }
  }

  void takeShots(const plat::Runtime& rt) {
    while (nextShot_ < shots_.size() && shots_[nextShot_].at <= rt.clock() + 1e-7) {
      const std::string& file = shots_[nextShot_++].file;
      drawCanvas(rt);
      SDL_Surface* s =
          SDL_CreateRGBSurfaceWithFormat(0, kCanvasW, kCanvasH, 32, SDL_PIXELFORMAT_RGBA32);
      SDL_SetRenderTarget(renderer_, canvas_);
      bool ok = s && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels,
                                          s->pitch) == 0;
      SDL_SetRenderTarget(renderer_, nullptr);
      if (!ok || IMG_SavePNG(s, file.c_str()) != 0) {
        log_("cannot write the picture " + file + ": " + SDL_GetError());
        shotFailed_ = true;
      }
      if (s) SDL_FreeSurface(s);
    }
  }

  void loop(plat::Runtime& rt) {
    last_ = now();
#ifdef __EMSCRIPTEN__
    // The browser calls step() once per display refresh; main never comes back from here.
    (void)rt;
    emscripten_set_main_loop_arg(
        [](void* self) {
          auto* w = static_cast<Window*>(self);
          if (!w->step(*w->rt_)) emscripten_cancel_main_loop();
        },
        this, 0, 1);
#else
    while (step(rt)) {
    }
#endif
    if (stats_)
      log_("frames " + std::to_string(frames_) + ", drawn " + std::to_string(draws_) +
           ", longest draw " + std::to_string(int(longestDraw_ * 1000)) + " ms" + ", presented " +
           std::to_string(presented_) + ", idle waits " + std::to_string(waits_) + ", renderer " +
           rendererName_ + ", vsync " + (vsync_ ? "on" : "off"));
  }

  // One pass of the loop: events, a runtime frame, drawing if anything changed, pacing. A
  // browser's main loop would call this once per animation frame. False once the game quits.
  bool step(plat::Runtime& rt) {
    if (rt.quitting()) return false;
    const double start = now();
    const double due = rt.nextDue();
    // Nothing moves and nothing is due soon: sleep until an event or the next delayed call.
    const bool idle = presses_.empty() && !exposed_ && !stale_ && !rt.animating() &&
                      (due < 0 || due > rt.clock() + frame_) &&
                      fingerprint(rt.root(), rt.overlayRoot()) == drawn_;
    SDL_Event e;
    if (idle && !kBrowser) {
      double wait = kIdleWait;
      if (due >= 0) wait = std::min(wait, due - rt.clock());
      ++waits_;
      if (SDL_WaitEventTimeout(&e, std::max(1, int(wait * 1000))) != 0) handle(e, rt);
    }
    while (SDL_PollEvent(&e))
      handle(e, rt);
    if (rt.quitting()) return false;

    const double t = now();
    const double dt = std::min(kMaxStep, t - last_);
    last_ = t;
    if (held_.down && now() - heldSince_ > kHoldAtMost) releaseHeld();
    plat::PointerInput in;
    if (!presses_.empty()) {
      in = presses_.front();
      presses_.pop_front();
    }
    // Held Ctrl fast-forwards; fast-forward runs several frames of game time for each shown.
    in.hurry = (SDL_GetModState() & KMOD_CTRL) != 0;
    rt.frame(dt, in);
    for (int extra = 1; extra < rt.speed() && !rt.quitting(); ++extra)
      rt.frame(dt, plat::PointerInput{false, 0, 0, false, in.hurry});
    ++frames_;
    // A window may be killed or crash: what happened so far is kept for the bug report.
    if (trace_) trace_->flush();
    takeShots(rt);

    if (stale_ || fingerprint(rt.root(), rt.overlayRoot()) != drawn_) {
      const double d0 = now();
      drawCanvas(rt);
      if (draws_ > 0) longestDraw_ = std::max(longestDraw_, now() - d0);
      ++draws_;
      exposed_ = true;
    }
    const bool drew = exposed_;
    if (exposed_) present();
    // After the frame is out, so that the work for later never delays this one.
    if (drew) painter_->lookAhead(rt.root());
    // Some renderers claim vsync and do not wait (the software one): never go faster than the
    // display. A present that does wait leaves nothing to sleep here.
    if (!idle && !kBrowser) {
      double left = start + frame_ - now();
      if (left > 0.001) SDL_Delay(Uint32(left * 1000));
    }
    return !rt.quitting();
  }

  const WindowOptions& opt_;
  const LogFn& log_;
  bool video_ = false, ttf_ = false, vsync_ = false;
  std::string rendererName_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* canvas_ = nullptr;
  std::unique_ptr<Fonts> fonts_;
  PictureCache cache_{kBrowser ? std::string() : PictureCache::defaultFolder()};
  std::unique_ptr<Painter> painter_;
  std::unique_ptr<MixerAudio> audio_;
  std::unique_ptr<plat::Runtime> rt_;
  plat::Trace* trace_ = nullptr;
  std::deque<plat::PointerInput> presses_;
  plat::PointerInput held_;  // a finger on the text box, not yet a tap
  SDL_FingerID heldFinger_ = -1;
  double heldSince_ = 0;
  static constexpr float kBoxTop = 1480;      // canvas y from which a finger may swipe the box
  static constexpr float kSwipe = 90;         // canvas pixels down that make a swipe
  static constexpr double kHoldAtMost = 0.3;  // then it is a tap, held or not
  std::vector<Shot> shots_;
  std::size_t nextShot_ = 0;
  bool shotFailed_ = false;
  std::uint64_t drawn_ = 0;
  bool exposed_ = true;  // the window needs the canvas shown again
  bool stale_ = true;    // the canvas needs drawing again
  std::uint64_t presented_ = 0;
  std::uint64_t frames_ = 0, draws_ = 0, waits_ = 0;
  double longestDraw_ = 0;  // after the first: how long a page turn can hold up a frame
  double last_ = 0;         // when the previous frame was stepped
  double frame_ = kFrame;   // the display's frame time
  bool stats_ = envOn("ONEMORE_FRAME_STATS");
};

}  // namespace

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

}  // namespace sdlfront
