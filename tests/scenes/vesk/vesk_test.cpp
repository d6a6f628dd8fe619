// The Vesk route on its shipped scene data, through the headless backend and its trace.
#include <gtest/gtest.h>

#include <numeric>
#include <sstream>

#include "support/harness.hpp"

namespace {

using testing_support::Game;
using testing_support::json;

using testing_support::Expect;
using testing_support::expectTimeline;
using testing_support::kCardTap;
using testing_support::kFrame;
using testing_support::kPageTurnTap;
using testing_support::kTapAfterShow;
using testing_support::script;
using testing_support::taps;
using testing_support::tapsToEnd;

// Text written into the shared label within [from, to).
std::vector<std::string> textsBetween(Game& g, double from, double to) {
  return testing_support::textsOf(g, "alltext", from, to);
}

TEST(VeskRoute, EveryChapterStartsUnlockedWithItsFlagAndFirstLine) {
  struct Case {
    const char* scene;
    const char* flag;
    bool writesLine;  // line 0 written at start ("Vesk" shows the prompt of its scene data)
    bool showsBox;
  } cases[] = {{"Vesk", "Vesk0", false, false}, {"Vesk1", "Vesk1", true, false},
               {"Vesk2", "Vesk2", true, false}, {"Vesk3", "Vesk3", true, true},
               {"Vesk4", "Vesk4", true, true},  {"Vesk5", "Vesk5", true, true},
               {"Vesk6", "Vesk6", true, true}};
  for (const Case& c : cases) {
    Game g;
    g.store().setInt("donttouch", 1);
    ASSERT_TRUE(g.start(c.scene)) << c.scene;
    g.until(0.5);
    EXPECT_TRUE(g.errors().empty()) << c.scene;
    EXPECT_EQ(g.store().getInt("donttouch"), 0) << c.scene;
    EXPECT_EQ(g.store().getInt(c.flag), 1) << c.scene;
    EXPECT_EQ(g.first("show", "page0"), 0) << c.scene;
    auto texts = textsBetween(g, 0, 0.5);
    if (c.writesLine) {
      ASSERT_EQ(texts.size(), 1u) << c.scene;
      EXPECT_EQ(texts[0], script(c.scene).pages[0][0]);
      EXPECT_EQ(g.first("show", "alltext"), 0) << c.scene;
    } else {
      EXPECT_TRUE(texts.empty());
      EXPECT_EQ(g.first("show", "starttext"), 0);
    }
    EXPECT_EQ(g.first("show", "alltextimage"), c.showsBox ? 0 : -1) << c.scene;
  }
}

TEST(VeskRoute, TimedSequencesKeepTheirTimesAndRefuseTaps) {
  struct Case {
    const char* scene;
    int page;  // the page whose end starts the sequence
    std::vector<Expect> timeline;
    double unlockAt;  // when taps are taken again
    int nextPage;
  } cases[] = {
      {"Vesk",
       2,
       {{"set", "donttouch", 0},
        {"hide", "alltext", 0},
        {"show", "die1", 1.0},
        {"play", "die1", 1.0},  // the crash sounds with its picture
        {"show", "die2", 1.6},
        {"stop", "ads", 1.6},
        {"show", "page3", 2.6},
        {"text", "alltext", 4.0},
        {"show", "alltextimage", 4.1}},
       4.1,
       3},
      {"Vesk1",
       2,
       {{"show", "die1", 1.0},
        {"show", "die2", 1.6},
        {"stop", "ads", 1.6},
        {"show", "page3", 2.6},
        {"text", "alltext", 4.0},
        {"show", "alltext", 4.1}},
       4.1,
       3},
      {"Vesk2",
       2,
       {{"show", "die1", 1.0},
        {"show", "die2", 1.6},
        {"show", "die3", 2.6},
        {"show", "page3", 4.0},
        {"text", "alltext", 5.6},
        {"show", "alltext", 5.6}},
       5.6,
       3},
      {"Vesk3",
       10,
       {{"show", "die1", 1.0},
        {"stop", "ads2", 1.0},
        {"show", "page11", 2.2},
        {"text", "alltext", 4.1},
        {"show", "alltext", 4.2}},
       4.7,
       11},
  };
  for (const Case& c : cases) {
    Game g;
    ASSERT_TRUE(g.start(c.scene));
    std::ostringstream in;
    double t0 = taps(in, tapsToEnd(c.scene, c.page), 1.1, kPageTurnTap);
    // Taps all through the sequence, each 0.85 s apart: every one is refused.
    for (double t = t0 + 0.85; t < t0 + c.unlockAt - 0.05; t += 0.85)
      in << "at " << t << " tap\n";
    in << "at " << t0 + c.unlockAt + kTapAfterShow << " tap\n";
    g.run(in.str(), t0 + c.unlockAt + kTapAfterShow + 0.1);
    EXPECT_TRUE(g.errors().empty()) << c.scene;
    expectTimeline(g, t0, c.timeline);
    auto lines = script(c.scene).pages[static_cast<std::size_t>(c.nextPage)];
    auto texts = textsBetween(g, t0, t0 + c.unlockAt + kTapAfterShow + 0.1);
    ASSERT_EQ(texts.size(), 2u) << c.scene;  // line 0 by the sequence, line 1 by the next tap
    EXPECT_EQ(texts[0], lines[0]) << c.scene;
    EXPECT_EQ(texts[1], lines[1]) << c.scene;
  }
}

TEST(VeskRoute, NoTapIsTakenBeforeTheNewPagesFirstLineIsBack) {
  // The new page's first line is written 1.9 s after the tap that ended page 0 and shown at
  // 2 s. It is readable once halfway faded in, 0.28 s later, and a tap takes it only once it has
  // been readable for its time to be read (in "Vesk3" and "Vesk4" the lock holds taps off until
  // 2.5 s, in "Vesk5" until ChangeText at 1.9 s): so the new page always begins with its line 0,
  // up long enough to be read.
  struct Case {
    const char* scene;
    int before;  // taps on page 0 before the one that ends it, 0.9 s apart from 1.1 s
  } cases[] = {{"Vesk", 2}, {"Vesk1", 0}, {"Vesk2", 0}, {"Vesk3", 0}, {"Vesk4", 0}, {"Vesk5", 0}};
  constexpr double kRefused[] = {1.85, 1.95, 2.05, 2.35, 2.6, 3.0};
  const double taken = 2.0 + kTapAfterShow;
  for (const Case& c : cases) {
    Game g;
    ASSERT_TRUE(g.start(c.scene));
    std::ostringstream in;
    const double end = taps(in, c.before + 1, 1.1, 0.9);
    for (double d : kRefused)
      in << "at " << end + d << " tap\n";
    in << "at " << end + taken << " tap\n";
    g.run(in.str(), end + taken + 0.5);
    const double changed = g.first("show", "page1");
    EXPECT_NEAR(changed, end, kFrame) << c.scene;
    auto page1 = script(c.scene).pages[1];
    EXPECT_EQ(textsBetween(g, changed, end + taken + 0.5),
              (std::vector<std::string>{page1[0], page1[1]}))
        << c.scene;
    auto texts = g.events("text", "alltext");
    ASSERT_FALSE(texts.empty()) << c.scene;
    EXPECT_NEAR(texts.back()["t"].get<double>(), end + taken, kFrame) << c.scene;
    EXPECT_EQ(g.events("show", "page2").size(), 0u) << c.scene;
  }
}

TEST(VeskRoute, CooldownTakesATapAtPointEightSeconds) {
  struct Case {
    double second;
    std::size_t steps;
  } cases[] = {{1.89, 1}, {1.9, 2}, {2.6, 2}};
  for (const Case& c : cases) {
    Game g(ONEMORE_TEST_ASSETS, 100);  // frames of 0.01 s, so 0.79 s is a whole number of them
    ASSERT_TRUE(g.start("Vesk6"));
    std::ostringstream in;
    in << "at 1.1 tap\nat " << c.second << " tap\n";
    g.run(in.str(), 3);
    EXPECT_EQ(textsBetween(g, 0.5, 3).size(), c.steps) << c.second;
  }
}

// Plays "Vesk5" to its choice; returns the time of the tap that opened it.
double toTheChoice(Game& g) {
  std::ostringstream in;
  double t0 = taps(in, tapsToEnd("Vesk5", 23), 1.1, kPageTurnTap);
  g.run(in.str(), t0 + 2);
  return t0;
}

TEST(VeskRoute, ChoiceWaitsForItsButtons) {
  Game g;
  ASSERT_TRUE(g.start("Vesk5"));
  double t0 = toTheChoice(g);
  EXPECT_TRUE(g.errors().empty());
  expectTimeline(g, t0, {{"set", "donttouch", 0}, {"show", "run", 0}, {"show", "wait", 0}});
  std::ostringstream in;
  for (int i = 1; i <= 10; ++i)
    in << "at " << t0 + 2 + i << " tap 540 1700\n";
  g.run(in.str(), t0 + 14);
  EXPECT_TRUE(textsBetween(g, t0 + 0.1, t0 + 14).empty());
  EXPECT_EQ(g.store().getInt("donttouch"), 1);

  // Wait: a fade to black and the other ending, with no key stored.
  Game w;
  w.store().setString("VeskScenes", "Vesk5");
  ASSERT_TRUE(w.start("Vesk5"));
  double tw = toTheChoice(w);
  std::ostringstream win;
  win << "at " << tw + 3 << " press wait\n";
  w.run(win.str(), tw + 5);
  expectTimeline(w, tw + 3, {{"show", "black2", 0}});
  EXPECT_NEAR(w.first("load", "Vesk6") - (tw + 3), 1.5, kFrame);
  EXPECT_EQ(w.store().getString("VeskScenes"), "Vesk5");
  EXPECT_FALSE(w.store().has("nomore"));
}

TEST(VeskRoute, RunPathPlaysItsSequencesAndFinishesTheRoute) {
  Game g;
  ASSERT_TRUE(g.start("Vesk5"));
  double t0 = toTheChoice(g);
  std::ostringstream in;
  double run = t0 + 3;
  in << "at " << run << " press run\n";
  // Page 24 (7 lines) is shown 3 s after the press; its last tap starts the jump.
  double jump = taps(in, 7, run + 3 + kTapAfterShow, 0.9);
  double pictures = taps(in, 14, jump + 5 + kTapAfterShow, 0.9);     // page 25, 14 lines
  double page26 = taps(in, 2, pictures + 7.5 + kTapAfterShow, 0.9);  // page 26, 2 lines
  double last = taps(in, 1, page26 + kPageTurnTap, 1);               // page 27, 1 line
  // Page 28's end marker, readable 4.28 s after the tap, comes with the route's end card: the
  // tap that ends the route waits for the card.
  double end = taps(in, 1, last + 4.3 + kCardTap, 1);
  g.run(in.str(), end + 1);
  EXPECT_TRUE(g.errors().empty());
  expectTimeline(g, run,
                 {{"show", "die1", 0},
                  {"show", "page24", 2.0},
                  {"text", "alltext", 3.0},
                  {"show", "alltext", 3.0}});
  expectTimeline(g, jump,
                 {{"show", "loading", 0},
                  {"show", "page25", 3.0},
                  {"text", "alltext", 4.9},
                  {"show", "alltext", 5.0}});
  expectTimeline(g, pictures,
                 {{"show", "end1", 0.5},
                  {"play", "cars", 2.0},
                  {"show", "end2", 2.0},
                  {"show", "end3", 3.5},
                  {"show", "end4", 4.3},
                  {"show", "page26", 5.5},
                  {"text", "alltext", 7.4}});
  expectTimeline(g, page26, {{"play", "ads3", 0}});
  expectTimeline(g, last, {{"show", "end6", 0}, {"show", "page28", 2.0}, {"text", "alltext", 3.9}});
  EXPECT_EQ(g.store().getString("VeskScenes"), "Vesk");
  EXPECT_EQ(g.store().getInt("nomore"), 1);
  EXPECT_NEAR(g.first("load", "Start"), end, kFrame);
}

TEST(VeskRoute, ATapBetweenChangeTextAndTextshowIsRefused) {
  // Page 3 of "Vesk5" has one line. In the 0.1 s between ChangeText (which releases the lock)
  // and textshow, a tap would pass over that line and run the page's dispatch at once; it is
  // refused, and the next tap after the line is back ends the page, once.
  Game g;
  ASSERT_TRUE(g.start("Vesk5"));
  std::ostringstream in;
  double t0 = taps(in, tapsToEnd("Vesk5", 2), 1.1, kPageTurnTap);  // ends page 2
  double early = t0 + 1.95;
  in << "at " << early << " tap\n"
     << "at " << t0 + 2.8 << " tap\n"
     << "at " << t0 + kPageTurnTap << " tap\n";
  g.run(in.str(), early + 5);
  EXPECT_TRUE(g.errors().empty());
  EXPECT_EQ(g.events("show", "page4").size(), 1u);
  EXPECT_NEAR(g.first("show", "page4"), t0 + kPageTurnTap, kFrame);
  EXPECT_EQ(textsBetween(g, t0, early + 5),
            (std::vector<std::string>{script("Vesk5").pages[3][0], script("Vesk5").pages[4][0]}));
}

TEST(VeskRoute, TapsDuringATransitionCannotRunTheCrashTwice) {
  // Taps every 0.8 s, through the transitions into page 2 and through the crash: those that
  // come while a page's first line is still to come, or while the crash holds the lock, are
  // refused, so the crash runs once and page 3 follows it as its sequence says.
  Game g;
  ASSERT_TRUE(g.start("Vesk"));
  std::ostringstream in;
  taps(in, 30, 1, 0.8);
  g.run(in.str(), 30);
  EXPECT_TRUE(g.errors().empty());
  EXPECT_EQ(g.events("show", "die1").size(), 1u);
  EXPECT_EQ(g.events("show", "page3").size(), 1u);
  const double crash = g.first("show", "die1") - 1.0;
  expectTimeline(g, crash,
                 {{"show", "die2", 1.6}, {"show", "page3", 2.6}, {"show", "alltext", 4.1}});
}

// Plays the whole route from the menu: a tap every 0.9 s, "run" or "wait" at the choice.
void playScene(Game& g, const std::string& scene, const std::vector<std::string>& buttons) {
  ASSERT_TRUE(g.play(0.9, [&] { return g.inScene(scene); }, g.rt().clock() + 10, {"veskroute"}))
      << "reaching " << scene;
  ASSERT_TRUE(g.play(
      0.9, [&] { return !g.inScene(scene); }, g.rt().clock() + 600, buttons))
      << "leaving " << scene;
}

TEST(VeskRoute, WholeRouteFromTheMenuToBothEndings) {
  Game g;
  g.store().setInt("marropass", 1);
  g.store().setString("VeskScenes", "Vesk");
  ASSERT_TRUE(g.start());
  const char* chapters[] = {"Vesk", "Vesk1", "Vesk2", "Vesk3", "Vesk4"};
  const char* next[] = {"Vesk1", "Vesk2", "Vesk3", "Vesk4", "Vesk5"};
  for (int i = 0; i < 5; ++i) {
    playScene(g, chapters[i], {});
    EXPECT_TRUE(g.inScene("Start"));
    EXPECT_EQ(g.store().getString("VeskScenes"), next[i]);
  }
  // The wait ending first: "Vesk6" and back, the route still pointing at the choice.
  playScene(g, "Vesk5", {"wait"});
  EXPECT_TRUE(g.inScene("Vesk6"));
  ASSERT_TRUE(g.play(
      0.9, [&] { return g.inScene("Start"); }, g.rt().clock() + 60));
  EXPECT_EQ(g.store().getString("VeskScenes"), "Vesk5");
  EXPECT_EQ(g.store().getInt("Vesk6"), 1);
  // Then the run ending, which finishes the route and points it back to its first chapter.
  playScene(g, "Vesk5", {"run"});
  EXPECT_TRUE(g.inScene("Start"));
  EXPECT_EQ(g.store().getInt("nomore"), 1);
  EXPECT_EQ(g.store().getString("VeskScenes"), "Vesk");
  EXPECT_FALSE(g.events("opacity", "start3").empty());
  ASSERT_TRUE(g.play(0.9, [&] { return g.inScene("Vesk"); }, g.rt().clock() + 5, {"veskroute"}));
  EXPECT_TRUE(g.errors().empty());
  for (const char* flag : {"Vesk0", "Vesk1", "Vesk2", "Vesk3", "Vesk4", "Vesk5", "Vesk6"})
    EXPECT_EQ(g.store().getInt(flag), 1) << flag;
}

}  // namespace
