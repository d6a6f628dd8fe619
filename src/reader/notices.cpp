/*
 * Shows the newest notice for four seconds on the runtime's clock, starting afresh when another
 * arrives.
 */
#include "reader/notices.hpp"

#include "platform/runtime.hpp"

namespace reader {
namespace {

using N = Notices;
const plat::Field kFields[] = {OM_FIELD(N, notice, Object), OM_FIELD(N, noticetext, Label)};

}  // namespace

const plat::ComponentType Notices::kType{
    "Notices", {}, kFields, {}, [] { return static_cast<plat::Component*>(new Notices); }};

void Notices::onFrame(double) {
  constexpr double kShownFor = 4.0;
  const auto& all = rt().notices();
  // Time and text are both compared, so the same words sent later show again.
  if (!all.empty() && (all.back().at != lastAt_ || all.back().text != last_)) {
    lastAt_ = all.back().at;
    last_ = all.back().text;
    setText(noticetext, all.back().text);
    show(notice);
    notice->group->pointer = false;  // read, not pressed: the buttons beneath stay in reach
    until_ = rt().clock() + kShownFor;
  } else if (until_ >= 0 && rt().clock() >= until_) {
    hide(notice);
    // Back to -1, nothing is due, and the hiding is not repeated each frame.
    until_ = -1;
  }
}

}  // namespace reader
