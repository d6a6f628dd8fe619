// The seven item rounds of the robbery: one design, seven tables.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "dialogue/script.hpp"
#include "platform/component.hpp"

namespace rounds {

// Seconds after the press. A negative time: the round has no such step.
struct Timings {
  double live1, dead3Win, livetext, captionHide, livechange, livetextshow;
  double dead2, dead3Loss, deathText, deathHide, deadtext, backstart;
};

struct RoundTable {
  std::string_view name;  // the class name; its captions are "<name>.<operation>" in the script
  std::span<const std::string_view> buttons;  // in the order they are hidden
  std::string_view winPicture, losePicture;   // shown at the press
  std::string_view live1Shows, dead2Shows, dead3Shows;
  bool ownsLock;  // round one releases the lock when the scene starts and sets it at the press
  Timings t;
};

// What every round does; `Self` names the table of its class.
template <class Self>
class Round : public plat::Component {
 public:
  plat::Object* text = nullptr;
  plat::Object* textimage = nullptr;

  void onCreate() override;
  void onStart() override;

  void ButtonHide();
  void texthide();
  void live1();
  void dead2();
  void dead3();
  void livetext();
  void livechange();
  void livetextshow();
  void deadtext();
  void backstart();

 protected:
  void win();
  void lose(std::string_view textOp);
  void deathText(std::string_view textOp);

 private:
  static const RoundTable& table() { return Self::kTable; }
  void showText(const std::string& s, double hideAfter);
  const std::string& caption(std::string_view key) const;
  std::unique_ptr<dialogue::Script> script_;
};

class roundone final : public Round<roundone> {
 public:
  static const RoundTable kTable;
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }
  void shield() { win(); }
  void umbrella() { lose("umbrelladeadtext"); }
  void mirror() { lose("mirrortext"); }
  void mask() { lose("masktext"); }
  void glasses() { lose("glassestext"); }
  void umbrelladeadtext() { deathText("umbrelladeadtext"); }
  void mirrortext() { deathText("mirrortext"); }
  void masktext() { deathText("masktext"); }
  void glassestext() { deathText("glassestext"); }
};

class roundtwo final : public Round<roundtwo> {
 public:
  static const RoundTable kTable;
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }
  void umbrella() { win(); }
  void medicine() { lose("medicinetext"); }
  void mirror() { lose("mirrortext"); }
  void mask() { lose("masktext"); }
  void glasses() { lose("glassestext"); }
  void medicinetext() { deathText("medicinetext"); }
  void mirrortext() { deathText("mirrortext"); }
  void masktext() { deathText("masktext"); }
  void glassestext() { deathText("glassestext"); }
};

class roundthree final : public Round<roundthree> {
 public:
  static const RoundTable kTable;
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }
  void medicine() { win(); }
  void mirror() { lose("mirrortext"); }
  void mirrortext() { deathText("mirrortext"); }
};

class roundfour final : public Round<roundfour> {
 public:
  static const RoundTable kTable;
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }
  void mirror() { win(); }
  void mask() { lose("mirrortext"); }
  void mirrortext() { deathText("mirrortext"); }
};

class roundfive final : public Round<roundfive> {
 public:
  static const RoundTable kTable;
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }
  void mask() { win(); }
  void glasses() { lose("mirrortext"); }
  void mirrortext() { deathText("mirrortext"); }
};

class roundsix final : public Round<roundsix> {
 public:
  static const RoundTable kTable;
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }
  void reason() { win(); }
  void glasses() { lose("mirrortext"); }
  void mirrortext() { deathText("mirrortext"); }
};

class roundseven final : public Round<roundseven> {
 public:
  static const RoundTable kTable;
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }
  void glasses() { win(); }
  void nothing() { lose("mirrortext"); }
  void mirrortext() { deathText("mirrortext"); }
};

}  // namespace rounds
