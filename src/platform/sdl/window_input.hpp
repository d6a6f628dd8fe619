// What the window's events press: clicks and fingers where they land on the canvas, the keys
// and the wheel on the overlay's buttons the action map names.
#pragma once

#include <SDL.h>

#include <deque>
#include <functional>

#include "platform/runtime.hpp"
#include "platform/sdl/frontend.hpp"

namespace sdlfront {

class WindowInput {
 public:
  // Canvas coordinates of a point of the window, in the window's own coordinates (points);
  // false in the bars around the canvas.
  using ToCanvas = std::function<bool(float x, float y, float& cx, float& cy)>;
  // The window's size in points, which a finger's place is a fraction of.
  using WindowSize = std::function<void(int& w, int& h)>;

  WindowInput(Actions actions, ToCanvas toCanvas, WindowSize windowSize);

  // Takes a click, a finger, the wheel or a key the game answers (`now` in seconds, for how long
  // a finger is held); false for any other event.
  bool handle(const SDL_Event& e, plat::Runtime& rt, double now);
  // A finger held back longer than a swipe takes becomes the tap it was.
  void expire(double now);
  // The next press, one a frame; false when there is none.
  bool take(plat::PointerInput& in);
  // Nothing waits to be pressed: no press queued, no finger held back.
  bool quiet() const { return presses_.empty() && !finger_.down; }
  // Drops the presses queued (a replay feeds its own).
  void clear() { presses_.clear(); }

 private:
  void press(float wx, float wy);
  void pressOverlay(plat::Runtime& rt, const std::string& name);
  // PageUp and the wheel turned up.
  void pageUp(plat::Runtime& rt);
  bool fingerToCanvas(const SDL_TouchFingerEvent& f, float& cx, float& cy) const;
  void fingerDown(const SDL_TouchFingerEvent& f, double now);
  void fingerMoved(const SDL_TouchFingerEvent& f, plat::Runtime& rt);
  void releaseFinger();

  Actions actions_;
  ToCanvas toCanvas_;
  WindowSize windowSize_;
  std::deque<plat::PointerInput> presses_;
  plat::PointerInput finger_;  // a finger held back, not yet a tap
  SDL_FingerID fingerId_ = -1;
  double fingerSince_ = 0;
};

}  // namespace sdlfront
