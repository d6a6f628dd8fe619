// The reader's overlay over the shipped scenes: the continue marker follows the page mechanism's
// own tap check, the empty box asks for a tap, and a speaker's name stands on its plate.
#include <gtest/gtest.h>

#include <map>

#include "dialogue/story_events.hpp"
#include "reader/settings.hpp"
#include "shell/alpha.hpp"
#include "support/harness.hpp"

namespace {

using testing_support::Game;
using testing_support::json;
using testing_support::taps;

TEST(Reader, SpeakerTags) {
  struct Case {
    const char* line;
    const char* plate;  // "" for narration
    const char* shown;  // what the box shows
  } cases[] = {
      {"Vesk：我的人生……", "Vesk", "我的人生……"},
      {"主持人：女士们，先生们！", "主持人", "女士们，先生们！"},
      {"路人A：好久都没见到背包侠了。", "路人A", "好久都没见到背包侠了。"},
      // An aside, in brackets or run on as the inner voice, stands on the plate in brackets.
      {"Vesk（担忧）：你真的要去吗？", "Vesk（担忧）", "你真的要去吗？"},
      {"Marro内心：也许我真的有超能力。", "Marro（内心）", "也许我真的有超能力。"},
      {"Marro（内心）：也许吧。", "Marro（内心）", "也许吧。"},
      // A narrated phrase after the name stays in the line.
      {"Vesk惊讶地说：你答应了？", "Vesk", "惊讶地说：你答应了？"},
      {"Marro：好恶心！\n到底谁才是背包侠？", "Marro", "好恶心！\n到底谁才是背包侠？"},
      {"那天，Vesk搭着好友Marro的车。", "", "那天，Vesk搭着好友Marro的车。"},
      {"Vesk的场合1：完", "", "Vesk的场合1：完"},  // the chapter's end marker is a caption
      {"Marro的场合：完", "", "Marro的场合：完"},
      {"提示：请存储！", "", "提示：请存储！"},  // and so is a hint
      {"Vesk的场合：完。", "", "Vesk的场合：完。"},
      {"一个名字长得超过八个字的人：说话", "", "一个名字长得超过八个字的人：说话"},
      {"：没有名字", "", "：没有名字"},
      {"第一行\n第二行：不是名字", "", "第一行\n第二行：不是名字"},
  };
  for (const Case& c : cases) {
    const dialogue::Plate plate = dialogue::plateOf(c.line);
    EXPECT_EQ(plate.name, c.plate) << c.line;
    EXPECT_EQ(std::string_view(c.line).substr(plate.shownFrom), c.shown) << c.line;
    EXPECT_EQ(dialogue::speakerTag(c.line) > 0, !plate.name.empty()) << c.line;
  }
}

TEST(Reader, TheMarkerShowsExactlyWhileATapWouldBeTaken) {
  // "Vesk" read at a tap a second, through its ordinary transitions and the crash: every tap
  // the controller takes came while the marker was up, every tap it refused while it was down.
  Game g;
  ASSERT_TRUE(g.start("Vesk"));
  plat::Object* mark = g.rt().findOverlay("nextmark");
  ASSERT_NE(mark, nullptr);
  int taken = 0, refused = 0;
  double crash = -1;
  while (g.rt().clock() < 40) {
    const int frame = static_cast<int>(std::lround(g.rt().clock() * 60));
    const bool tap = frame > 0 && frame % 60 == 0;
    const bool markerUp = shell::shown(mark);  // as the frame before left it
    g.rt().frame(1.0 / 60, tap ? plat::PointerInput{true, 540, 960} : plat::PointerInput{});
    if (!g.inScene("Vesk")) break;  // the chapter's last tap took the menu
    auto* c = static_cast<dialogue::PageController*>(g.rt().find("controller")->components[0]);
    if (tap) {
      const bool answered = c->putTimer == 0;
      EXPECT_EQ(markerUp, answered) << "tap at " << g.rt().clock();
      ++(answered ? taken : refused);
    }
    if (crash < 0 && g.store().getInt("donttouch") == 1) crash = g.rt().clock();
    if (crash > 0 && g.rt().clock() < crash + 4.1) {
      EXPECT_FALSE(shell::shown(mark)) << g.rt().clock();
    }
  }
  EXPECT_TRUE(g.errors().empty());
  EXPECT_GT(crash, 0);
  EXPECT_GT(taken, 8);
  EXPECT_GT(refused, 4);
}

TEST(Reader, AnEmptyBoxAsksForATapUntilItsFirstLine) {
  // A new game: the menu's cover, then "Marro" with its first box empty.
  Game g;
  ASSERT_TRUE(g.start());
  g.run("at 1 press newgame\n", 6);
  const double box = g.first("show", "Black (1)");
  ASSERT_GT(box, 0);
  const double hint = g.first("show", "nexthint");
  EXPECT_GT(hint, box - 1e-9);
  EXPECT_LT(hint - box, 1.0);
  EXPECT_NEAR(g.first("show", "nextmark"), hint, 1e-9);
  // The first tap writes the credit line; the hint goes with it.
  g.run("at 6.5 tap\n", 7);
  EXPECT_NEAR(g.first("hide", "nexthint"), 6.5, testing_support::kFrame);
  EXPECT_FALSE(testing_support::textsOf(g, "Text_0", 6, 7).empty());
}

TEST(Reader, ASpeakersNameStandsOnItsPlateAndTheTraceKeepsTheWholeLine) {
  // "Vesk" page 3 is Vesk's: two spoken lines.
  Game g;
  ASSERT_TRUE(g.start("Vesk"));
  std::ostringstream in;
  taps(in, 16, 1, 1.3);
  g.run(in.str(), 22);
  auto plate = g.events("text", "platetext");
  ASSERT_FALSE(plate.empty());
  EXPECT_EQ(plate.front()["text"], "Vesk");
  bool whole = false;
  for (const json& e : g.events("text", "alltext"))
    whole = whole || e["text"].get<std::string>().rfind("Vesk：", 0) == 0;
  EXPECT_TRUE(whole);
}

}  // namespace

