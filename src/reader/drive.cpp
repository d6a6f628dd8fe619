#include "reader/drive.hpp"

#include <array>

#include "platform/runtime.hpp"
#include "platform/utf8.hpp"
#include "reader/overlay.hpp"
#include "reader/read_marks.hpp"
#include "reader/settings.hpp"

namespace reader {
namespace {

using D = Drive;
constexpr std::array kOps{OM_OP(D, skip), OM_OP(D, autoplay)};
const plat::Field kFields[] = {OM_FIELD(D, skipmark, Object), OM_FIELD(D, automark, Object),
                               OM_FIELD(D, readmarks, Object)};

constexpr double kFast = 6;            // fast-forward: frames run for each one shown
constexpr double kAutoBase = 1.2;      // auto-advance: seconds a line stays at the least…
constexpr double kAutoPerChar = 0.08;  // …and per character of it
constexpr double kAutoFactor[] = {1.5, 1.0, 0.6};

}  // namespace

const plat::ComponentType Drive::kType{
    "Drive", kOps, kFields, {}, [] { return static_cast<plat::Component*>(new Drive); }};

void Drive::onScene() {
  story_ = storyOf(rt());
  setSkip(false);
  setAuto(false);
  question_.clear();
  ended_ = dying_ = false;
  if (!story_) return;
  story_->lineShown.connect(*this, "line shown", [this](const auto&) { waited_ = 0; });
  story_->choiceChanged.connect(*this, "choice", [this](const dialogue::ChoiceChanged& e) {
    question_ = std::string(e.question);
  });
  story_->endChanged.connect(*this, "end",
                             [this](const dialogue::EndChanged& e) { ended_ = e.reached; });
  story_->deathComing.connect(*this, "death", [this](const auto&) { dying_ = true; });
}

void Drive::onFrame(double dt) {
  if (rt().paused()) {  // a panel: the game stands still, and the player reads for themself
    setSkip(false);
    setAuto(false);
    return;
  }
  const bool held = rt().hurryHeld();
  if (held != hurried_) {
    hurried_ = held;
    setSkip(held);
  }
  if (!story_ || (!skip_ && !auto_)) return;
  if (ended_ || dying_) {  // a death or a card: the player's to see and to let go
    setSkip(false);
    setAuto(false);
    return;
  }
  if (!question_.empty()) {  // a choice, an item round: the player's own
    // Fast-forward runs on until its buttons are up: there is nothing to read on the way.
    if (skip_ && story_->choiceOnItsWay()) return;
    setSkip(false);
    setAuto(false);
    return;
  }
  if (!story_->acceptsReadOn()) return;
  const plat::Object* label = story_->text;
  const bool empty = label && label->label && label->label->text.empty();
  if (skip_) {
    // Only what was read before, unless the settings say otherwise; a box still waiting for
    // its first line goes on when that line was read.
    const ReadMarks& marks = componentOn<ReadMarks>(readmarks, "readmarks");
    bool read = marks.lineWasRead();
    if (empty) {
      const int next = story_->nowtext;
      read = next >= 0 && next < static_cast<int>(story_->GetList(story_->nowimage).size()) &&
             marks.isRead(story_->nowimage, next);
    }
    if (!read && setting(store(), "unread") != 1) {
      setSkip(false);
      return;
    }
    story_->readOn();
    return;
  }
  if (rt().speaking()) {  // read aloud first, then the reading pause
    waited_ = 0;
    return;
  }
  waited_ += dt;
  const std::string_view shown = label && label->label ? label->label->shown() : std::string_view();
  const auto speed = static_cast<std::size_t>(setting(store(), "autospeed"));
  const double wait =
      (kAutoBase + kAutoPerChar * double(plat::utf8::count(shown))) * kAutoFactor[speed];
  if (waited_ + 1e-9 >= wait) {
    waited_ = 0;
    story_->readOn();
  }
}

void Drive::setSkip(bool on) {
  skip_ = on && story_ != nullptr;
  rt().setSpeed(skip_ ? static_cast<int>(kFast) : 1);
  if (skipmark) skipmark->active = skip_;
  if (skip_) setAuto(false);
}

void Drive::setAuto(bool on) {
  auto_ = on && story_ != nullptr;
  if (automark) automark->active = auto_;
  if (auto_ && skip_) setSkip(false);
  waited_ = 0;
}

void Drive::skip() {
  setSkip(!skip_);
}
void Drive::autoplay() {
  setAuto(!auto_);
}

}  // namespace reader
