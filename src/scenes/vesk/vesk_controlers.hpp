// The controllers of the Vesk route, one class per scene.
#pragma once

#include "dialogue/page_controller.hpp"

namespace vesk {

using dialogue::PageController;
using dialogue::Variant;

// Scenes "Vesk" to "Vesk2": the lock is set only by their own timed sequences, and their ordinary
// transition leaves taps open. A tap during a transition can so run the new page's dispatch while
// the transition's textshow is pending; that textshow would release the lock in the middle of the
// new page's sequence and let its dispatch run again. Such leftover calls are dropped when a
// sequence starts; after an ordinary page change they only bring the new page's text back early.
inline constexpr Variant kEarly{.leftovers = dialogue::Leftovers::DroppedBySequences};
// Scenes "Vesk3" and "Vesk4": every page change holds the lock until 0.5 s after the text is back.
inline constexpr Variant kLocked{
    .texthideLocks = true, .textshowReleases = false, .textshowViaCantouch = true};

class VeskControler final : public PageController<VeskControler> {
 public:
  static const plat::ComponentType kType;
  static constexpr std::string_view kScene = "Vesk";
  static constexpr int kLines[] = {3, 2, 2, 2, 2};
  static constexpr dialogue::ScriptShape kShape{kLines, {}};
  static constexpr const Variant& kVariant = kEarly;
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* ads = nullptr;

  void onStart() override;
  void Changing();
  void boomshow();
  void die1show();
};

class VeskControler1 final : public PageController<VeskControler1> {
 public:
  static const plat::ComponentType kType;
  static constexpr std::string_view kScene = "Vesk1";
  static constexpr int kLines[] = {1, 4, 3, 2, 2};
  static constexpr dialogue::ScriptShape kShape{kLines, {}};
  static constexpr const Variant& kVariant = kEarly;
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* ads = nullptr;

  void onStart() override;
  void Changing();
  void boomshow();
  void die1show();
};

class VeskControler2 final : public PageController<VeskControler2> {
 public:
  static const plat::ComponentType kType;
  static constexpr std::string_view kScene = "Vesk2";
  static constexpr int kLines[] = {1, 3, 4, 3, 3, 8, 2};
  static constexpr dialogue::ScriptShape kShape{kLines, {}};
  static constexpr const Variant& kVariant = kEarly;
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* ads = nullptr;

  void onStart() override;
  void Changing();
  void boomshow();
  void die1show();
  void die2show();
};

class VeskControler3 final : public PageController<VeskControler3> {
 public:
  static const plat::ComponentType kType;
  static constexpr std::string_view kScene = "Vesk3";
  static constexpr int kLines[] = {1, 4, 7, 1, 14, 2, 2, 2, 5, 2, 3, 7};
  static constexpr dialogue::ScriptShape kShape{kLines, {}};
  static constexpr const Variant& kVariant = kLocked;
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* ads = nullptr;
  plat::Object* ads2 = nullptr;

  void onStart() override;
  void Changing();
  void boomshow();
};

class VeskControler4 final : public PageController<VeskControler4> {
 public:
  static const plat::ComponentType kType;
  static constexpr std::string_view kScene = "Vesk4";
  static constexpr int kLines[] = {1, 6, 2, 2, 5, 4, 3, 3, 3, 8, 7};
  static constexpr dialogue::ScriptShape kShape{kLines, {}};
  static constexpr const Variant& kVariant = kLocked;
  const plat::ComponentType& type() const override { return kType; }

  void onStart() override;
  void Changing();
};

// Scene "Vesk5" releases the lock already in ChangeText, 0.1 s before the text is back; a tap in
// that window may run a page's dispatch while the previous page's textshow and cantouch are still
// pending. Those leftover calls are dropped, so they cannot release the lock in the middle of the
// new sequence and let its dispatch run a second time.
inline constexpr Variant kVesk5{.texthideLocks = true,
                                .textshowReleases = false,
                                .textshowViaCantouch = true,
                                .changeTextReleases = true,
                                .leftovers = dialogue::Leftovers::DroppedByDispatch};

class VeskControler5 final : public PageController<VeskControler5> {
 public:
  static const plat::ComponentType kType;
  static constexpr std::string_view kScene = "Vesk5";
  static constexpr int kLines[] = {1, 3, 3, 1, 2, 1, 3, 1, 2,  1, 3,  4, 10, 1, 4,
                                   1, 4, 3, 3, 5, 1, 4, 6, 10, 7, 14, 2, 1,  1};
  static constexpr dialogue::ScriptShape kShape{kLines, {}};
  static constexpr const Variant& kVariant = kVesk5;
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* ads = nullptr;
  plat::Object* ads2 = nullptr;
  plat::Object* ads3 = nullptr;
  plat::Object* cars = nullptr;

  void onStart() override;
  void Changing();
  void run();
  void wait();
  void tovesk6();
  void end1show();
  void end2show();
  void end3show();
  void end4show();
  void end6show();
};

inline constexpr Variant kVesk6{.honoursLock = false};

class VeskControler6 final : public PageController<VeskControler6> {
 public:
  static const plat::ComponentType kType;
  static constexpr std::string_view kScene = "Vesk6";
  static constexpr int kLines[] = {12};
  static constexpr dialogue::ScriptShape kShape{kLines, {}};
  static constexpr const Variant& kVariant = kVesk6;
  const plat::ComponentType& type() const override { return kType; }

  void onStart() override;
  void Changing();
};

}  // namespace vesk
