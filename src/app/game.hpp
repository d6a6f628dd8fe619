// What the game offers the runtime: its component types, its scenes, where its assets lie.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/asset_use.hpp"
#include "platform/runtime.hpp"

namespace game {

const plat::TypeRegistry& types();
// The runtime's settings for this game: its scenes, overlay, component types and texts, and where
// a scene that cannot be loaded sends the player back.
plat::Runtime::Config config(const std::string& assets, plat::Store* store, plat::Audio* audio,
                             plat::Trace* trace, std::function<void(const std::string&)> log);
std::vector<std::string> sceneNames();
// The scene file drawn above every scene: the reader's marker, plates and panels.
inline constexpr const char* kOverlay = "Reader";
// The reader's buttons that a window gives keys and a gesture to, by their names in the overlay,
// and where a finger drawn down opens the backlog: from the top of the text box at the standard
// text size to the bottom of the canvas, across it.
struct ReaderControls {
  std::string fastForward = "skip";
  std::string autoAdvance = "auto";
  std::string backlog = "log";
  std::string older = "logup";  // inside the backlog
  std::string newer = "logdown";
  std::string settings = "settings";
  std::string close = "close";  // the panel open
  plat::Rect backlogSwipe;
};
// The controls, their swipe area read from `assets`/layout.json; without it (`error` says why)
// there is no swipe area.
ReaderControls readerControls(const std::string& assets, std::string& error);
// The assets folder: $ONEMORE_ASSETS, beside the executable, or the source tree's.
std::string findAssets(const std::string& argv0);
// Tries one picture, sound or font file the way the game uses it; empty when it is usable, else
// why not.
using AssetCheck = std::function<std::string(const std::string& file, const plat::AssetUse& use)>;

// A full check of the shipped data: every scene loads; every referenced file exists, is not a
// placeholder and, with `decode`, is usable as the game uses it (every picture drawn at its
// sizes, every sound decoded, every shipped font drawing every character the game can show);
// a font is shipped. Returns the problems; `summary` gets a line of totals.
// What the scene generators build on, as JSON: the scene names, the chapters, the item rounds
// with their buttons, and every component type's operations and fields.
std::string describe();

std::vector<std::string> checkData(const std::string& assets, std::string& summary,
                                   const AssetCheck& decode = nullptr);

}  // namespace game
