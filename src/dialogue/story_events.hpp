// What the page mechanism says of the story as it goes, for the comforts around it: a line has
// come on display, a choice is open or over, a chapter has come to its end, a death is coming.
// The mechanism watches its own state once each frame's steps and calls have run and says what
// changed; listeners never poll the story's labels or search its lines.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace dialogue {

// A speaker tag at the start of a line: the name before the full-width colon, up to eight
// characters (a parenthesised aside such as "（内心）" not counted). Returns the byte length of
// the tag with its colon, or 0 for narration and for a chapter's end marker ("…：完").
std::size_t speakerTag(std::string_view line);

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
