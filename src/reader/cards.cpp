#include "reader/cards.hpp"

#include <limits>
#include <string>

#include "platform/runtime.hpp"
#include "platform/store.hpp"
#include "reader/overlay.hpp"
#include "shell/alpha.hpp"

namespace reader {
namespace {

using C = Cards;
const plat::Field kFields[] = {OM_FIELD(C, endcard, Object), OM_FIELD(C, endtitle, Label),
                               OM_FIELD(C, endcredits, Label)};
constexpr float kFull = 0.99f;  // a fade panel snaps to 1 from here

// A route's end card says what is true of this player's loops: once the loop record holds
// another ending, "end.<scene>.credits.<that scene>", where the texts have one, says it in place
// of "end.<scene>.credits" (Vesk6's card no longer promises an ending already reached).
const std::string* credits(const plat::Runtime& rt, const plat::Store& store,
                           const std::string& scene) {
  constexpr std::string_view kEnding = "ending.";
  for (const auto& [key, value] : store.table("record")) {
    if (!key.starts_with(kEnding) || key.substr(kEnding.size()) == scene) continue;
    if (const std::string* t = rt.text("end." + scene + ".credits." + key.substr(kEnding.size())))
      return t;
  }
  return rt.text("end." + scene + ".credits");
}

}  // namespace

const plat::ComponentType Cards::kType{
    "Cards", {}, kFields, {}, [] { return static_cast<plat::Component*>(new Cards); }};

void Cards::onScene() {
  endReached_ = false;
  death_ = nullptr;
  dying_ = false;
  card_ = nullptr;
  fullAt_ = -1;
  released_ = false;
  // The card of the scene left is gone before anything of the new one shows.
  toggle(rt(), endcard, endShown_, false);
  if (endcard->group) endcard->group->opacity = 0;
  if (dialogue::PageController* story = storyOf(rt())) {
    story->endChanged.connect(*this, "end",
                              [this](const dialogue::EndChanged& e) { endReached_ = e.reached; });
    story->deathComing.connect(*this, "death",
                               [this](const dialogue::DeathComing& e) { death_ = e.death; });
  }
}

void Cards::onFrame(double) {
  if (rt().paused()) return;
  if (death_ && !dying_) {
    dying_ = true;
    if (const auto* saving = dynamic_cast<const dialogue::SavingController*>(storyOf(rt())))
      shell::vanish(saving->savebutton);
  }
  // A game-over card says how to try again when there is a save to try from.
  if (death_)
    for (plat::Object* hint : rt().named("gameoverhint"))
      hint->active = store().has("Scenes");
  ending();
  hold();
}

void Cards::ending() {
  if (endReached_ && !endShown_) {
    const std::string scene = rt().sceneName();
    const std::string* title = rt().text("end." + scene + ".title");
    if (!title) title = rt().text("chapter." + scene);
    const std::string* said = credits(rt(), store(), scene);
    setText(endtitle, title ? *title : scene);
    setText(endcredits, said ? *said : std::string());
  }
  toggle(rt(), endcard, endShown_, endReached_);
}

bool Cards::releasable() const {
  return holding() && fullAt_ >= 0 && rt().clock() + 1e-9 >= fullAt_ + kCardRead;
}

void Cards::hold() {
  const plat::Object* card = endShown_ ? endcard : nullptr;
  if (death_)
    for (const plat::Object* o : rt().named(death_->card))
      if (o->drawnOpacity() > 0) card = o;
  if (!card) {
    if (card_ && !released_) {
      rt().holdLoads(false);
      rt().holdSceneInput(-1);
    }
    card_ = nullptr;
    return;
  }
  if (card != card_) {
    card_ = card;
    fullAt_ = -1;
    released_ = false;
  }
  if (released_) return;
  if (fullAt_ < 0 && card->drawnOpacity() >= kFull) fullAt_ = rt().clock();
  const double releaseAt =
      fullAt_ < 0 ? std::numeric_limits<double>::infinity() : fullAt_ + kCardRead;
  if (rt().pressSeen() && rt().clock() + 1e-9 >= releaseAt) {
    released_ = true;
    rt().holdLoads(false);
    rt().holdSceneInput(-1);
    return;
  }
  rt().holdLoads(true);
  rt().holdSceneInput(releaseAt);
}

}  // namespace reader
