// The loop record: the deaths found and the endings reached, over every run, with the number of
// deaths; kept in the store's table "record". A death counts once its game-over card is seen, an
// ending once the route's end card comes up. Its panel, on the start menu, shows each death's
// card (named "deathcard_" and the death's game-over card) and each ending's mark (named
// "endingmark_" and the scene that ends the route), or their locks while still to be found.
#pragma once

#include <string>
#include <vector>

#include "dialogue/story_events.hpp"
#include "reader/panel.hpp"

namespace reader {

class LoopRecord final : public Panel {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* recordsummary = nullptr;
  std::vector<plat::Object*> deathcards;
  std::vector<plat::Object*> endingmarks;

  void onScene() override;
  void onLanguage() override {
    if (isOpen()) show();
  }
  bool wantsFrames() const override { return true; }
  void onFrame(double dt) override;

  void openrecord();

 private:
  void show();

  const dialogue::Death* death_ = nullptr;
  bool counted_ = false, endingNoted_ = false;
};

}  // namespace reader
