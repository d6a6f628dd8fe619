// The player's settings, one row each, and the panel that changes them. The panel, the store and
// the scene generator (through --describe) read this one table; the values live in the store's
// table "settings", beside the progress and never in the save slot, so a new game keeps them.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/store.hpp"
#include "reader/panel.hpp"

namespace reader {

// How a setting's value reads on the panel.
enum class Reads { Number, OnOff, Steps };

struct Setting {
  std::string_view key;  // in the store's table "settings"
  int min, max, fallback, step;
  std::string_view caption;  // its text key
  Reads reads;
  std::string_view steps;  // Steps: the text key of a step is this and the step's number
  // The panel's operations: less and more; a row with one button (`up` alone) goes round.
  std::string_view down, up;
};

inline constexpr Setting kSettings[] = {
    {"music", 0, 100, 80, 10, "settings.music", Reads::Number, "", "musicdown", "musicup"},
    {"sound", 0, 100, 80, 10, "settings.sound", Reads::Number, "", "sounddown", "soundup"},
    {"mute", 0, 1, 0, 1, "settings.mute", Reads::OnOff, "", "", "mutetoggle"},
    {"size", 0, 2, 0, 1, "settings.size", Reads::Steps, "settings.size", "", "sizetoggle"},
    {"autospeed", 0, 2, 1, 1, "settings.autospeed", Reads::Steps, "settings.auto", "", "autospeed"},
    {"unread", 0, 1, 0, 1, "settings.unread", Reads::OnOff, "", "", "unreadtoggle"},
    // The language, as an index into dialogue::kLanguages.
    {"lang", 0, 1, 0, 1, "settings.lang", Reads::Steps, "settings.lang", "", "langtoggle"},
    // Reading aloud: off until the player asks for it.
    {"speech", 0, 1, 0, 1, "settings.speech", Reads::OnOff, "", "", "speechtoggle"},
    {"speechrate", 0, 2, 1, 1, "settings.speechrate", Reads::Steps, "settings.auto", "",
     "speechrate"},
    {"speechvolume", 0, 100, 80, 10, "settings.speechvolume", Reads::Number, "", "speechdown",
     "speechup"},
};

// A setting's value as the store keeps it: its default where absent, damaged or out of range.
int setting(const plat::Store& store, std::string_view key);

// The settings panel, on every scene; in a story it also leads back to the title, once the player
// has said so.
class Settings final : public Panel {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }

  std::vector<plat::Object*> settingvalues;  // one label a row, in the table's order
  std::vector<plat::Object*> pages;          // the rows, a page at a time, the first shown first
  plat::Object* pagebutton = nullptr;        // the caption of the button that turns them
  plat::Object* titlebutton = nullptr;
  plat::Object* titleconfirm = nullptr;

  void onStart() override;
  void onScene() override;

  void opensettings();
  void nextpage();
  void totitle();
  void totitleyes();
  void totitleno();
  // A row's button: one step less or more (round, for a row with one button).
  void change(std::size_t row, int by);

 private:
  void closing() override;
  void apply();  // what the settings do at once: the volumes, the language
  void onLanguage() override { showValues(); }
  void showValues();
  void showPage(std::size_t page);
  std::size_t page_ = 0;
};

}  // namespace reader
