// The seven item rounds of the robbery: one design, seven tables.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "dialogue/script.hpp"
#include "platform/component.hpp"
#include "scenes/marro/marro_controlers.hpp"

namespace rounds {

// Seconds after the press. A negative time: the round has no such step.
struct Timings {
  // A win: the picture after the attack, the one both outcomes show, the caption and how long it
  // stays, the page handed back, the text shown again.
  double live1 = -1, dead3Win = -1, livetext = -1, captionHide = -1, livechange = -1,
         livetextshow = -1;
  // A loss: the death's picture, the one both outcomes show, the death's text and how long it
  // stays, the game-over caption, the menu.
  double dead2 = -1, dead3Loss = -1, deathText = -1, deathHide = -1, deadtext = -1, backstart = -1;
};

// One of a round's operations for its item buttons: the saving item has no death text; a wrong
// item names the delayed operation that shows what went wrong.
struct Item {
  std::string_view op;
  std::string_view deathText;
};

struct RoundTable {
  std::string_view name =
      {};  // the class name; its captions are "<name>.<operation>" in the script
  std::span<const marro::ItemButton> buttons = {};  // in the order they are shown and hidden
  std::span<const Item> items = {};
  std::string_view winPicture = {}, losePicture = {};  // shown at the press
  std::string_view live1Shows = {}, dead2Shows = {}, dead3Shows = {};
  std::string_view gameover = {};  // the card the game-over caption comes with
  bool ownsLock = false;  // round one releases the lock when the scene starts, sets it at the press
  Timings t = {};

  // The operation of the saving item.
  constexpr std::string_view winner() const {
    for (const Item& i : items)
      if (i.deathText.empty()) return i.op;
    return {};
  }
};

// What every round does, by its table.
class Round : public plat::Component {
 public:
  plat::Object* text = nullptr;
  plat::Object* textimage = nullptr;

  virtual const RoundTable& table() const = 0;

  void onCreate() override;
  void onStart() override;

  // An item button: the saving item wins, any other loses.
  void choose(std::size_t item);
  // The delayed death text of a wrong item.
  void deathText(std::size_t item);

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

 private:
  void win();
  void lose(const Item& item);
  void showText(const std::string& s, double hideAfter);
  const std::string& caption(std::string_view key) const;
  std::unique_ptr<dialogue::Script> script_;
};

// The delayed steps every round has, and the two only the first three rounds have.
inline constexpr std::array kRoundSteps{OM_OP(Round, texthide),   OM_OP(Round, livetext),
                                        OM_OP(Round, livechange), OM_OP(Round, livetextshow),
                                        OM_OP(Round, dead2),      OM_OP(Round, deadtext),
                                        OM_OP(Round, backstart)};
inline constexpr std::array kPictureSteps{OM_OP(Round, live1), OM_OP(Round, dead3)};

// A round's operations from its items: each item's own, then the death texts of the wrong ones.
template <const auto& Items, std::size_t... I>
constexpr auto itemOps(std::index_sequence<I...>) {
  constexpr std::size_t wrong = ((Items[I].deathText.empty() ? 0u : 1u) + ...);
  std::array<plat::Operation, sizeof...(I) + wrong> out{};
  std::size_t k = 0;
  ((out[k++] =
        plat::Operation{Items[I].op, [](plat::Component& c,
                                        const std::string&) { static_cast<Round&>(c).choose(I); }}),
   ...);
  ((Items[I].deathText.empty()
        ? void()
        : void(out[k++] = plat::Operation{Items[I].deathText,
                                          [](plat::Component& c, const std::string&) {
                                            static_cast<Round&>(c).deathText(I);
                                          }})),
   ...);
  return out;
}
template <const auto& Items>
constexpr auto itemOps() {
  return itemOps<Items>(std::make_index_sequence<std::size(Items)>{});
}

// Load-time check: the round sits on its panel and every button the scene binds to it is one of
// its table's buttons, bound to the table's operation.
void checkRound(const plat::Component& c, const plat::CheckContext& ctx);

#define OM_ROUND_CLASS(Name)                                           \
  class Name final : public Round {                                    \
   public:                                                             \
    static const RoundTable kTable;                                    \
    static const plat::ComponentType kType;                            \
    const plat::ComponentType& type() const override { return kType; } \
    const RoundTable& table() const override { return kTable; }        \
  }

OM_ROUND_CLASS(roundone);
OM_ROUND_CLASS(roundtwo);
OM_ROUND_CLASS(roundthree);
OM_ROUND_CLASS(roundfour);
OM_ROUND_CLASS(roundfive);
OM_ROUND_CLASS(roundsix);
OM_ROUND_CLASS(roundseven);

#undef OM_ROUND_CLASS

// The seven tables by page: round one plays on page 2, round seven on page 8.
std::span<const RoundTable* const> all();

}  // namespace rounds
