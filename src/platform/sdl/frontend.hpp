// The SDL2 front-end: a window with pictures, text, sound, mouse and touch; and an offscreen
// renderer that draws the same frames into PNG files without any display.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/asset_use.hpp"
#include "platform/headless/driver.hpp"
#include "platform/runtime.hpp"

namespace sdlfront {

struct Shot {
  double at = 0;  // seconds since launch
  std::string file;
};

// Draws the object tree of a runtime into a 1080 x 1920 canvas and writes it as PNG.
class ShotRenderer {
 public:
  virtual ~ShotRenderer() = default;
  // Null, with `error` set, when no renderer or font can be had. `log` gets the files that cannot
  // be drawn (standard error when not given).
  static std::unique_ptr<ShotRenderer> create(
      const std::string& assets, const std::string& font, std::string& error,
      std::function<void(const std::string&)> log = nullptr);
  virtual bool save(const plat::Runtime& rt, const std::string& file, std::string& error) = 0;
};

// What the keys, the wheel and a finger's gesture press: buttons of the overlay scene, by name.
// A name left empty, or one the overlay has no active object for, presses nothing; so does a
// button a finger could not press now (a group above it hidden, faded below half or taking no
// pointer), rather than the press falling through to the scene beneath.
struct Actions {
  std::string tab;           // the Tab key
  std::string keyA;          // the A key
  std::string escape;        // Escape, and a phone's back gesture
  std::string escapePaused;  // the same while the runtime is paused
  std::string pageUp;        // PageUp and the wheel turned up, while the overlay has this button
  std::string pageUpElse;    // PageUp and the wheel turned up, while it has not
  std::string pageDown;      // PageDown and the wheel turned down
  std::string swipeDown;     // a finger drawn down from inside `swipeArea`
  // Canvas area where a finger that goes down is held back for a moment: drawn down, it presses
  // `swipeDown`; lifted or held, it is the tap it was, where it went down. Elsewhere a finger is
  // a tap at once. Empty: nowhere.
  plat::Rect swipeArea;
};

struct WindowOptions {
  std::string title;  // of the window (in a browser, the tab's)
  std::string assets;
  std::string font;  // empty: find an installed Simplified-Chinese font
  std::string scene = "Start";
  std::string renderer = "auto";  // or an SDL renderer's name, the player's choice
  std::vector<Shot> shots;
  Actions actions;
};

// Tries a picture, sound or font file as the game uses it (a picture drawn at each of its sizes
// and not empty, a sound decoded whole, a font drawing every character); empty when it is
// usable, else why not.
std::string checkAsset(const std::string& file, const plat::AssetUse& use);

// Runs the game in a window until it quits or the window is closed. `config` carries the store,
// trace, scene names and component types; the front-end adds its own audio. Returns the exit code.
int runWindow(const WindowOptions& options, plat::Runtime::Config config,
              const std::function<void(const std::string&)>& log);

// `onemore --probe-renderer`: prints the renderer SDL picks on this display (see
// renderer_choice.hpp). The exit code.
int probeRendererMain();

}  // namespace sdlfront
