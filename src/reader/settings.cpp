/*
 * Reads the player's settings out of the store and changes them from a panel whose row buttons are
 * generated from kSettings. A row's button runs step, which calls change: it writes the new value
 * to the store, and apply and showValues then read it back from there, so the panel itself keeps
 * only its page number. Reading goes through setting(), which replaces what it cannot use with the
 * row's fallback. Rows are known by position, so kSettings and the settingvalues labels must keep
 * the same order.
 */
#include "reader/settings.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "dialogue/script.hpp"
#include "platform/runtime.hpp"
#include "reader/overlay.hpp"

namespace reader {

int setting(const plat::Store& store, std::string_view key) {
  const Setting* row = nullptr;
  for (const Setting& s : kSettings)
    if (s.key == key) row = &s;
  if (!row) return 0;
  const auto& t = store.table("settings");
  auto it = t.find(key);
  // At most four digits get through, so v stays at 9999 or less and cannot overflow. A sign is not
  // a digit: "-5" gives the fallback, as "101" does for music, whose max is 100.
  if (it == t.end() || it->second.empty() || it->second.size() > 4) return row->fallback;
  int v = 0;
  for (char c : it->second) {
    if (c < '0' || c > '9') return row->fallback;
    v = v * 10 + (c - '0');
  }
  return v < row->min || v > row->max ? row->fallback : v;
}

namespace {

static_assert(std::size(dialogue::kLanguages) == 2, "the language row goes round the languages");

using S = Settings;

// The rows' buttons as operations of the panel, named by the table.
template <std::size_t Row, int By>
void step(plat::Component& c, const std::string&) {
  static_cast<Settings&>(c).change(Row, By);
}

// Ten rows, three of them with two buttons, make 13 operations; rowOps takes this number as its
// array size and fills every slot.
constexpr std::size_t kRowOps = [] {
  std::size_t n = 0;
  for (const Setting& s : kSettings)
    n += s.down.empty() ? 1u : 2u;
  return n;
}();

template <std::size_t... Rows>
constexpr std::array<plat::Operation, kRowOps> rowOps(std::index_sequence<Rows...>) {
  std::array<plat::Operation, kRowOps> out{};
  std::size_t i = 0;
  ((out[i++] = plat::Operation{kSettings[Rows].up, &step<Rows, 1>},
    kSettings[Rows].down.empty()
        ? void()
        : void(out[i++] = plat::Operation{kSettings[Rows].down, &step<Rows, -1>})),
   ...);
  return out;
}

constexpr std::array kPanelOps{OM_OP(S, opensettings), OM_OP(S, nextpage),   OM_OP(S, close),
                               OM_OP(S, totitle),      OM_OP(S, totitleyes), OM_OP(S, totitleno)};
constexpr auto kOps =
    plat::join(kPanelOps, rowOps(std::make_index_sequence<std::size(kSettings)>{}));
const plat::Field kFields[] = {OM_LIST(S, settingvalues), OM_LIST(S, pages),
                               OM_FIELD(S, pagebutton, Label), OM_FIELD(S, titlebutton, Object),
                               OM_FIELD(S, titleconfirm, Object)};

}  // namespace

const plat::ComponentType Settings::kType{
    "Settings", kOps, kFields, {}, [] { return static_cast<plat::Component*>(new Settings); }};

void Settings::onStart() {
  apply();
}

void Settings::onScene() {
  Panel::onScene();
  titlebutton->active = storyOf(rt()) != nullptr;  // on the menu there is no title to go back to
}

void Settings::opensettings() {
  flip();
  if (isOpen()) {
    showPage(0);
    showValues();
  }
}

void Settings::nextpage() {
  // With no pages the remainder would be a division by zero.
  if (!pages.empty()) showPage((page_ + 1) % pages.size());
}

// One page of rows on show; its button says where it leads.
void Settings::showPage(std::size_t page) {
  page_ = page;
  for (std::size_t i = 0; i < pages.size(); ++i)
    pages[i]->active = i == page;
  if (pagebutton && pages.size() > 1)
    setText(pagebutton,
            textOf(rt(), page + 1 < pages.size() ? "settings.pagenext" : "settings.pageback"));
}

void Settings::closing() {
  titleconfirm->active = false;
}

// With one button the value wraps: size at 2 gives 0 + (2 - 0 + 1) % 3 = 0. With two it stops at
// the ends: music at 100 stays at 100. The store is written first because apply and showValues
// read from it.
void Settings::change(std::size_t row, int by) {
  const Setting& s = kSettings[row];
  int v = setting(store(), s.key);
  if (s.down.empty())
    v = s.min + (v - s.min + s.step) % (s.max - s.min + 1);  // one button: round
  else
    v = std::clamp(v + by * s.step, s.min, s.max);
  store().put("settings", s.key, std::to_string(v));
  // The text size changes what every scene shows: said in the trace.
  if (s.key == "size") rt().traceValue("textsize", v);
  apply();
  showValues();
}

// Mute sends zero volumes but leaves the stored levels alone, so switching it off brings them
// back. The language index needs no check, as setting() keeps it at 0 or 1.
void Settings::apply() {
  const bool mute = setting(store(), "mute") == 1;
  const float m = mute ? 0 : float(setting(store(), "music")) / 100;
  const float e = mute ? 0 : float(setting(store(), "sound")) / 100;
  rt().setVolumes(m, e);
  rt().setLanguage(dialogue::kLanguages[static_cast<std::size_t>(setting(store(), "lang"))]);
}

void Settings::showValues() {
  for (std::size_t i = 0; i < settingvalues.size() && i < std::size(kSettings); ++i) {
    const Setting& s = kSettings[i];
    const int v = setting(store(), s.key);
    std::string shown;
    switch (s.reads) {
      case Reads::Number:
        shown = std::to_string(v);
        break;
      case Reads::OnOff:
        shown = textOf(rt(), v ? "settings.on" : "settings.off");
        break;
      case Reads::Steps:
        shown = textOf(rt(), std::string(s.steps) + std::to_string(v));
        break;
    }
    if (settingvalues[i]->label->text != shown) setText(settingvalues[i], shown);
  }
}

void Settings::totitle() {
  titleconfirm->active = true;
}

void Settings::totitleno() {
  titleconfirm->active = false;
}

// Back to the menu, over whatever holds the scene (a card, fast-forward).
void Settings::totitleyes() {
  close();
  rt().requestLoad("Start", true);
}

}  // namespace reader
