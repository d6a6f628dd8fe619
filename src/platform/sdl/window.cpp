// The game in a window: events in, runtime frames, the canvas out, letterboxed.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <system_error>
#include <thread>

#if defined(__GLIBC__) && !defined(__EMSCRIPTEN__)
#include <malloc.h>
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/stat.h>
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/file_bytes.hpp"
#include "platform/sdl/canvas.hpp"
#include "platform/sdl/frontend.hpp"
#include "platform/sdl/mixer_audio.hpp"
#include "platform/sdl/window_input.hpp"
#include "platform/web/files.hpp"

namespace sdlfront {
namespace {

#ifdef __EMSCRIPTEN__
constexpr const char* kTitle = "《再来一次》";  // SDL makes it the browser tab's title
constexpr bool kBrowser = true;                 // the page paces the frames: never wait in one
#else
constexpr const char* kTitle = "再来一次 One More Time";
constexpr bool kBrowser = false;
#endif
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif
constexpr double kMaxStep = 0.1;        // a stall never skips more than this of a timed sequence
constexpr double kFrame = 1.0 / 60;     // the pace when the display does not say its own
constexpr double kIdleWait = 0.05;      // longest sleep while nothing moves
constexpr double kSliceBudget = 0.004;  // picture work per step where there are no threads
// The same before the first frame: its pictures made in one step rather than several, each of
// which also costs the page a composite and moves the menu's fade-in on by up to kMaxStep.
constexpr double kFirstSliceBudget = 1.0;
// Without threads, the first frame's large pictures are drafted at a quarter of their size (a
// sixteenth of the pixels) under the cover the menu fades in from, and made whole in the next
// step, which may take this long; the clock moves no more than kMaxStep in it.
constexpr int kDraft = kThreads ? 1 : 4;
constexpr double kWholeBudget = 2.0;

// What shows, three ways, so that a frame that needs drawing again is known, and how much of it:
// everything; everything but the labels (a new line in the text box alone); everything but
// opacities (a fade alone).
struct Look {
  std::uint64_t all = 0, noLabels = 0, noFades = 0;
  bool operator==(const Look&) const = default;
};

struct Hash {
  std::uint64_t h = plat::kFnvStart;
  void mix(const void* p, std::size_t n) { h = plat::fnv(h, p, n); }
};

Look look(const plat::Object* root, const plat::Object* overlay) {
  Hash all, noLabels, noFades;
  auto both = [&](const void* p, std::size_t n) {
    all.mix(p, n);
    noLabels.mix(p, n);
    noFades.mix(p, n);
  };
  auto visit = [&](auto&& self, const plat::Object& o) -> void {
    both(&o.active, sizeof o.active);
    if (!o.active) return;
    both(&o.rect, sizeof o.rect);
    if (o.group) {
      all.mix(&o.group->opacity, sizeof o.group->opacity);
      noLabels.mix(&o.group->opacity, sizeof o.group->opacity);
      // Whether it shows at all is more than a fade.
      const bool seen = o.group->opacity > 0;
      noFades.mix(&seen, sizeof seen);
    }
    if (o.picture) {
      both(&o.picture->tint, sizeof o.picture->tint);
      both(o.picture->asset.data(), o.picture->asset.size());
    }
    if (o.button) both(&o.button->pressed, sizeof o.button->pressed);
    const bool labelled = o.label.has_value();
    both(&labelled, sizeof labelled);
    if (o.label) {
      all.mix(&o.label->revision, sizeof o.label->revision);
      all.mix(&o.label->shownFrom, sizeof o.label->shownFrom);
      noFades.mix(&o.label->shownFrom, sizeof o.label->shownFrom);
      all.mix(&o.label->color, sizeof o.label->color);
      all.mix(&o.label->size, sizeof o.label->size);
      noFades.mix(&o.label->revision, sizeof o.label->revision);
      noFades.mix(&o.label->color, sizeof o.label->color);
      noFades.mix(&o.label->size, sizeof o.label->size);
    }
    for (const auto& c : o.children)
      self(self, *c);
  };
  both(&root, sizeof root);
  if (root) visit(visit, *root);
  if (overlay) visit(visit, *overlay);
  return {all.h, noLabels.h, noFades.h};
}

struct LabelState {
  unsigned revision;
  std::size_t shownFrom;
  plat::Color color;
  float size;
  bool operator==(const LabelState&) const = default;
};

// The labels that show, by object.
std::map<const plat::Object*, LabelState> labels(const plat::Object* root,
                                                 const plat::Object* overlay) {
  std::map<const plat::Object*, LabelState> out;
  auto visit = [&](auto&& self, const plat::Object& o, float opacity) -> void {
    if (!o.active) return;
    if (o.group) opacity *= o.group->opacity;
    if (opacity <= 0) return;
    if (o.label) out[&o] = {o.label->revision, o.label->shownFrom, o.label->color, o.label->size};
    for (const auto& c : o.children)
      self(self, *c, opacity);
  };
  if (root) visit(visit, *root, 1.0f);
  if (overlay) visit(visit, *overlay, 1.0f);
  return out;
}

long residentKb(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

double now() {
  return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

// Where pictures are kept between launches. In a browser, only where the page says: a folder it
// copies to IndexedDB and reads back, all of it, before the game starts.
std::string keptPictures() {
  if (!kBrowser) return PictureCache::defaultFolder();
  const char* f = std::getenv("ONEMORE_PICTURES");
  return f && *f == '/' ? std::string(f) : std::string();
}
// What the browser keeps: the first screen at a size or two, so that reading it back stays quick.
constexpr std::uintmax_t kBrowserKept = 6u << 20;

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
#if defined(__GLIBC__) && !defined(__EMSCRIPTEN__)
    // Pictures are megabytes each and come and go with the pages: the threads share one arena
    // rather than keeping one each, and what is freed goes back now and then (see trimMemory()).
    mallopt(M_ARENA_MAX, 1);
#endif
    skipUnusedServices();
    std::string err;
    if (!readReplay(err)) {
      log_(err);
      return 1;
    }
    // The game starts, and the first frame's pictures are made (at the size the window had last
    // time), on another thread while this one reaches the display and opens the window: none of
    // it needs one.
    std::string startErr;
    bool started = false;
    auto prepare = [&] {
      auto font = findFont(opt_.font, opt_.assets, startErr);
      if (!font) return;
      fonts_ = std::make_unique<Fonts>(*font, log_);
      painter_ = std::make_unique<Painter>(nullptr, opt_.assets, *fonts_, log_);
      // In a browser the first screen's text is kept with its pictures (see afterFirstFrame()).
      if (kBrowser) painter_->keepText(&cache_);
      // Members, not locals: in a browser the frames run after run() has been left.
      audio_ = std::make_unique<MixerAudio>(log_, true);
      config.audio = audio_.get();
      rt_ = std::make_unique<plat::Runtime>(config);
      // In a browser that starts on the menu (the home scene), the overlay is built once the
      // first frame is out: the menu fades in from black, so that frame shows nothing of it, and
      // building it took a slow phone a tenth of a second.
      overlayDue_ = kBrowser && !config.home.empty() && opt_.scene == config.home;
      if (!rt_->start(opt_.scene, overlayDue_)) return;
      started = true;
      int guessW = 0, guessH = 0;
      if (lastOutput(guessW, guessH)) {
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
    painter_->useRenderer(renderer_);
    if (kDraft > 1) painter_->draftFirst(kDraft, &cache_);
    fitView(rt);
    trace_ = config.trace;
    shots_ = opt_.shots;
    std::stable_sort(shots_.begin(), shots_.end(),
                     [](const Shot& a, const Shot& b) { return a.at < b.at; });
    takeShots(rt);
    loop(rt);
    return shotFailed_ ? 1 : 0;
  }

 private:
  // What SDL's video start would set up and the game never uses. With no session bus, libdbus
  // forks to launch one: a fork while the start-up thread runs (a sanitizer build's child hung
  // there now and then, and the window never came); told the address is disabled, it fails at
  // once. Xlib parses the locale's whole compose table for typing accented text, which a game
  // played with taps and a few keys never asks for. Set before any thread starts: setenv races
  // getenv.
  static void skipUnusedServices() {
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
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(1, int(kCanvasW * scale)),
                               std::max(1, int(kCanvasH * scale)), flags);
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
      software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    return true;
  }

  // The 1080 x 1920 canvas for screenshots, made when one is taken.
  bool makeCanvas(std::string& err) {
    if (canvas_) return true;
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

  std::string viewFile() const {
    const std::string folder = PictureCache::defaultFolder();
    return kBrowser || folder.empty() ? std::string() : folder + "/window";
  }
  // The window's size in pixels at the last launch.
  bool lastOutput(int& w, int& h) const {
    const std::string f = viewFile();
    if (f.empty()) return false;
    std::ifstream in(f);
    return in >> w >> h && w > 0 && h > 0 && w <= 16384 && h <= 16384;
  }
  void rememberOutput(int w, int h) const {
    const std::string f = viewFile();
    if (f.empty()) return;
    int ow = 0, oh = 0;
    if (lastOutput(ow, oh) && ow == w && oh == h) return;
    std::ofstream(f) << w << " " << h << "\n";
  }

  // The painter draws at the window's size: pictures made again whenever it changes.
  void fitView(const plat::Runtime& rt) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (w == outW_ && h == outH_) return;
    outW_ = w;
    outH_ = h;
    painter_->showAt(w, h, software_);
    painter_->prefetch(rt.root(), &cache_);
    painter_->prefetch(rt.overlayRoot(), &cache_);
    stale_ = true;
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

  void handle(const SDL_Event& e, plat::Runtime& rt) {
    if (input_.handle(e, rt, now())) return;
    switch (e.type) {
      case SDL_QUIT:
        rt.quit();
        break;
      case SDL_KEYDOWN:
        if (!e.key.repeat && e.key.keysym.sym == SDLK_F11) {
          bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
          SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          stale_ = true;
        }
        break;
      case SDL_WINDOWEVENT:
        stale_ = true;  // resized, uncovered, restored: draw it all again
        break;
      case SDL_RENDER_TARGETS_RESET:
        stale_ = true;
        break;
      case SDL_RENDER_DEVICE_RESET: {
        // Every texture is gone: start the drawing caches afresh.
        painter_ = std::make_unique<Painter>(renderer_, opt_.assets, *fonts_, log_);
        canvas_ = nullptr;
        outW_ = outH_ = 0;
        fitView(rt);
        stale_ = true;
        break;
      }
      default:
        break;
    }
  }

  // Draws the frame into the window, all of it or only `clip`, and shows it.
  void drawFrame(const plat::Runtime& rt, const SDL_Rect* clip) {
    SDL_SetRenderTarget(renderer_, nullptr);
    const double t0 = now();
    painter_->draw(rt.root(), rt.overlayRoot(), clip);
    SDL_RenderFlush(renderer_);
    drawMs_ = (now() - t0) * 1000;
    drawn_ = look(rt.root(), rt.overlayRoot());
    labels_.clear();
    for (const auto& [o, state] : labels(rt.root(), rt.overlayRoot()))
      labels_[o] = {state, painter_->labelArea(*o)};
    stale_ = false;
    const double t1 = now();
    if (clip && software_) {
      // Only what changed goes to the display.
      SDL_UpdateWindowSurfaceRects(window_, clip, 1);
    } else {
      SDL_RenderPresent(renderer_);
    }
    presentMs_ = (now() - t1) * 1000;
    presented();
  }

  static std::string unixMs() {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count());
  }

  void presented() {
    ++presented_;
    if (wholeDue_ && stats_) log_("first frame drawn whole at " + unixMs() + " ms (unix time)");
    wholeDue_ = false;
    if (presented_ != 1) return;
    // The frame is on screen now; what follows comes after it.
    if (stats_) log_("first frame presented at " + unixMs() + " ms (unix time)");
    rememberOutput(outW_, outH_);
    // With drafts on screen, after the step that makes the whole pictures, for them to come sooner.
    if (!painter_->drafting()) afterFirstFrame();
  }

  // The sound opens, and what later launches need is kept; beyond the budget, the entries used
  // longest ago go.
  void afterFirstFrame() {
    painter_->keepText(nullptr);
    audio_->open();
    cache_.trim(kBrowser ? kBrowserKept : PictureCache::kBudget);
    if (kBrowser) plat::web::picturesKept();
  }

  // The part of the window to draw again when only labels changed; false when that is not so.
  bool labelChange(const plat::Runtime& rt, SDL_Rect& area) {
    if (!software_) return false;  // other renderers keep nothing between frames
    bool any = false;
    auto add = [&](const SDL_Rect& r) {
      if (!any) {
        area = r;
      } else {
        SDL_Rect both;
        SDL_UnionRect(&area, &r, &both);
        area = both;
      }
      any = true;
    };
    const auto now = labels(rt.root(), rt.overlayRoot());
    for (const auto& [o, state] : now) {
      auto was = labels_.find(o);
      if (was != labels_.end() && was->second.first == state) continue;
      if (was != labels_.end()) add(was->second.second);
      add(painter_->labelArea(*o));
    }
    for (const auto& [o, was] : labels_)
      if (!now.count(o)) add(was.second);
    if (!any) return false;
    SDL_Rect all{0, 0, outW_, outH_}, clipped;
    if (!SDL_IntersectRect(&area, &all, &clipped)) return false;
    area = clipped;
    return true;
  }

  void takeShots(const plat::Runtime& rt) {
    while (nextShot_ < shots_.size() && shots_[nextShot_].at <= rt.clock() + 1e-7) {
      const std::string& file = shots_[nextShot_++].file;
      std::string err;
      if (!makeCanvas(err)) {
        log_(err);
        shotFailed_ = true;
        continue;
      }
      // The whole canvas, drawn as a headless screenshot is, its pictures kept like the first
      // screen's.
      painter_->showCanvas();
      painter_->prefetch(rt.root(), &cache_);
      painter_->prefetch(rt.overlayRoot(), &cache_);
      SDL_SetRenderTarget(renderer_, canvas_);
      painter_->draw(rt.root(), rt.overlayRoot());
      SDL_Surface* s =
          SDL_CreateRGBSurfaceWithFormat(0, kCanvasW, kCanvasH, 32, SDL_PIXELFORMAT_RGBA32);
      bool ok = s && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels,
                                          s->pitch) == 0;
      SDL_SetRenderTarget(renderer_, nullptr);
      if (outW_ > 0) painter_->showAt(outW_, outH_, software_);
      stale_ = true;
      if (!ok || IMG_SavePNG(s, file.c_str()) != 0) {
        log_("cannot write the picture " + file + ": " + SDL_GetError());
        shotFailed_ = true;
      }
      if (s) SDL_FreeSurface(s);
    }
    if (nextShot_ == shots_.size() && canvas_) {
      SDL_DestroyTexture(canvas_);
      canvas_ = nullptr;
    }
  }

  // A replay (ONEMORE_WINDOW_INPUT names an input script): the game stepped at 60 frames a
  // second of game time, the script's presses fed in as the headless driver feeds them, so that
  // the trace is the driver's byte for byte while the window draws as it always does.
  bool readReplay(std::string& err) {
    const char* file = std::getenv("ONEMORE_WINDOW_INPUT");
    if (!file || !*file) return true;
    std::ifstream in(file, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    if (!in || !plat::headless::parseInput(buf.str(), replay_, err)) {
      err = std::string(file) + ": " + (err.empty() ? "cannot be read" : err);
      return false;
    }
    replaying_ = true;
    return true;
  }

  // The replay's pointer input for the frame about to run; false once the script says quit.
  bool replayInput(const plat::Runtime& rt, plat::PointerInput& in) {
    const double at = rt.clock() + kFrame;
    if (nextCommand_ >= replay_.size() || replay_[nextCommand_].at > at + 1e-7) return true;
    const plat::headless::Command& c = replay_[nextCommand_++];
    switch (c.kind) {
      case plat::headless::Command::Kind::Quit:
        return false;
      case plat::headless::Command::Kind::Tap:
        in = {true, c.x, c.y};
        return true;
      case plat::headless::Command::Kind::Press: {
        const plat::Object* o = rt.find(c.name);
        if (!o) o = rt.findOverlay(c.name);
        if (!o) {
          log_("replay line " + std::to_string(c.line) + ": press \"" + c.name +
               "\": no active object has that name");
          return false;
        }
        in = {true, o->rect.x + o->rect.w / 2, o->rect.y + o->rect.h / 2};
        return true;
      }
    }
    return true;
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
           " (in part " + std::to_string(partial_) + ", skipped in fades " +
           std::to_string(skipped_) + ", held for pictures " + std::to_string(held_) +
           "), longest draw " + std::to_string(int(longestDraw_ * 1000)) + " ms" + ", presented " +
           std::to_string(presented_) + ", idle waits " + std::to_string(waits_) + ", renderer " +
           rendererName_ + ", vsync " + (vsync_ ? "on" : "off") + ", peak memory " +
           std::to_string(residentKb("VmHWM:") / 1024) + " MB");
    if (frameLog_) std::fclose(frameLog_);
  }

  // One pass of the loop: events, a runtime frame, drawing if anything changed, pacing. A
  // browser's main loop would call this once per animation frame. False once the game quits.
  bool step(plat::Runtime& rt) {
    if (rt.quitting()) return false;
    if (overlayDue_ && presented_ > 0) {
      // Before this step's input, which the overlay takes first; its pictures before the drafts
      // are made whole, and kept with them.
      overlayDue_ = false;
      rt.startOverlay();
      painter_->prefetch(rt.overlayRoot(), &cache_);
    }
    const double start = now();
    const double due = rt.nextDue();
    // Nothing moves and nothing is due soon: sleep until an event or the next delayed call.
    const bool idle = input_.quiet() && !stale_ && !waiting_ && !painter_->busy() &&
                      !rt.animating() && (due < 0 || due > rt.clock() + frame_) &&
                      look(rt.root(), rt.overlayRoot()) == drawn_ && !replaying_;
    SDL_Event e;
    if (idle && !kBrowser) {
      double wait = kIdleWait;
      if (due >= 0) wait = std::min(wait, due - rt.clock());
      ++waits_;
      if (SDL_WaitEventTimeout(&e, std::max(1, int(wait * 1000))) != 0) handle(e, rt);
    }
    const double woke = now();
    while (SDL_PollEvent(&e))
      handle(e, rt);
    if (rt.quitting()) return false;

    const double t = now();
    const double wall = std::min(kMaxStep, t - last_);
    double dt = wall;
    last_ = t;
    input_.expire(now());
    plat::PointerInput in;
    if (replaying_) {
      dt = kFrame;
      input_.clear();
      if (!replayInput(rt, in)) return false;
    } else {
      input_.take(in);
    }
    // Held Ctrl fast-forwards.
    in.hurry = (SDL_GetModState() & KMOD_CTRL) != 0;
    const plat::Object* before = rt.root();
    const double f0 = now();
    rt.frame(dt, in);
    // Fast-forward runs several frames of game time for each one shown. A replay steps whole
    // frames and keeps its game clock with the wall clock, as a player's does: a step that took
    // long is made up by the next ones.
    int frames = rt.speed();
    if (replaying_) {
      owed_ += wall / kFrame * frames;
      frames = std::clamp(int(owed_), 1, 4 * rt.speed());
      owed_ = std::max(0.0, owed_ - frames);
    }
    for (int extra = 1; extra < frames && !rt.quitting(); ++extra) {
      plat::PointerInput more{false, 0, 0, false, in.hurry};
      if (replaying_ && !replayInput(rt, more)) return false;
      rt.frame(dt, more);
    }
    const double stepMs = (now() - f0) * 1000;
    ++frames_;
    // A window may be killed or crash: what happened so far is kept for the bug report.
    if (trace_) trace_->flush();
    takeShots(rt);
    fitView(rt);
    const bool loaded = rt.root() != before;
    // A new scene's first pictures are read from where they are kept, or made and kept there.
    if (loaded) {
      painter_->sceneChanged(rt.root(), rt.overlayRoot());
      // In a browser only the first screen is kept (see keptPictures()).
      painter_->prefetch(rt.root(), kBrowser ? nullptr : &cache_);
      for (const plat::Object* root : {rt.root(), rt.overlayRoot()})
        if (audio_ && root) audio_->expect(*root, opt_.assets);
    }
    if (presented_ == 0) {
      // What the first frames brought in (the overlay's buttons) is kept with the first screen.
      painter_->prefetch(rt.root(), &cache_);
      painter_->prefetch(rt.overlayRoot(), &cache_);
    }

    // Without threads, and nothing on screen yet (the page shows its own status): most of the
    // step goes to the first frame's pictures, before it is drawn, so that it can be drawn in
    // the same step as the last of them is made.
    if (presented_ == 0) painter_->idle(kFirstSliceBudget);

    if (presented_ == 1 && painter_->drafting()) {
      painter_->finishDrafts(rt.root(), rt.overlayRoot(), kWholeBudget);
      afterFirstFrame();
      wholeDue_ = true;
    }

    const char* what = "none";
    const Look seen = look(rt.root(), rt.overlayRoot());
    if (stale_ || seen != drawn_ || provisional_) {
      const double d0 = now();
      const Painter::Readiness ready = painter_->ready(rt.root(), rt.overlayRoot());
      SDL_Rect area{};
      if (ready == Painter::Readiness::Waiting) {
        // No picture is made inside a frame: what is on screen stays until the new ones are.
        waiting_ = true;
        ++held_;
        what = "hold";
      } else if (!stale_ && seen.noFades == drawn_.noFades && seen != drawn_ && sinceDraw_ < 2 &&
                 !provisional_) {
        // A fade alone is drawn every other frame; the game itself still steps every frame.
        ++skipped_;
        what = "skip";
      } else {
        const bool part =
            !stale_ && !provisional_ && seen.noLabels == drawn_.noLabels && labelChange(rt, area);
        drawFrame(rt, part ? &area : nullptr);
        waiting_ = false;
        provisional_ = ready == Painter::Readiness::Provisional;
        if (draws_ > 0) longestDraw_ = std::max(longestDraw_, now() - d0);
        ++draws_;
        sinceDraw_ = 0;
        if (part) ++partial_;
        what = part ? "part" : "full";
        // After the frame is out, so that the work for later never delays this one.
        const double a0 = now();
        painter_->lookAhead(rt.root());
        aheadMs_ = (now() - a0) * 1000;
      }
    }
    ++sinceDraw_;
    // Pictures made become textures in the steps that draw nothing.
    if (sinceDraw_ > 1) {
      const double a0 = now();
      if (painter_->settle()) {
        aheadMs_ = (now() - a0) * 1000;
      } else if (!painter_->busy() && !waiting_ && frames_ >= trimAt_) {
        trimMemory();
        aheadMs_ = (now() - a0) * 1000;
        what = "trim";
      } else if (!painter_->busy() && !waiting_ && audio_ && audio_->prepareNext()) {
        aheadMs_ = (now() - a0) * 1000;
        what = "sound";
      }
    }
    if (loaded) trimAt_ = std::min(trimAt_, frames_ + 30);
    // Without threads: pictures are made a slice at a time, a larger one while a frame waits.
    painter_->idle(waiting_ ? 3 * kSliceBudget : kSliceBudget);
    if (frameLog_) {
      if (frames_ % 30 == 0) residentMb_ = residentKb("VmRSS:") / 1024;
      std::fprintf(frameLog_, "%llu %.6f %.3f %s %.3f %.3f %.3f %.3f %ld%s%s\n",
                   static_cast<unsigned long long>(frames_), rt.clock(), (now() - woke) * 1000,
                   what, stepMs, drawMs_, presentMs_, aheadMs_, residentMb_,
                   in.down ? " input" : "", loaded ? " load" : "");
    }
    drawMs_ = presentMs_ = aheadMs_ = 0;
    // Some renderers claim vsync and do not wait (the software one): never go faster than the
    // display. A present that does wait leaves nothing to sleep here.
    if (!idle && !kBrowser) {
      // A frame held for its pictures goes out as soon as they are made, not a frame later.
      while (waiting_ && start + frame_ - now() > 0.001 &&
             painter_->ready(rt.root(), rt.overlayRoot(), false) == Painter::Readiness::Waiting)
        SDL_Delay(1);
      if (!waiting_) {
        double left = start + frame_ - now();
        if (left > 0.001) SDL_Delay(Uint32(left * 1000));
      }
    }
    return !rt.quitting();
  }

  // Hands the memory freed back to the system: a step that draws nothing does it, soon after a
  // scene starts and now and then after that.
  void trimMemory() {
#if defined(__GLIBC__) && !defined(__EMSCRIPTEN__)
    malloc_trim(0);
#endif
    trimAt_ = frames_ + 120;
  }

  const WindowOptions& opt_;
  const LogFn& log_;
  bool video_ = false, ttf_ = false, vsync_ = false, software_ = true;
  int outW_ = 0, outH_ = 0;
  std::string rendererName_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* canvas_ = nullptr;
  std::unique_ptr<Fonts> fonts_;
  PictureCache cache_{keptPictures()};
  std::unique_ptr<Painter> painter_;
  std::unique_ptr<MixerAudio> audio_;
  std::unique_ptr<plat::Runtime> rt_;
  plat::Trace* trace_ = nullptr;
  WindowInput input_{
      opt_.actions,
      [this](float x, float y, float& cx, float& cy) { return toCanvas(x, y, cx, cy); },
      [this](int& w, int& h) { SDL_GetWindowSize(window_, &w, &h); }};
  std::vector<Shot> shots_;
  std::size_t nextShot_ = 0;
  bool shotFailed_ = false;
  Look drawn_;
  // The labels drawn, with where: what a new line in one of them draws again.
  std::map<const plat::Object*, std::pair<LabelState, SDL_Rect>> labels_;
  bool stale_ = true;         // the window needs drawing again, all of it
  bool waiting_ = false;      // for pictures to be made before the frame can be drawn
  bool provisional_ = false;  // drawn with pictures made at another size
  bool wholeDue_ = false;     // the next frame out is the first without drafts
  bool overlayDue_ = false;   // start() left the overlay for after the first frame
  std::uint64_t sinceDraw_ = 0;
  std::uint64_t presented_ = 0;
  double owed_ = 0;  // frames of game time a replay is behind the wall clock
  std::uint64_t frames_ = 0, draws_ = 0, waits_ = 0, partial_ = 0, skipped_ = 0, held_ = 0;
  std::vector<plat::headless::Command> replay_;
  std::size_t nextCommand_ = 0;
  bool replaying_ = false;
  std::uint64_t trimAt_ = 120;
  std::FILE* frameLog_ = [] {
    const char* f = std::getenv("ONEMORE_FRAME_LOG");
    return f && *f ? std::fopen(f, "w") : nullptr;
  }();
  double longestDraw_ = 0;
  double drawMs_ = 0, presentMs_ = 0, aheadMs_ = 0;  // of the frame just drawn
  long residentMb_ = 0;                              // after the first:
                                                     // how long a page turn can hold up a frame
  double last_ = 0;                                  // when the previous frame was stepped
  double frame_ = kFrame;                            // the display's frame time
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
