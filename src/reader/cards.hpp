// The cards that end a chapter, a route or a life. A chapter's end brings up its title (with the
// credits at a route's end). A card stays until the player lets it go: a tap no sooner than
// kCardRead after it is fully shown; until then the scene's next load waits and taps reach only
// the overlay. The tap that lets it go reaches the scene (the one that ends a chapter on its end
// marker), and the load it asks for, or asked for before, goes ahead. As a death begins to come,
// the save button goes before its picture is up, so nothing of it shows through.
#pragma once

#include "dialogue/story_events.hpp"
#include "platform/component.hpp"

namespace reader {

inline constexpr double kCardRead = 1.5;

class Cards final : public plat::Component {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* endcard = nullptr;
  plat::Object* endtitle = nullptr;
  plat::Object* endcredits = nullptr;

  void onScene() override;
  bool wantsFrames() const override { return true; }
  void onFrame(double dt) override;

  // The card up, and whether it holds the scene still (not yet let go).
  const plat::Object* card() const { return card_; }
  bool holding() const { return card_ && !released_; }
  // A tap now would let the card go.
  bool releasable() const;

 private:
  void ending();
  void hold();

  bool endReached_ = false, endShown_ = false;
  const dialogue::Death* death_ = nullptr;
  bool dying_ = false;
  const plat::Object* card_ = nullptr;
  double fullAt_ = -1;  // when the card was fully shown
  bool released_ = false;
};

}  // namespace reader
