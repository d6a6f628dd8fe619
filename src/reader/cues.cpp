#include "reader/cues.hpp"

#include <cmath>

#include "platform/runtime.hpp"
#include "reader/cards.hpp"
#include "reader/overlay.hpp"
#include "shell/alpha.hpp"

namespace reader {
namespace {

using C = Cues;
const plat::Field kFields[] = {OM_FIELD(C, nextmark, Object), OM_FIELD(C, nexthint, Label),
                               OM_FIELD(C, plate, Object),    OM_FIELD(C, platetext, Label),
                               OM_FIELD(C, question, Object), OM_FIELD(C, questiontext, Label),
                               OM_FIELD(C, cards, Object)};
}  // namespace

const plat::ComponentType Cues::kType{
    "Cues", {}, kFields, {}, [] { return static_cast<plat::Component*>(new Cues); }};

void Cues::onScene() {
  story_ = storyOf(rt());
  plateFor_ = nullptr;
  question_.clear();
  buttons_.clear();
  choice_.clear();
  deathSeen_ = dying_ = false;
  if (!story_) return;
  story_->choiceChanged.connect(*this, "choice", [this](const dialogue::ChoiceChanged& e) {
    question_ = std::string(e.question);
    buttons_ = e.buttons;
  });
  story_->deathComing.connect(*this, "death", [this](const auto&) { deathSeen_ = true; });
}

void Cues::onFrame(double) {
  if (rt().paused()) return;
  // A death's picture has begun to come: its question goes before it is up.
  if (deathSeen_ && !dying_) {
    dying_ = true;
    shell::vanish(question);
    questionShown_ = false;
    question_.clear();
  }
  hint();
  plates();
  choiceAnswered();
  choice();
  marker();
}

void Cues::hint() {
  const plat::Object* label = story_ ? story_->text : nullptr;
  const plat::Object* box = story_ ? story_->textimage : nullptr;
  const bool want = label && label->label && label->label->text.empty() && box &&
                    shell::shown(box) && story_->acceptsTap();
  toggle(rt(), nexthint, hintShown_, want);
  // The line takes its place at once: the hint does not fade out under it.
  if (!want && nexthint->group) nexthint->group->opacity = 0;
  if (box) {
    nexthint->rect.w = box->rect.w;
    plat::moveTo(*nexthint, box->rect.x, box->rect.y + (box->rect.h - nexthint->rect.h) / 2);
  }
}

// The plate shows who speaks and the box the rest of the line, as dialogue::plateOf divides them.
void Cues::plates() {
  plat::Object* label = story_ ? story_->text : nullptr;
  std::size_t tag = 0;
  if (label && label->label) {
    tag = dialogue::speakerTag(label->label->text);
    if (tag == 0) {
      label->label->shownFrom = 0;
    } else if (label != plateFor_ || label->label->revision != plateRevision_) {
      plateFor_ = label;
      plateRevision_ = label->label->revision;
      const dialogue::Plate p = dialogue::plateOf(label->label->text);
      label->label->shownFrom = p.shownFrom;
      if (platetext->label->text != p.name) setText(platetext, p.name);
    }
  }
  const plat::Object* box = story_ ? story_->textimage : nullptr;
  if (box && tag > 0) plat::moveTo(*plate, box->rect.x + 34, box->rect.y - plate->rect.h + 18);
  // The plate comes and goes with its line, and is hidden with it.
  if (plate->group)
    plate->group->opacity =
        tag > 0 ? label->drawnOpacity() * (1 - shell::hiddenBy(rt().root(), label, plate->rect))
                : 0;
}

// Once one of a choice's buttons is pressed, the choice is over: its buttons and its question
// vanish at once rather than fade under what the answer brings (a death's picture, most of all).
void Cues::choiceAnswered() {
  if (!story_) {
    choice_.clear();
    return;
  }
  if (rt().focusHeld() && !choice_.empty()) {
    bool answered = false;
    for (std::string_view name : choice_)
      if (const plat::Object* o = rt().find(name); o && o->button && o->button->pressed)
        answered = true;
    if (answered) {
      for (std::string_view name : choice_)
        shell::vanish(rt().find(name));
      shell::vanish(question);
      questionShown_ = false;
      question_.clear();
    }
  }
  choice_ = question_.empty() ? std::vector<std::string_view>{} : buttons_;
}

// The question stands where the line stood, in a box like the text box.
void Cues::choice() {
  if (!question_.empty()) {
    if (questiontext->label->text != question_) setText(questiontext, question_);
    if (const plat::Object* box = story_ ? story_->textimage : nullptr)
      plat::moveTo(*question, box->rect.x, box->rect.y);
  }
  toggle(rt(), question, questionShown_, !question_.empty());
}

void Cues::marker() {
  // On a card once a tap lets it go, else in the text box while a tap would be taken.
  const Cards& c = componentOn<Cards>(cards, "cards");
  const bool onCard = c.holding();
  const bool want = onCard ? c.releasable() : story_ && story_->acceptsTap();
  toggle(rt(), nextmark, markShown_, want);
  if (!story_ && !onCard) return;
  const plat::Object* box = onCard              ? c.card()
                            : story_->textimage ? story_->textimage
                                                : story_->text;
  if (!box) return;
  // A small bob, in a few steps a second, so that an idle page still draws rarely.
  static constexpr float kBob[] = {0, 3, 6, 3};
  const auto step = static_cast<std::size_t>(std::fmod(rt().clock() * 6, 4.0));
  const plat::Rect& r = nextmark->rect;
  plat::moveTo(*nextmark, box->rect.x + box->rect.w - r.w - 34,
               box->rect.y + box->rect.h - r.h - 30 + kBob[step]);
}

}  // namespace reader
