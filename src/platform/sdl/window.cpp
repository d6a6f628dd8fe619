// The window's loop: events in, the runtime's frames, the canvas drawn when it changed, the pace
// kept; and the screenshots a window takes.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#ifndef __EMSCRIPTEN__
#include <unistd.h>
#endif

#if defined(__GLIBC__) && !defined(__EMSCRIPTEN__)
#include <malloc.h>
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/sdl/window.hpp"
#include "platform/web/files.hpp"

namespace sdlfront {
namespace {

constexpr double kMaxStep = 0.1;        // a stall never skips more than this of a timed sequence
constexpr double kIdleWait = 0.05;      // longest sleep while nothing moves
constexpr double kSliceBudget = 0.004;  // picture work per step where there are no threads
// Of a frame's time, how much may go to waiting for a picture read back, in the step that needs
// it: the rest is for drawing it.
constexpr double kWaitInStep = 0.55;
// A fade frame that costs less than this (drawing and presenting, ms) is drawn every frame: half
// a frame at 60 Hz. A full-window fade frame in software at 1012 x 1800 costs 4 to 5 ms; held to
// every other frame, each of them stayed on screen 33.3 ms.
constexpr double kCheapFade = 8.0;
// The same before the first frame, while the page shows its own status: each step is a task of
// its own for the page, which would freeze for as long as one took.
constexpr double kFirstSliceBudget = 0.025;
// Without threads, the first frame's large pictures are drafts (see kDraft in window_start.cpp),
// drawn until they are made whole, this much a step.
constexpr double kWholeSliceBudget = 0.02;
// Where there are no threads, a step that has worked this long makes no pictures besides.
constexpr double kFullStep = 0.015;
// What the browser keeps: the first screen at a size or two, so that reading it back stays quick.
constexpr std::uintmax_t kBrowserKept = 6u << 20;

long residentKb(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

double monotonicMs(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

std::string unixMs() {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
}

}  // namespace

void Window::loop(plat::Runtime& rt) {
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
    log_("frames " + std::to_string(frames_) + ", drawn " + std::to_string(draws_) + " (in part " +
         std::to_string(partial_) + ", skipped in fades " + std::to_string(skipped_) +
         ", held for pictures " + std::to_string(held_) + "), longest draw " +
         std::to_string(int(longestDraw_ * 1000)) + " ms" + ", presented " +
         std::to_string(presented_) + ", idle waits " + std::to_string(waits_) + ", renderer " +
         rendererName_ + ", vsync " + (vsync_ ? "on" : "off") + ", peak memory " +
         std::to_string(residentKb("VmHWM:") / 1024) + " MB");
  if (frameLog_) std::fclose(frameLog_);
}

// One pass of the loop, in the order a frame needs: the input taken, the runtime's frames, the
// frame drawn if anything changed, the work that waits for a step without drawing, the pace
// kept. A browser calls it once per animation frame. False once the game quits.
bool Window::step(plat::Runtime& rt) {
  if (rt.quitting()) return false;
  if (opening_ != Opening::Done) return openStep(rt);
  startOverlayWhenDue(rt);
  Pass pass;
  pass.start = now();
  rest(rt, pass);
  pass.woke = now();
  pass.wokeAt = std::chrono::steady_clock::now();
  if (!input(rt, pass)) return false;
  if (!advance(rt, pass)) return false;
  present(rt, pass);
  between(pass);
  logFrame(rt, pass);
  pace(rt, pass);
  return !rt.quitting();
}

void Window::startOverlayWhenDue(plat::Runtime& rt) {
  if (!overlayDue_ || presented_ == 0) return;
  // Before this step's input, which the overlay takes first; its pictures before the drafts
  // are made whole, and kept with them.
  overlayDue_ = false;
  rt.startOverlay();
  painter_->prefetch(rt.overlayRoot(), &cache_);
  overlayBuilt_ = true;
}

// Input apart: what a press is (a click, a finger held back, a key on an overlay button, the
// replay's line) is decided before the frame, so that every frame the pass runs sees the same.
bool Window::input(plat::Runtime& rt, Pass& pass) {
  SDL_Event e;
  while (SDL_PollEvent(&e))
    handle(e, rt);
  if (rt.quitting()) return false;
  input_.expire(now());
  if (replay_.on()) {
    input_.clear();
    if (!replay_.next(rt, pass.in, log_)) return false;
    if (pass.in.down) clickThroughX(rt, pass.in);
  } else {
    input_.take(pass.in);
  }
  // Held Ctrl fast-forwards.
  pass.in.hurry = (SDL_GetModState() & KMOD_CTRL) != 0;
  return true;
}

// The runtime's frames apart from drawing: the game's time goes on by the wall clock whatever is
// drawn, and what a new scene or the first frames bring is started here, before the drawing
// asks for it.
bool Window::advance(plat::Runtime& rt, Pass& pass) {
  const double t = now();
  const double wall = std::min(kMaxStep, t - last_);
  const double dt = replay_.on() ? Replay::kFrame : wall;
  last_ = t;
  const plat::Object* before = rt.root();
  const double f0 = now();
  rt.frame(dt, pass.in);
  if (pass.in.down) ++pass.presses;
  // Fast-forward runs several frames of game time for each one shown.
  const int frames = replay_.on() ? replay_.frames(wall, rt.speed()) : rt.speed();
  for (int extra = 1; extra < frames && !rt.quitting(); ++extra) {
    plat::PointerInput more{false, 0, 0, false, pass.in.hurry};
    if (replay_.on() && !replay_.next(rt, more, log_)) return false;
    if (more.down) {
      clickThroughX(rt, more);
      ++pass.presses;
    }
    rt.frame(dt, more);
  }
  pass.stepMs = (now() - f0) * 1000;
  ++frames_;
  // A window may be killed or crash: what happened so far is kept for the bug report.
  if (trace_) trace_->flush();
  takeShots(rt);
  fitView(rt);
  pass.loaded = rt.root() != before;
  // A step that read, built or started a scene has had its share: no pictures in it.
  if (pass.loaded || rt.loading()) pass.heavy = true;
  // A new scene's first pictures are read from where they are kept, or made and kept there.
  if (pass.loaded) {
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
  // step goes to the first frame's pictures and then its text, before it is drawn, so that it
  // can be drawn in the same step as the last of them is made.
  if (presented_ == 0 && !kThreads) {
    if (painter_->busy()) {
      painter_->idle(kFirstSliceBudget);
    } else {
      textAhead_ = painter_->layOutAhead(rt.root(), rt.overlayRoot(), kFirstSliceBudget);
    }
  }
  if (soundDue_ && !wholeDue_) {
    // The step after the whole first screen: opening the sound takes a slow phone's page a task.
    soundDue_ = false;
    audio_->open();
    pass.heavy = true;
  }

  // The drafts are on screen: what they stand in for is made from now on, a slice a step, and
  // what is kept for the next launch once it is in (see presented()).
  if (presented_ == 1 && painter_->drafting()) {
    painter_->finishDrafts(rt.root(), rt.overlayRoot());
    wholeDue_ = true;
  }
  return true;
}

// Drawing decided apart from the frames: a frame is drawn only when what shows has changed, in
// part when only labels did, held while its pictures are being made, every other frame in a
// fade.
void Window::present(const plat::Runtime& rt, Pass& pass) {
  const Look seen = look(rt.root(), rt.overlayRoot());
  if (stale_ || seen != drawn_ || provisional_) {
    const double d0 = now();
    Painter::Readiness ready = painter_->ready(rt.root(), rt.overlayRoot());
    // A picture read back from where it is kept comes within milliseconds: waited for in this
    // step, while there is time left to draw it, rather than held a whole frame.
    if (ready == Painter::Readiness::Waiting && kThreads && !kBrowser) {
      const double until = pass.woke + kWaitInStep * frame_;
      while (now() < until &&
             painter_->ready(rt.root(), rt.overlayRoot(), false) == Painter::Readiness::Waiting)
        SDL_Delay(1);
      ready = painter_->ready(rt.root(), rt.overlayRoot());
    }
    SDL_Rect area{};
    const bool fade = !stale_ && seen.noFades == drawn_.noFades && seen != drawn_;
    if (ready == Painter::Readiness::Waiting || (presented_ == 0 && !kThreads && !textAhead_)) {
      // No picture is made inside a frame: what is on screen stays until the new ones are.
      waiting_ = true;
      ++held_;
      pass.what = "hold";
    } else if (provisional_ && !stale_ && seen == drawn_ &&
               painter_->texturesMade() == madeAtDraw_) {
      // Drawn from drafts, and no picture has come since: the same frame again.
      pass.what = "none";
    } else if (fade && sinceDraw_ < 2 && !provisional_ &&
               (fadeMs_ > kCheapFade || lastWorkMs_ > frame_ * 1000)) {
      // A fade alone is drawn at the display's rate while a frame of it is cheap, and every other
      // frame when it is not or the machine is behind; the game itself still steps every frame.
      ++skipped_;
      pass.what = "skip";
    } else {
      const bool part =
          !stale_ && !provisional_ && seen.noLabels == drawn_.noLabels && labelChange(rt, area);
      provisional_ = ready == Painter::Readiness::Provisional;
      drawFrame(rt, part ? &area : nullptr);
      if (fade) fadeMs_ = drawMs_ + presentMs_;
      madeAtDraw_ = painter_->texturesMade();
      waiting_ = false;
      if (draws_ > 0) longestDraw_ = std::max(longestDraw_, now() - d0);
      ++draws_;
      sinceDraw_ = 0;
      if (part) ++partial_;
      pass.what = part ? "part" : "full";
      // After the frame is out, so that the work for later never delays this one.
      const double a0 = now();
      painter_->lookAhead(rt.root());
      aheadMs_ = (now() - a0) * 1000;
    }
  }
  ++sinceDraw_;
}

// The work a frame must not pay for, done in the steps that draw none: pictures made become
// textures, memory goes back, the next sound is decoded; and where there are no threads,
// pictures are made a slice at a time.
void Window::between(Pass& pass) {
  if (sinceDraw_ > 1) {
    const double a0 = now();
    if (painter_->settle()) {
      aheadMs_ = (now() - a0) * 1000;
    } else if (!painter_->busy() && !waiting_ && frames_ >= trimAt_) {
      trimMemory();
      aheadMs_ = (now() - a0) * 1000;
      pass.what = "trim";
    } else if ((!painter_->busy() || !kThreads) && (!waiting_ || !kThreads) && !pass.heavy &&
               now() - pass.woke < kFullStep / 3 && audio_ && audio_->prepareNext()) {
      // Where there are no threads a sound is decoded before its scene plays it, in a step of
      // its own, rather than in the frame that plays it: before pictures, even those a held
      // frame waits for (the game's clock goes on meanwhile, and so come its sounds).
      aheadMs_ = (now() - a0) * 1000;
      pass.what = "sound";
      pass.heavy = !kThreads;
    }
  }
  // The scene's pictures kept ahead, while nothing else is being made.
  if (!waiting_ && sinceDraw_ > 1) painter_->packNext();
  if (pass.loaded) trimAt_ = std::min(trimAt_, frames_ + 30);
  // A larger slice while a frame waits for its pictures or drafts stand in for them; none in
  // the step that built the overlay, which had its share.
  double slice = waiting_ ? 3 * kSliceBudget : kSliceBudget;
  if (wholeDue_) slice = kWholeSliceBudget;
  // A step that has had its share already (a new line laid out, a picture turned into a texture)
  // leaves the pictures for the next.
  if (overlayBuilt_ || pass.heavy || now() - pass.woke > kFullStep) slice = 0;
  overlayBuilt_ = false;
  painter_->idle(slice);
}

// A line per step (ONEMORE_FRAME_LOG; bench/frames.py reads it): frame, game clock, ms of work
// since the step woke, what was drawn, ms in the game's frames, in drawing, in presenting, in
// work for later, resident MB, when the step woke and when its frame was presented (0: none) in
// ms of CLOCK_MONOTONIC (which the X server's side is timed on), then "input" and "load" when
// the step had them ("input" once for each press).
void Window::logFrame(const plat::Runtime& rt, const Pass& pass) {
  if (frameLog_) {
    if (frames_ % 30 == 0) residentMb_ = residentKb("VmRSS:") / 1024;
    std::string flags;
    for (int i = 0; i < pass.presses; ++i)
      flags += " input";
    if (pass.loaded) flags += " load";
    std::fprintf(
        frameLog_, "%llu %.6f %.3f %s %.3f %.3f %.3f %.3f %ld %.3f %.3f%s\n",
        static_cast<unsigned long long>(frames_), rt.clock(), (now() - pass.woke) * 1000, pass.what,
        pass.stepMs, drawMs_, presentMs_, aheadMs_, residentMb_, monotonicMs(pass.wokeAt),
        presentedAt_ != decltype(presentedAt_)() ? monotonicMs(presentedAt_) : 0.0, flags.c_str());
  }
  lastWorkMs_ = (now() - pass.woke) * 1000;
  drawMs_ = presentMs_ = aheadMs_ = 0;
  presentedAt_ = {};
}

// Pacing apart from drawing: whether to sleep, and how long, depends on the display (vsync that
// waits or not) and on what is being waited for, never on what was drawn. rest() sleeps while
// nothing moves, before the input; pace() after the frame.
void Window::rest(plat::Runtime& rt, Pass& pass) {
  const double due = rt.nextDue();
  // Nothing moves and nothing is due soon: sleep until an event or the next delayed call.
  pass.idle = input_.quiet() && !stale_ && !waiting_ && !painter_->busy() && !painter_->packing() &&
              !rt.animating() && (due < 0 || due > rt.clock() + frame_) &&
              look(rt.root(), rt.overlayRoot()) == drawn_ && !replay_.on();
  if (!pass.idle || kBrowser) return;
  double wait = kIdleWait;
  if (due >= 0) wait = std::min(wait, due - rt.clock());
  ++waits_;
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, std::max(1, int(wait * 1000))) != 0) handle(e, rt);
}

void Window::pace(const plat::Runtime& rt, const Pass& pass) {
  // Some renderers claim vsync and do not wait (the software one): never go faster than the
  // display. A present that does wait leaves nothing to sleep here.
  if (pass.idle || kBrowser) return;
  // A frame held for its pictures goes out as soon as they are made, not a frame later.
  while (waiting_ && pass.start + frame_ - now() > 0.001 &&
         painter_->ready(rt.root(), rt.overlayRoot(), false) == Painter::Readiness::Waiting)
    SDL_Delay(1);
  if (!waiting_) {
    double left = pass.start + frame_ - now();
    if (left > 0.001) SDL_Delay(Uint32(left * 1000));
  }
}

// A replay's press sent as a click through the X server (ONEMORE_CLICK_FD, the benchmark's
// bench/xwatch.c clicks), waited for until it comes back as the window's own event: its way
// through the display is a player's, and the press is still the script's, so the trace stays
// the headless driver's.
void Window::clickThroughX(plat::Runtime& rt, const plat::PointerInput& in) {
#ifdef __EMSCRIPTEN__
  (void)rt;
  (void)in;
#else
  if (clickFd_ < 0) return;
  constexpr double kClickWait = 0.5;  // for the click to come back from the display
  const Letterbox box = letterbox();
  int ww = 1, wh = 1, pw = 1, ph = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &pw, &ph);
  const float x = (box.x + in.x * box.scale) * float(ww) / float(std::max(pw, 1));
  const float y = (box.y + in.y * box.scale) * float(wh) / float(std::max(ph, 1));
  const std::string line =
      std::to_string(int(std::lround(x))) + " " + std::to_string(int(std::lround(y))) + "\n";
  if (::write(clickFd_, line.data(), line.size()) != ssize_t(line.size())) {
    clickFd_ = -1;
    return;
  }
  clicked_ = false;
  const double until = now() + kClickWait;
  SDL_Event e;
  while (!clicked_ && now() < until)
    if (SDL_WaitEventTimeout(&e, 5) != 0) handle(e, rt);
  if (!clicked_) log_("replay: a click sent through the display never came back");
#endif
}

void Window::handle(const SDL_Event& e, plat::Runtime& rt) {
  if (clickFd_ >= 0 &&
      (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION)) {
    clicked_ = clicked_ || e.type == SDL_MOUSEBUTTONDOWN;
    return;  // the script's press is the one taken
  }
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
      if (!kBrowser) painter_->keepAll(&cache_);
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

// The painter draws at the window's size: pictures made again whenever it changes.
void Window::fitView(const plat::Runtime& rt) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  if (w == outW_ && h == outH_) return;
  outW_ = w;
  outH_ = h;
  painter_->showAt(w, h, software_, pictureDensity());
  painter_->prefetch(rt.root(), &cache_);
  painter_->prefetch(rt.overlayRoot(), &cache_);
  stale_ = true;
}

// Beyond two pixels a point (a phone's screen) pictures are made at two and stretched as they are
// drawn, which a renderer on the GPU does for nothing; the software one would pay for it in
// every frame.
float Window::pictureDensity() const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  if (software_ || ww <= 0 || outW_ <= 0) return 1;
  const float perPoint = float(outW_) / float(ww);
  return perPoint > 2 ? 2 / perPoint : 1;
}