TEST(Reader, AChoiceAnsweredIntoADeathTakesItsQuestionAndTheBarsAway) {
  // The maze's first fork, answered the wrong way: the death's picture, with its game-over card,
  // comes over the buttons; then the menu.
  Game g;
  testing_support::resume(g, "Marro2", 7, 1);
  g.run(testing_support::at(testing_support::kResumeTap, "tap"), 3.9);
  ASSERT_TRUE(g.pressable("front"));
  const auto reader = testing_support::readerOf(g);
  ASSERT_FALSE(reader.story()->question().empty());
  g.run("at 4 press front\n", 4.4);
  ASSERT_TRUE(g.inScene("Marro2"));
  EXPECT_NEAR(g.first("show", "die"), 4.0, 1e-9);
  EXPECT_TRUE(reader.story()->question().empty());
  // A third of a second on, the death's picture is still coming, and nothing of the choice, the
  // bars or the save button is left to show through it.
  EXPECT_LT(g.rt().find("die")->drawnOpacity(), 0.75f);
  for (const char* name : {"front", "left", "back", "right", "savebutton"})
    EXPECT_LT(g.rt().named(name).front()->drawnOpacity(), 0.02f) << name;
  EXPECT_LT(g.rt().findOverlay("question")->drawnOpacity(), 0.02f);
  EXPECT_LT(g.rt().findOverlay("storybar")->drawnOpacity(), 0.02f);
}

TEST(Reader, TheBarsGoUnderTheClosingCaption) {
  // "Marro2" read to its closing caption, which comes over the bars' row.
  Game g;
  ASSERT_TRUE(g.start("Marro2"));
  const auto& answers = testing_support::kRightAnswers.at("Marro2");
  auto captionUp = [&] {
    const plat::Object* caption = g.rt().find("endingtext");
    return caption && caption->drawnOpacity() > 0.99f;
  };
  ASSERT_TRUE(g.play(0.9, captionUp, 400, answers));
  const plat::Object* bar = g.rt().findOverlay("storybar");
  ASSERT_TRUE(bar->active);
  EXPECT_LT(bar->group->opacity, 0.1f);
  EXPECT_FALSE(bar->group->pointer);
}

namespace {

// Each card at the end of a chapter, a route or a life, reached by a reader who taps every
// 1.1 s (pressing the listed buttons where a choice is open): it is fully shown for at least
// 1.5 s, and the scene after it comes only with a tap. A reader who stops tapping once the card
// is up stays on it.
TEST(Reader, CardsWaitForTheTapThatLetsThemGo) {
  struct Case {
    const char* what;
    const char* scene;
    int image, text;  // a resumed Marro scene; -1: the scene started afresh
    std::vector<std::string> buttons;
    const char* card;  // the scene's game-over card, or null for the overlay's end card
    const char* next;
  } cases[] = {
      {"a chapter's end marker", "Vesk6", -1, 0, {}, nullptr, "Start"},
      {"a chapter's closing picture", "Marro", 25, 0, {}, nullptr, "Marro1"},
      {"the Marro route's end", "Marro2", 36, 0, {}, nullptr, "Start"},
      {"the Vesk route's run ending", "Vesk5", -1, 0, {"run"}, nullptr, "Start"},
      {"the wrong answer", "Marro", 22, 0, {"left"}, "gameover_marro", "Start"},
      {"a wrong item", "Marro1", 2, 4, {"umbrella"}, "gameover1", "Start"},
      {"a wrong turn", "Marro2", 7, 1, {"front"}, "gameover_maze", "Start"},
  };
  for (const Case& c : cases) {
    for (const bool keepTapping : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (keepTapping ? "" : ", no tap on the card"));
      Game g;
      if (c.image >= 0)
        testing_support::resume(g, c.scene, c.image, c.text);
      else
        ASSERT_TRUE(g.start(c.scene));
      double next = 1.1, fullAt = -1, shownAt = -1;
      bool tapped = false;
      while (g.inScene(c.scene) && g.rt().clock() < 400) {
        plat::PointerInput in;
        tapped = false;
        if (g.rt().clock() + 1e-9 >= next && (keepTapping || shownAt < 0)) {
          next += 1.1;
          tapped = true;
          in = {true, 540, 960};
          for (const auto& b : c.buttons)
            if (g.pressable(b)) {
              const plat::Object* o = g.rt().find(b);
              in = {true, o->rect.x + o->rect.w / 2, o->rect.y + o->rect.h / 2};
            }
        }
        g.step(in);
        if (!g.inScene(c.scene)) break;
        const plat::Object* card =
            c.card ? g.rt().named(c.card).front() : g.rt().findOverlay("endcard");
        const float seen = card->drawnOpacity();
        if (seen > 0 && shownAt < 0) shownAt = g.rt().clock();
        if (seen >= 0.99f && fullAt < 0) fullAt = g.rt().clock();
        if (!keepTapping && shownAt >= 0 && g.rt().clock() > shownAt + 60) break;
      }
      ASSERT_GE(fullAt, 0) << "the card was never fully shown";
      if (keepTapping) {
        EXPECT_TRUE(g.inScene(c.next)) << g.rt().sceneName();
        EXPECT_GE(g.rt().clock() - fullAt, 1.5 - 1e-6);
        EXPECT_TRUE(tapped) << "the scene changed without a tap";
      } else {
        EXPECT_TRUE(g.inScene(c.scene)) << "left the card for " << g.rt().sceneName();
      }
      EXPECT_TRUE(g.errors().empty()) << g.errors().front();
    }
  }
}

}  // namespace

