// What the overlay draws on the story's own text box: the continue marker (exactly while a tap
// would be taken; on a card once a tap lets it go), the empty box's hint, the speaker's plate on
// the box's rim, and a choice's question kept on screen in a box like it. Once one of a choice's
// buttons is pressed, or a death begins to come, the choice and its question vanish at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dialogue/page_controller.hpp"
#include "platform/component.hpp"

namespace reader {

class Cards;

class Cues final : public plat::Component {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* nextmark = nullptr;
  plat::Object* nexthint = nullptr;
  plat::Object* plate = nullptr;
  plat::Object* platetext = nullptr;
  plat::Object* question = nullptr;
  plat::Object* questiontext = nullptr;
  plat::Object* cards = nullptr;  // the object of the cards, whose marker this draws

  void onScene() override;
  bool wantsFrames() const override { return true; }
  void onFrame(double dt) override;

 private:
  void hint();
  void plates();
  void choiceAnswered();
  void choice();
  void marker();

  dialogue::PageController* story_ = nullptr;
  bool markShown_ = false, hintShown_ = false, questionShown_ = false;
  const plat::Object* plateFor_ = nullptr;  // the label whose tag the plate shows
  unsigned plateRevision_ = 0;
  // The choice open, as the story said; its buttons as of the last frame.
  std::string question_;
  std::vector<std::string_view> buttons_, choice_;
  bool deathSeen_ = false, dying_ = false;
};

}  // namespace reader
