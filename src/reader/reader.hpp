// Around the story: what a reader has beyond the scenes themselves, drawn in the overlay above
// every scene. It reads the scene's story controller through the page mechanism's own tap check
// and never changes what the controller does.
#pragma once

#include <memory>
#include <string_view>

#include "dialogue/page_controller.hpp"
#include "platform/component.hpp"

namespace reader {

// A speaker tag at the start of a line: the name before the full-width colon, up to eight
// characters (a parenthesised aside such as "（内心）" not counted). Returns the byte length of
// the tag with its colon, or 0 for narration and for a chapter's end marker ("…：完").
std::size_t speakerTag(std::string_view line);

class Reader final : public plat::Component {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }

  // The continue marker: shown exactly while a tap would be taken.
  plat::Object* nextmark = nullptr;
  // "轻触继续" in a box still waiting for its first line.
  plat::Object* nexthint = nullptr;
  // The speaker's name plate above the text box, and its label.
  plat::Object* plate = nullptr;
  plat::Object* platetext = nullptr;
  // A choice's question, kept on screen while its buttons are up, in a box like the text box.
  plat::Object* question = nullptr;
  plat::Object* questiontext = nullptr;
  // The end of a chapter: its title (and, at a route's end, its credits).
  plat::Object* endcard = nullptr;
  plat::Object* endtitle = nullptr;
  plat::Object* endcredits = nullptr;

  bool wantsFrames() const override { return true; }
  void onCreate() override;
  void onScene() override;
  void onFrame(double dt) override;

  // The scene's story controller, or null (the menu).
  const dialogue::PageController* story() const { return story_; }

 private:
  void marker();
  void hint();
  void plates();
  void choice();
  void ending();
  void gameOver();
  void toggle(plat::Object* o, bool& state, bool want);
  const std::string* text(const std::string& key) const;

  const dialogue::PageController* story_ = nullptr;
  bool markShown_ = false, hintShown_ = false, questionShown_ = false, endShown_ = false;
  std::unique_ptr<dialogue::Script> texts_;
  const plat::Object* plateFor_ = nullptr;  // the label whose tag the plate shows
  unsigned plateRevision_ = 0;
};

}  // namespace reader
