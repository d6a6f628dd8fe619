#include "platform/sdl/window_input.hpp"

#include <utility>

#include "platform/sdl/canvas.hpp"

namespace sdlfront {
namespace {

constexpr float kSwipe = 90;         // canvas pixels down that make a swipe
constexpr double kHoldAtMost = 0.3;  // then it is a tap, held or not

}  // namespace

WindowInput::WindowInput(Actions actions, ToCanvas toCanvas, WindowSize windowSize)
    : actions_(std::move(actions)),
      toCanvas_(std::move(toCanvas)),
      windowSize_(std::move(windowSize)) {}

// A press at window coordinates (points); dropped in the bars.
void WindowInput::press(float wx, float wy) {
  float cx = 0, cy = 0;
  if (toCanvas_(wx, wy, cx, cy)) presses_.push_back({true, cx, cy});
}

// A press on one of the overlay's buttons, as a key asks for it; none while the button cannot be
// pressed by hand (its bar hidden under a cover), where the press would fall through to the
// scene.
void WindowInput::pressOverlay(plat::Runtime& rt, const std::string& name) {
  if (name.empty()) return;
  const plat::Object* o = rt.findOverlay(name);
  if (!o || !o->button) return;
  for (const plat::Object* up = o; up; up = up->parent)
    if (!up->active || (up->group && (!up->group->pointer || up->group->opacity < 0.5f))) return;
  presses_.push_back({true, o->rect.x + o->rect.w / 2, o->rect.y + o->rect.h / 2});
}

void WindowInput::pageUp(plat::Runtime& rt) {
  const bool there = !actions_.pageUp.empty() && rt.findOverlay(actions_.pageUp);
  pressOverlay(rt, there ? actions_.pageUp : actions_.pageUpElse);
}

bool WindowInput::fingerToCanvas(const SDL_TouchFingerEvent& f, float& cx, float& cy) const {
  int ww = 1, wh = 1;
  windowSize_(ww, wh);
  return toCanvas_(f.x * float(ww), f.y * float(wh), cx, cy);
}

// A finger that went down in the swipe area is held back for a moment: moving down it presses
// the swipe's button; lifted, it is the tap it was.
void WindowInput::fingerDown(const SDL_TouchFingerEvent& f, double now) {
  float cx = 0, cy = 0;
  if (!fingerToCanvas(f, cx, cy)) return;
  if (!actions_.swipeArea.contains(cx, cy)) {
    presses_.push_back({true, cx, cy});
    return;
  }
  finger_ = {true, cx, cy};
  fingerId_ = f.fingerId;
  fingerSince_ = now;
}

void WindowInput::fingerMoved(const SDL_TouchFingerEvent& f, plat::Runtime& rt) {
  if (!finger_.down || f.fingerId != fingerId_) return;
  float cx = 0, cy = 0;
  if (fingerToCanvas(f, cx, cy) && cy - finger_.y > kSwipe) {
    finger_.down = false;
    pressOverlay(rt, actions_.swipeDown);
  }
}

void WindowInput::releaseFinger() {
  if (!finger_.down) return;
  presses_.push_back(finger_);
  finger_.down = false;
}

void WindowInput::expire(double now) {
  if (finger_.down && now - fingerSince_ > kHoldAtMost) releaseFinger();
}

bool WindowInput::take(plat::PointerInput& in) {
  if (presses_.empty()) return false;
  in = presses_.front();
  presses_.pop_front();
  return true;
}

bool WindowInput::handle(const SDL_Event& e, plat::Runtime& rt, double now) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        press(float(e.button.x), float(e.button.y));
      return true;
    case SDL_FINGERDOWN:
      fingerDown(e.tfinger, now);
      return true;
    case SDL_FINGERMOTION:
      fingerMoved(e.tfinger, rt);
      return true;
    case SDL_FINGERUP:
      if (e.tfinger.fingerId == fingerId_) releaseFinger();
      return true;
    case SDL_MOUSEWHEEL:
      if (e.wheel.y > 0) pageUp(rt);
      if (e.wheel.y < 0) pressOverlay(rt, actions_.pageDown);
      return true;
    case SDL_KEYDOWN:
      if (e.key.repeat) return true;
      switch (e.key.keysym.sym) {
        case SDLK_SPACE:
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          presses_.push_back({true, kCanvasW / 2.0f, kCanvasH / 2.0f, true});
          return true;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
          pressOverlay(rt, rt.paused() ? actions_.escapePaused : actions_.escape);
          return true;
        case SDLK_TAB:
          pressOverlay(rt, actions_.tab);
          return true;
        case SDLK_a:
          pressOverlay(rt, actions_.keyA);
          return true;
        case SDLK_PAGEUP:
          pageUp(rt);
          return true;
        case SDLK_PAGEDOWN:
          pressOverlay(rt, actions_.pageDown);
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

}  // namespace sdlfront