// A route's end card says what is true of the player's loops: Vesk6's promises the other
// ending only while the loop record lacks it; another route's ending changes nothing.
TEST(Reader, AnEndCardSaysWhatTheLoopRecordMakesTrue) {
  struct Case {
    const char* scene;
    std::vector<std::string> buttons;
    std::vector<std::string> reached;  // endings in the loop record before the scene starts
    const char* credits;               // the text key the card's credits show
  } cases[] = {
      {"Vesk6", {}, {}, "end.Vesk6.credits"},
      {"Vesk6", {}, {"Marro2"}, "end.Vesk6.credits"},
      {"Vesk6", {}, {"Marro2", "Vesk5"}, "end.Vesk6.credits.Vesk5"},
      {"Vesk5", {"run"}, {"Marro2", "Vesk6"}, "end.Vesk5.credits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " after " + std::to_string(c.reached.size()) + " endings");
    Game g;
    for (const auto& scene : c.reached)
      g.store().put("record", "ending." + scene, "1");
    ASSERT_TRUE(g.start(c.scene));
    const plat::Object* card = g.rt().findOverlay("endcard");
    ASSERT_TRUE(g.play(
        1.1, [&] { return card->drawnOpacity() > 0.99f; }, 400, c.buttons));
    const std::string* said = g.rt().text(c.credits);
    ASSERT_NE(said, nullptr) << c.credits;
    EXPECT_EQ(g.rt().findOverlay("endcredits")->label->text, *said);
  }
}

namespace {

// Each row of the settings' table can be changed on the settings panel: its buttons there run
// the row's operations, and what they change is what the panel shows and the store keeps.
TEST(Reader, EverySettingChangesOnThePanelAndInTheStore) {
  Game g;
  ASSERT_TRUE(g.start("Vesk6"));
  g.run("at 1 press settings\n", 1.1);
  ASSERT_TRUE(g.rt().paused());
  for (const reader::Setting& s : reader::kSettings) {
    SCOPED_TRACE(std::string(s.key));
    for (std::string_view op : {s.down, s.up}) {
      if (op.empty()) continue;
      const plat::Object* b = g.rt().findOverlay("setting_" + std::string(op));
      // A row on the panel's next page: its button turns to it.
      for (int turns = 0; !b && turns < 3; ++turns) {
        const plat::Object* next = g.rt().findOverlay("settingspages");
        ASSERT_NE(next, nullptr);
        g.rt().frame(1.0 / 60,
                     {true, next->rect.x + next->rect.w / 2, next->rect.y + next->rect.h / 2});
        g.rt().frame(1.0 / 60, {});
        b = g.rt().findOverlay("setting_" + std::string(op));
      }
      ASSERT_NE(b, nullptr);
      ASSERT_TRUE(b->button);
      EXPECT_EQ(b->button->target->type().ops[static_cast<std::size_t>(b->button->op)].name, op);
      const int before = reader::setting(g.store(), s.key);
      const double t = g.rt().clock();
      g.rt().frame(1.0 / 60, {true, b->rect.x + b->rect.w / 2, b->rect.y + b->rect.h / 2});
      const int after = reader::setting(g.store(), s.key);
      EXPECT_NE(after, before) << op;
      EXPECT_GE(after, s.min);
      EXPECT_LE(after, s.max);
      EXPECT_EQ(g.rt().clock(), t);  // the game stands still behind the panel
    }
    const plat::Object* value = g.rt().findOverlay("settingvalue_" + std::string(s.key));
    ASSERT_NE(value, nullptr);
    EXPECT_FALSE(value->label->text.empty());
  }
  EXPECT_TRUE(g.errors().empty());
}

}  // namespace
