// What the page mechanism says of the story as it goes, for the comforts around it: a line has
// come on display, a choice is open or over, a chapter has come to its end, a death is coming.
// The mechanism watches its own state once each frame's steps and calls have run and says what
// changed; listeners never poll the story's labels or search its lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dialogue {

// A speaker tag at the start of a line: the name before the full-width colon, up to eight
// characters (a parenthesised aside such as "（担忧）" not counted). Returns the byte length of
// the tag with its colon, or 0 for narration, a hint ("提示：…") and a chapter's end marker
// ("…：完").
std::size_t speakerTag(std::string_view line);

// A spoken line as the reader shows it: the speaker on a plate of their own, the rest in the box.
// The plate holds the one who speaks, with an aside on how in brackets: "Vesk（担忧）：" and
// the inner voice "Marro内心：" put "Vesk（担忧）" and "Marro（内心）" on the plate and only the
// words in the box. A tag that runs on from the name into a narrated phrase ("Vesk惊讶地说：")
// puts the name alone on the plate and keeps the phrase in the line ("惊讶地说：咦？……").
struct Plate {
  std::string name;           // empty for narration
  std::size_t shownFrom = 0;  // the box shows the line from this byte on
};
Plate plateOf(std::string_view line);

// The story label shows a new text, readable. `line` is its place in the page's lines, or -1
// for a text that is not one of them (an item round's caption).
struct LineShown {
  std::string_view scene;
  int page = 0;
  int line = -1;
  std::string_view speaker;  // empty for narration
  std::string_view text;     // the whole text, the speaker's tag included
};

// A choice is open (its question kept on screen while its buttons are up or on their way), or
// over (an empty question).
struct ChoiceChanged {
  int page = 0;
  std::string_view question;
  std::vector<std::string_view> buttons;  // of the page's choice
};

// The chapter has come to its end (its end marker on display, or its closing picture up), or is
// no longer there.
struct EndChanged {
  bool reached = false;
  bool routeEnds = false;  // the end of a route: a reached ending
};

// A death of the scene: its game-over card, the picture that shows the death, and its title's
// text key.
struct Death {
  std::string_view card, picture, title;
};

// A death's picture or its card has begun to show.
struct DeathComing {
  const Death* death = nullptr;
};

}  // namespace dialogue