Letterbox Window::letterbox() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return fitCanvas(w, h);
}

// Canvas coordinates of window coordinates (points); false in the bars.
bool Window::toCanvas(float wx, float wy, float& cx, float& cy) {
  int ww = 1, wh = 1, pw = 1, ph = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &pw, &ph);
  return letterbox().toCanvas(wx * float(pw) / float(std::max(ww, 1)),
                              wy * float(ph) / float(std::max(wh, 1)), cx, cy);
}

// Draws the frame into the window, all of it or only `clip`, and shows it.
void Window::drawFrame(const plat::Runtime& rt, const SDL_Rect* clip) {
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
  presentedAt_ = std::chrono::steady_clock::now();
  presented();
  if (kBrowser && painter_->edgesChanged() != edgesSent_) {
    edgesSent_ = painter_->edgesChanged();
    const Edges& e = painter_->edges();
    static_assert(sizeof(Uint32) == sizeof(unsigned));
    plat::web::edges(e.top.data(), e.bottom.data(), kEdgeSamples);
  }
}

void Window::presented() {
  ++presented_;
  if (wholeDue_ && !provisional_) {
    if (stats_) log_("first frame drawn whole at " + unixMs() + " ms (unix time)");
    wholeDue_ = false;
    afterFirstFrame();
  }
  if (presented_ != 1) return;
  // The frame is on screen now; what follows comes after it.
  if (stats_) log_("first frame presented at " + unixMs() + " ms (unix time)");
  rememberOutput(outW_, outH_);
  // With drafts on screen, once the whole pictures are (see above).
  if (!painter_->drafting()) afterFirstFrame();
}

