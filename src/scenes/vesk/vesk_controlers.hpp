// The controllers of the Vesk route, one class per scene.
#pragma once

#include "dialogue/page_controller.hpp"

namespace vesk {

using dialogue::PageController;
using dialogue::TextshowLock;
using dialogue::Variant;

// Scenes "Vesk" to "Vesk2": the lock is set only by their own timed sequences, and their ordinary
// transition leaves taps open. A tap during a transition can so run the new page's dispatch while
// the transition's textshow is pending; that textshow would release the lock in the middle of the
// new page's sequence and let its dispatch run again. Such leftover calls are dropped when a
// sequence starts; after an ordinary page change they only bring the new page's text back early.
inline constexpr Variant kEarly{.leftovers = dialogue::Leftovers::DroppedBySequences};
// Scenes "Vesk3" and "Vesk4": every page change holds the lock until 0.5 s after the text is back.
inline constexpr Variant kLocked{.texthideLocks = true, .textshow = TextshowLock::ViaCantouch};

// The first two chapters end their car ride in the same crash: two pictures, the ride's sound
// stopped with the second.
class CrashChapter : public PageController {
 public:
  plat::Object* ads = nullptr;

  void boomshow();
  void die1show();

 protected:
  void crash();
};
inline constexpr std::array kCrashOps{OM_OP(CrashChapter, boomshow), OM_OP(CrashChapter, die1show)};

class VeskControler final : public CrashChapter {
 public:
  static const plat::ComponentType kType;
  std::string_view scene() const override { return "Vesk"; }
  static constexpr int kLines[] = {3, 2, 2, 2, 2};
  static constexpr dialogue::ScriptShape kShape{kLines, {}};
  const Variant& variant() const override { return kEarly; }
  const plat::ComponentType& type() const override { return kType; }

  void onStart() override;
  void Changing() override;
};

class VeskControler1 final : public CrashChapter {
 public:
  static const plat::ComponentType kType;
  std::string_view scene() const override { return "Vesk1"; }
  static constexpr int kLines[] = {1, 4, 3, 2, 2};
  static constexpr dialogue::ScriptShape kShape{kLines, {}};
  const Variant& variant() const override { return kEarly; }
  const plat::ComponentType& type() const override { return kType; }

  void onStart() override;
  void Changing() override;
};

class VeskControler2 final : public PageController {
 public:
  static const plat::ComponentType kType;
  std::string_view scene() const override { return "Vesk2"; }
  static constexpr int kLines[] = {1, 3, 4, 3, 3, 8, 2};
  static constexpr dialogue::ScriptShape kShape{kLines, {}};
  const Variant& variant() const override { return kEarly; }
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* ads = nullptr;

  void onStart() override;
  void Changing() override;
  void boomshow();
  void die1show();
  void die2show();
};

class VeskControler3 final : public PageController {
 public:
  static const plat::ComponentType kType;
  std::string_view scene() const override { return "Vesk3"; }
  static constexpr int kLines[] = {1, 4, 7, 1, 14, 2, 2, 2, 5, 2, 3, 7};
  static constexpr dialogue::ScriptShape kShape{kLines, {}};
  const Variant& variant() const override { return kLocked; }
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* ads = nullptr;
  plat::Object* ads2 = nullptr;

  void onStart() override;
  void Changing() override;
  void boomshow();
};

class VeskControler4 final : public PageController {
 public:
  static const plat::ComponentType kType;
  std::string_view scene() const override { return "Vesk4"; }
  static constexpr int kLines[] = {1, 6, 2, 2, 5, 4, 3, 3, 3, 8, 7};
  static constexpr dialogue::ScriptShape kShape{kLines, {}};
  const Variant& variant() const override { return kLocked; }
  const plat::ComponentType& type() const override { return kType; }

  void onStart() override;
  void Changing() override;
};

// Scene "Vesk5" releases the lock already in ChangeText, 0.1 s before the text is back; a tap in
// that window may run a page's dispatch while the previous page's textshow and cantouch are still
// pending. Those leftover calls are dropped, so they cannot release the lock in the middle of the
// new sequence and let its dispatch run a second time.
inline constexpr Variant kVesk5{.texthideLocks = true,
                                .textshow = TextshowLock::ViaCantouch,
                                .changeTextReleases = true,
                                .leftovers = dialogue::Leftovers::DroppedByDispatch};

class VeskControler5 final : public PageController {
 public:
  static const plat::ComponentType kType;
  std::string_view scene() const override { return "Vesk5"; }
  bool endsRoute() const override { return true; }
  static constexpr int kLines[] = {1, 3, 3, 1, 2, 1, 3, 1, 2,  1, 3,  4, 10, 1, 4,
                                   1, 4, 3, 3, 5, 1, 4, 6, 10, 7, 14, 2, 1,  1};
  static constexpr dialogue::ScriptShape kShape{kLines, {}};
  const Variant& variant() const override { return kVesk5; }
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* ads = nullptr;
  plat::Object* ads2 = nullptr;
  plat::Object* ads3 = nullptr;
  plat::Object* cars = nullptr;

  void onStart() override;
  void Changing() override;
  void run();
  void wait();
  void tovesk6();
  void end1show();
  void end2show();
  void end3show();
  void end4show();
  void end6show();

 private:
  std::vector<std::string_view> choiceButtons() const override;
};

inline constexpr Variant kVesk6{.honoursLock = false};

class VeskControler6 final : public PageController {
 public:
  static const plat::ComponentType kType;
  std::string_view scene() const override { return "Vesk6"; }
  bool endsRoute() const override { return true; }
  static constexpr int kLines[] = {12};
  static constexpr dialogue::ScriptShape kShape{kLines, {}};
  const Variant& variant() const override { return kVesk6; }
  const plat::ComponentType& type() const override { return kType; }

  void onStart() override;
  void Changing() override;
};

}  // namespace vesk
