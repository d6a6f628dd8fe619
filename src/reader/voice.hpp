// 读给我听: what comes on display is said aloud in Mandarin, one thing after another, each text
// read as readings.json has it: a line as it comes (the speaker's name first, as the plate reads
// it), a choice's question and then its buttons' captions, a game-over or end card, a panel's
// title as it opens, a notice. A tap, fast-forward or something new to say cuts off what is said;
// the clock standing still holds it (the runtime's pause). A panel that cut a line off has the
// line said again once it closes. With the setting off nothing is said and nothing traced; the
// line on display is still mirrored for the system's screen reader.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/story_events.hpp"
#include "platform/component.hpp"
#include "reader/readings.hpp"

namespace reader {

class Panel;

// The voice the readings are written for: espeak-ng's Mandarin given pinyin with tone numbers.
inline constexpr std::string_view kVoiceName = "cmn-latn-pinyin";

class Voice final : public plat::Component {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* cards = nullptr;  // the object of the cards, whose card it reads
  plat::Object* drive = nullptr;  // the object of fast-forward, which silences it

  void onScene() override;
  bool wantsFrames() const override { return true; }
  void onFrame(double dt) override;

  // The reading the voice is given for `text`: its reading, or the text itself where the
  // readings lack it (said once in the log).
  std::string readingOf(const std::string& text);

 private:
  void loadOnce();
  void shown(const dialogue::LineShown& e);
  void choice(const dialogue::ChoiceChanged& e);
  void watchPanels();
  void watchCard();
  void watchNotices();
  // Cuts off what is said, and says `texts` one after another.
  void anew(std::deque<std::string> texts);
  // Says the line on display again, if it still is.
  void again();
  void sayNext();
  float volume() const;

  Readings readings_;
  bool loaded_ = false;
  bool on_ = false;
  std::deque<std::string> queue_;
  // The choice's buttons, whose captions are read once its question has been: by then they are up.
  std::vector<std::string> buttons_;
  bool fresh_ = false;  // queue_ is new this frame: said at once, over what is said
  std::string line_;    // the line on display, as last shown
  const Panel* panel_ = nullptr;
  bool lineCut_ = false;  // the open panel cut the line off
  bool skipped_ = false;  // fast-forward was on in the last frame
  const plat::Object* card_ = nullptr;
  double noticeAt_ = -1;
  std::string notice_;
  int volume_ = -1;
  std::set<std::string, std::less<>> told_;  // texts without a reading, said once
};

}  // namespace reader
