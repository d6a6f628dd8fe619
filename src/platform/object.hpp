// Scene objects and their optional parts.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class Component;

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  bool operator==(const Rect&) const = default;
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

// Opacity applies to the object and everything below it; `pointer` says whether the subtree may
// catch pointer input at all.
struct OpacityGroup {
  float opacity = 1;
  bool pointer = true;
  // The opacity it starts at instead when its scene is the first of a launch (below 0: none).
  // A menu that fades in from black when the player comes back to it shows at once when the
  // game opens on it: the window or the page had nothing on it to fade from.
  float atLaunch = -1;
};

struct Picture {
  std::string asset;  // path relative to the assets folder
  Color tint;
};

enum class Align { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct Label {
  std::string text;
  std::string key;  // the game's text it shows, by its key (empty: a text of its own)
  // What the game last wrote into it, in the game's source language: what a change of language
  // shows anew (`text` is as the language chosen says it).
  std::string source;
  float size = 48;
  Color color;
  Align align = Align::Left;
  VAlign valign = VAlign::Top;
  float lineSpacing = 1.25f;
  unsigned revision = 0;  // bumped on every text change, so renderers know when to rebuild
  // Drawn from this byte of `text` on (a speaker's name shown on a plate of its own instead).
  std::size_t shownFrom = 0;

  std::string_view shown() const {
    return std::string_view(text).substr(std::min(shownFrom, text.size()));
  }
};

struct Button {
  Component* target = nullptr;
  int op = -1;  // index into the target's operation table
  std::optional<std::string> arg;
  bool pressed = false;  // drawn pressed for a moment after a press
};

struct Sound {
  enum class Cue { None, Show, Press };
  std::string clip;  // path relative to the assets folder
  bool loop = false;
  Cue cue = Cue::None;  // plays by itself when its object is shown, or when its button is pressed
  bool playing = false;
  double endsAt = 0;  // clock time at which a non-looping clip ends (headless bookkeeping)
  int channel = -1;   // backend handle
};

class Object {
 public:
  std::string name;
  // What the object is to the game around the scene, as the scene data says (empty: nothing in
  // particular), for those who look objects up by it.
  std::string role;
  bool active = true;
  Rect rect;  // absolute, on the 1080 x 1920 canvas
  Object* parent = nullptr;
  std::vector<std::unique_ptr<Object>> children;
  std::vector<Component*> components;  // owned by the scene

  std::optional<OpacityGroup> group;
  std::optional<Picture> picture;
  std::optional<Label> label;
  std::optional<Button> button;
  std::optional<Sound> sound;

  // The opacity it is drawn with: its own group's and its parents' (0 when inactive).
  float drawnOpacity() const {
    float a = 1;
    for (const Object* o = this; o; o = o->parent) {
      if (!o->active) return 0;
      if (o->group) a *= o->group->opacity;
    }
    return a;
  }
  bool activeInTree() const {
    for (const Object* o = this; o; o = o->parent)
      if (!o->active) return false;
    return true;
  }
  std::string path() const;
};

// Moves an object and everything inside it so that its top left corner is at (x, y).
inline void moveTo(Object& o, float x, float y) {
  const float dx = x - o.rect.x, dy = y - o.rect.y;
  if (dx == 0 && dy == 0) return;
  auto shift = [&](auto&& self, Object& p) -> void {
    p.rect.x += dx;
    p.rect.y += dy;
    for (auto& c : p.children)
      self(self, *c);
  };
  shift(shift, o);
}

}  // namespace plat