// The sound opens (in a browser, in the next step), and what later launches need is kept; beyond
// the budget, the entries used
// longest ago go.
void Window::afterFirstFrame() {
  painter_->keepText(nullptr);
  if (kBrowser) {
    soundDue_ = true;
  } else {
    audio_->open();
  }
  painter_->packAhead(rt_->root(), rt_->overlayRoot());
  cache_.trim(kBrowser ? kBrowserKept : PictureCache::kBudget);
  if (kBrowser) plat::web::picturesKept();
}

// The part of the window to draw again when only labels changed; false when that is not so.
bool Window::labelChange(const plat::Runtime& rt, SDL_Rect& area) {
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

// The 1080 x 1920 canvas for screenshots, made when one is taken.
bool Window::makeCanvas(std::string& err) {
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

void Window::takeShots(const plat::Runtime& rt) {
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
    if (outW_ > 0) painter_->showAt(outW_, outH_, software_, pictureDensity());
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

// Hands the memory freed back to the system: a step that draws nothing does it, soon after a
// scene starts and now and then after that.
void Window::trimMemory() {
#if defined(__GLIBC__) && !defined(__EMSCRIPTEN__)
  malloc_trim(0);
#endif
  trimAt_ = frames_ + 120;
}

}  // namespace sdlfront
