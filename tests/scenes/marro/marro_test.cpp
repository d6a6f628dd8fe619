// The Marro route on its shipped scene data: save and resume, the reveals and the choice of
// "Marro", the seven item rounds, the maze, the bomb and the endings of "Marro2".
#include <gtest/gtest.h>

#include <sstream>

#include "support/harness.hpp"

namespace {

using testing_support::Game;
using testing_support::json;

using testing_support::at;
using testing_support::Expect;
using testing_support::expectTimeline;
using testing_support::kCardTap;
using testing_support::kFrame;
using testing_support::kResumeTap;
using testing_support::kTapAfterShow;
using testing_support::lineOf;
using testing_support::resume;
using testing_support::script;
using testing_support::textsOf;

// Save and resume ------------------------------------------------------------------------------

TEST(SaveSlot, SaveStoresTheSlotAndTheLabelAnswers) {
  // The same check runs for each scene. The presses are 0.5 s apart and each has its own reset 1.5
  // s later, so the label changes at 3, 3.5, 4.5 and 5 s: the second press neither cancels nor
  // delays the first one's reset.
  for (const char* scene : {"Marro", "Marro1", "Marro2"}) {
    Game g;
    resume(g, scene, 5, 0);
    g.run(at(3, "press savebutton") + at(3.5, "press savebutton"), 6);
    EXPECT_EQ(g.store().getString("Scenes"), scene);
    EXPECT_EQ(g.store().getInt("image"), 5) << scene;
    EXPECT_EQ(g.events("set", "Scenes").size(), 2u) << scene;  // saved twice
    auto labels = g.events("text", "savebuttontext");
    // An assertion rather than an expectation, because the loop below indexes four entries without
    // looking at the size again.
    ASSERT_EQ(labels.size(), 4u) << scene;
    const std::pair<const char*, double> want[] = {
        {"保存成功", 3}, {"保存成功", 3.5}, {"存档", 4.5}, {"存档", 5}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(labels[i]["text"], want[i].first) << scene << " " << i;
      EXPECT_NEAR(labels[i]["t"].get<double>(), want[i].second, kFrame) << scene << " " << i;
    }
  }
}

// In a browser the store's file is kept only once the page has copied it to IndexedDB: the
// caption says 保存中…… until then, and 保存成功 or 保存失败 by what the copy did.
TEST(SaveSlot, WhereTheStoreKeepsItsFileLaterTheCaptionWaitsForIt) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, bool>> copies;  // when the page's copies end, and how
    std::vector<std::pair<const char*, double>> captions;
  } cases[] = {
      {"kept 0.3 s after the press",
       {{3.3, true}},
       {{"保存中……", 3}, {"保存成功", 3.3 + kFrame}, {"存档", 4.8 + kFrame}}},
      {"the copy fails",
       {{3.2, false}},
       {{"保存中……", 3}, {"保存失败", 3.2 + kFrame}, {"存档", 4.7 + kFrame}}},
      {"a copy that ended before the press keeps nothing of it; a failed one, then a whole one",
       {{2.9, true}, {3.4, false}, {3.6, true}},
       {{"保存中……", 3}, {"保存失败", 3.4 + kFrame}, {"存档", 4.9 + kFrame}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game g;
    resume(g, "Marro", 5, 0);
    g.store().keepLater();
    bool pressed = false;
    for (const auto& [t, ok] : c.copies) {
      if (!pressed && t > 3) {
        g.run(at(3, "press savebutton"), 3);
        pressed = true;
      }
      g.until(t);
      g.store().kept(ok);
    }
    g.until(6);
    EXPECT_EQ(g.store().getString("Scenes"), "Marro");
    auto labels = g.events("text", "savebuttontext");
    ASSERT_EQ(labels.size(), c.captions.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(labels[i]["text"], c.captions[i].first) << i;
      EXPECT_NEAR(labels[i]["t"].get<double>(), c.captions[i].second, kFrame / 2) << i;
    }
  }
}

TEST(SaveSlot, SavedLineComesBackInItsScene) {
  struct Case {
    const char* scene;
    int image, text;
    int shownLine;  // the line restored into "alltext"
    int nextLine;   // what the first accepted tap shows
  } cases[] = {
      {"Marro1", 1, 3, 3, 4},
      {"Marro1", 0, 6, 5, -1},  // saved after the page's last line: the next tap moves on
      {"Marro2", 0, 4, 4, 5},
      {"Marro2", 4, 4, 4, -1},
  };
  for (const Case& c : cases) {
    Game g;
    resume(g, c.scene, c.image, c.text);
    // Refused: during the hand-off, for 1.8 s after "saving" is cleared at 0.5 s, and until the
    // line shown at 1.5 s has been up long enough to be read.
    g.run(
        at(0.3, "tap") + at(1.2, "tap") + at(2.25, "tap") + at(2.5, "tap") + at(kResumeTap, "tap"),
        3);
    std::string what = std::string(c.scene) + " page " + std::to_string(c.image);
    EXPECT_TRUE(g.errors().empty()) << what;
    const char* cover = std::string(c.scene) == "Marro1" ? "black" : "startblack";
    expectTimeline(g, 0,
                   {{"show", cover, 0},
                    {"text", "alltext", 0},
                    {"hide", cover, 0.5},
                    {"show", "savebutton", 0.5},
                    {"set", "saving", 0.5},
                    {"show", "alltextimage", 1.5}},
                   what);
    auto texts = textsOf(g, "alltext", 0, 3);
    ASSERT_FALSE(texts.empty()) << what;
    EXPECT_EQ(texts[0], lineOf(c.scene, c.image, c.shownLine)) << what;
    if (c.nextLine >= 0) {
      ASSERT_EQ(texts.size(), 2u) << what;
      EXPECT_EQ(texts[1], lineOf(c.scene, c.image, c.nextLine)) << what;
      EXPECT_NEAR(g.events("text", "alltext")[1]["t"].get<double>(), kResumeTap, kFrame) << what;
    } else {
      EXPECT_EQ(texts.size(), 1u) << what;
    }
    EXPECT_EQ(g.store().getInt("saving"), 0);
  }
}

TEST(SaveSlot, MarroStartsTheSavedPageAgainFromItsFirstLine) {
  Game g;
  resume(g, "Marro", 10, 1);
  g.run(at(0.5, "tap") + at(0.85, "tap") + at(1.8, "tap"), 2);
  expectTimeline(g, 0,
                 {{"show", "page10", 0},
                  {"show", "Text_10", 0},
                  {"show", "textimage10", 0},
                  {"show", "savebutton", 0},
                  {"set", "saving", 0},
                  {"play", "ads", 0}},
                 "Marro page 10");
  // The hand-off ends within the start step, so taps are taken from 0.8 s.
  EXPECT_EQ(textsOf(g, "Text_10", 0, 2),
            (std::vector<std::string>{lineOf("Marro", 10, 0), lineOf("Marro", 10, 1)}));
}

TEST(SaveSlot, ResumeOnAPicturePageFollowsTheResumeTable) {
  // No tap is sent: pages 8 and 9 and the text box of page 9 must follow from page 7 by time
  // alone.
  Game g;
  resume(g, "Marro", 7, 0);
  g.until(3.5);
  expectTimeline(g, 0,
                 {{"show", "page7", 0},
                  {"show", "page8", 1.5},
                  {"show", "page9", 2.5},
                  {"show", "Text_9", 3.0},
                  {"show", "textimage9", 3.0},
                  {"set", "saving", 0}},
                 "Marro page 7");
  // A resume on page 1 leaves the music for the end of page 1.
  Game h;
  // Page 10 above starts "ads" at once on resume; here no play event of any name may appear in the
  // first second.
  resume(h, "Marro", 1, 0);
  h.until(1);
  EXPECT_TRUE(h.events("play").empty());
}

TEST(SaveSlot, DamagedResumePointsStillEndTheHandOff) {
  struct Case {
    const char* scene;
    int image, text;
    int page;  // the page shown
    int line;  // the line written into "alltext", or -1 for none
  } cases[] = {{"Marro1", 99, 2, 0, 2},  {"Marro1", -3, -5, 0, 0}, {"Marro1", 11, 0, 11, -1},
               {"Marro1", 3, 40, 3, 2},  {"Marro2", 5, 9, 5, 1},   {"Marro2", 37, 0, 0, 0},
               {"Marro2", 12, -1, 12, 0}};
  for (const Case& c : cases) {
    Game g;
    resume(g, c.scene, c.image, c.text);
    g.run(at(kResumeTap, "tap"), 3);
    std::string what =
        std::string(c.scene) + " " + std::to_string(c.image) + "/" + std::to_string(c.text);
    EXPECT_NEAR(g.first("show", "page" + std::to_string(c.page)), 0, 1e-9) << what;
    EXPECT_EQ(g.store().getInt("saving"), 0) << what;
    EXPECT_NEAR(g.first("show", "savebutton"), 0.5, kFrame) << what;
    auto texts = textsOf(g, "alltext", 0, 0.1);
    if (c.line < 0) {
      EXPECT_TRUE(texts.empty()) << what;
    } else {
      ASSERT_EQ(texts.size(), 1u) << what;
      EXPECT_EQ(texts[0], lineOf(c.scene, c.page, c.line)) << what;
    }
    // Only a page outside the scene is worth a message; nothing else fails.
    bool outside = c.image < 0 || c.image > (std::string(c.scene) == "Marro1" ? 11 : 36);
    EXPECT_EQ(g.errors().size(), outside ? 1u : 0u) << what;
  }
}

TEST(SaveSlot, ASaveOnTheClosingPictureGoesOnToTheNextScene) {
  struct Case {
    const char* scene;
    int page;
    const char* next;
  } cases[] = {{"Marro", 25, "Marro1"}, {"Marro1", 11, "Marro2"}};
  for (const Case& c : cases) {
    Game g;
    resume(g, c.scene, c.page, 0);
    // The chapter's end card comes with the closing picture; the load waits for a tap on it.
    g.run(at(1, "tap") + at(1.8, "tap") + at(kCardTap, "tap"), kCardTap + 0.5);
    EXPECT_NEAR(g.first("load", c.next), kCardTap, kFrame) << c.scene;
    EXPECT_EQ(g.store().getInt("saving"), 0) << c.scene;
    EXPECT_TRUE(g.events("show", "alltext").empty()) << c.scene;  // a picture without text
    EXPECT_TRUE(g.errors().empty()) << c.scene;
  }
}

// Marro ----------------------------------------------------------------------------------------

TEST(MarroScene, FreshStartAndTheFirstReveal) {
  Game g;
  ASSERT_TRUE(g.start("Marro"));
  g.run(at(0.7, "tap") + at(1, "tap") + at(2, "tap") + at(3, "tap") + at(5, "tap") + at(6, "tap") +
            at(8, "tap") + at(9, "tap"),
        15);
  EXPECT_TRUE(g.errors().empty());
  expectTimeline(g, 0,
                 {{"show", "page0", 0},
                  {"set", "Marro0", 0},
                  {"show", "Text_0", 0.5},
                  {"show", "Black (1)", 0.5}},
                 "start");
  EXPECT_EQ(textsOf(g, "Text_0", 0, 3),
            (std::vector<std::string>{lineOf("Marro", 0, 0), lineOf("Marro", 0, 1)}));
  expectTimeline(g, 3,
                 {{"hide", "Text_0", 0},
                  {"show", "savebutton", 0},
                  {"show", "page1", 0},
                  {"show", "Text_1", 1.5}},
                 "page 0 ends");
  expectTimeline(g, 6, {{"play", "ads", 0}, {"show", "page2", 0}, {"show", "textimage2", 1.5}},
                 "page 1 ends");
  expectTimeline(g, 9,
                 {{"hide", "textimage2", 0},
                  {"show", "page3", 0.5},
                  {"play", "page3", 0.5},  // the crash's explosions are heard with them
                  {"show", "page4", 2.0},
                  {"play", "page4", 2.0},
                  {"show", "page5", 3.25},
                  {"show", "Text_5", 5.5}},
                 "page 2 ends");
}

// Resumed on page 22: one tap writes its line, the next opens the choice at +1.5 s.
double openChoice(Game& g) {
  // The second tap, at 2 s, ends page 22, and the buttons come 1.5 s later at 3.5 s. That time is
  // returned, while the clock already stands at 4 s; a caller has to add at least 0.5 s or its
  // input would lie in the past.
  resume(g, "Marro", 22, 0);
  g.run(at(1, "tap") + at(2, "tap"), 4);
  return 3.5;
}

TEST(MarroScene, TheDeathAnswer) {
  Game g;
  double open = openChoice(g);
  expectTimeline(g, 2, {{"show", "right", 1.5}, {"show", "left", 1.5}}, "choice");
  double press = open + 0.5;
  // The game-over card comes with the death's picture; the menu waits for a tap on it.
  g.run(at(press, "press left") + at(press + 1.0, "tap") + at(press + 3, "tap") +
            at(press + 4, "tap") + at(press + 5.5, "tap") + at(press + 4 + kCardTap, "tap"),
        press + 4 + kCardTap + 0.5);
  EXPECT_TRUE(g.errors().empty());
  expectTimeline(g, press,
                 {{"show", "death1_1", 0},
                  {"show", "page23", 1.75},
                  {"show", "Text_23", 2.5},
                  {"show", "death1_3", 4},
                  {"stop", "ads", 4},
                  {"load", "Start", 4 + kCardTap}},
                 "death");
  // The tap 1 s after the press was refused; page 23's line came with the tap at +3 s.
  EXPECT_EQ(textsOf(g, "Text_23", press, press + 6),
            std::vector<std::string>{lineOf("Marro", 23, 0)});
}

TEST(MarroScene, ASaveJustAfterAnAnswerStoresThePageOnDisplay) {
  // In the 1.75 s between an answer and its page change page 22 is still on display; a save
  // there returns to it, so that loading offers the choice again (and never plays the death
  // page for the answer that survives).
  for (const char* answer : {"right", "left"}) {
    Game g;
    double press = openChoice(g) + 0.5;
    // The save comes at +1.0 s and the run stops at +1.5 s, both ahead of the page change at +1.75
    // s.
    g.run(at(press, std::string("press ") + answer) + at(press + 1.0, "press savebutton"),
          press + 1.5);
    EXPECT_EQ(g.store().getString("Scenes"), "Marro") << answer;
    EXPECT_EQ(g.store().getInt("image"), 22) << answer;

    Game again;
    // A second game is resumed with the text number just saved, so the test covers what the save
    // wrote as well as how it is read back.
    resume(again, "Marro", 22, g.store().getInt("text"));
    // "right" is pressed whichever answer was given before the save: the saved point must offer
    // the choice afresh, at 3.5 s, as in openChoice.
    again.run(at(1, "tap") + at(2, "tap") + at(4, "press right"), 4.5);
    EXPECT_NEAR(again.first("show", "right"), 3.5, kFrame) << answer;
    EXPECT_NEAR(again.first("show", "live1"), 4.0, kFrame) << answer;
    EXPECT_TRUE(again.events("show", "page23").empty()) << answer;
  }
}

TEST(MarroScene, TheSurvivingAnswerLeadsToTheNextScene) {
  Game g;
  double press = openChoice(g) + 0.5;
  std::string in = at(press, "press right");
  for (int i = 0; i < 5; ++i)
    in += at(press + 3 + i, "tap");
  // The closing picture brings the chapter's end card; the next scene waits for a tap on it.
  in += at(press + 7 + kCardTap, "tap");
  g.run(in, press + 7 + kCardTap + 0.5);
  EXPECT_TRUE(g.errors().empty());
  expectTimeline(g, press,
                 {{"show", "live1", 0},
                  {"hide", "page23", 1.75},
                  {"show", "page24", 1.75},
                  {"show", "Text_24", 2.5},
                  {"show", "page25", 7},
                  {"load", "Marro1", 7 + kCardTap}},
                 "survival");
  EXPECT_TRUE(g.events("show", "page23").empty());
  EXPECT_EQ(textsOf(g, "Text_24", press, press + 10).size(), 4u);
}

// The item rounds ------------------------------------------------------------------------------

struct RoundCase {
  // Also the prefix of the round's texts in the script: "roundone" with ".livetext" names the text
  // of a win.
  const char* round;
  // The page whose end opens the round. A win leads to the page after it.
  int page;
  const char* win;
  // Offsets from the press, in rising order. The last entry must be the show of "alltextimage"
  // that hands the pages back, since the win test splits it off and takes the length of the
  // sequence from it.
  std::vector<Expect> winTimeline;
  const char* lose;
  const char* loseText;  // the death text's name in the script
  // Offsets from the press, ending with the load of the menu.
  std::vector<Expect> loseTimeline;
};

// The rounds come in two rhythms. In the first five a win shows the next page 2 s after the text
// and the box 1.5 s after that (text 3, page 5, box 6.5). In the last two the gaps are 2.85 s and
// 1.15 s (text 2, page 4.85, box 6). A loss loads the menu 5.5 s after its text in every round.
const RoundCase kRounds[] = {
    {"roundone",
     2,
     "shield",
     {{"show", "dead1", 0},
      {"show", "live1", 1},
      {"show", "dead3", 2},
      {"text", "alltext", 3},
      {"hide", "alltext", 3.85},
      {"show", "page3", 5},
      {"show", "alltextimage", 6.5}},
     "umbrella",
     "umbrelladeadtext",
     {{"show", "dead1", 0},
      {"stop", "ads", 1},
      {"show", "dead2", 1},
      {"show", "dead3", 2},
      {"text", "alltext", 3},
      {"hide", "alltext", 4.5},
      {"load", "Start", 8.5}}},
    {"roundtwo",
     3,
     "umbrella2",
     {{"show", "dead4", 0},
      {"show", "live2", 1},
      {"show", "dead6", 2},
      {"text", "alltext", 3},
      {"hide", "alltext", 3.85},
      {"show", "page4", 5},
      {"show", "alltextimage", 6.5}},
     "mask2",
     "masktext",
     {{"show", "dead4", 0},
      {"show", "dead5", 1},
      {"stop", "ads", 1},
      {"show", "dead6", 2},
      {"text", "alltext", 3},
      {"hide", "alltext", 4.5},
      {"load", "Start", 8.5}}},
    {"roundthree",
     4,
     "medicine2",
     {{"show", "dead7", 0},
      {"show", "live3", 1},
      {"text", "alltext", 3},
      {"hide", "alltext", 3.85},
      {"show", "page5", 5},
      {"show", "alltextimage", 6.5}},
     "nothing",
     "mirrortext",
     {{"show", "dead7", 0},
      {"show", "dead8", 1},
      {"show", "dead9", 2},
      {"text", "alltext", 3},
      {"hide", "alltext", 5},
      {"load", "Start", 8.5}}},
    {"roundfour",
     5,
     "mirror4",
     {{"show", "live4", 0},
      {"text", "alltext", 2},
      {"hide", "alltext", 2.85},
      {"show", "page6", 4},
      {"show", "alltextimage", 5.5}},
     "reason",
     "mirrortext",
     {{"show", "dead10", 0},
      {"show", "dead11", 1},
      {"text", "alltext", 2},
      {"hide", "alltext", 4},
      {"load", "Start", 7.5}}},
    {"roundfive",
     6,
     "mask5",
     {{"show", "live5", 0},
      {"text", "alltext", 2},
      {"hide", "alltext", 2.85},
      {"show", "page7", 4},
      {"show", "alltextimage", 5.5}},
     "dance",
     "mirrortext",
     {{"show", "dead12", 0},
      {"show", "dead13", 1},
      {"text", "alltext", 2},
      {"hide", "alltext", 4},
      {"load", "Start", 7.5}}},
    {"roundsix",
     7,
     "reason6",
     {{"show", "live6", 0},
      {"text", "alltext", 2},
      {"hide", "alltext", 3.5},
      {"show", "page8", 4.85},
      {"show", "alltextimage", 6}},
     "nothing6",
     "mirrortext",
     {{"show", "dead14", 0},
      {"show", "dead15", 1},
      {"text", "alltext", 2},
      {"hide", "alltext", 4},
      {"load", "Start", 7.5}}},
    {"roundseven",
     8,
     "glasses7",
     {{"show", "live7", 0},
      {"text", "alltext", 2},
      {"hide", "alltext", 3.5},
      {"show", "page9", 4.85},
      {"show", "alltextimage", 6}},
     "nothing7",
     "mirrortext",
     {{"show", "dead16", 0},
      {"show", "dead17", 1},
      {"text", "alltext", 2},
      {"hide", "alltext", 4},
      {"load", "Start", 7.5}}},
};

// Resumes on the round's page with its last line passed, so one tap brings the panel and, 1.5 s
// later, its buttons; returns when the buttons are up.
double openRound(Game& g, const RoundCase& r) {
  int lines = static_cast<int>(script("Marro1").pages.at(static_cast<std::size_t>(r.page)).size());
  resume(g, "Marro1", r.page, lines);
  g.run(at(kResumeTap, "tap"), 4.5);
  return 4.5;
}

TEST(ItemRounds, AWinHandsThePagesBack) {
  for (const RoundCase& r : kRounds) {
    Game g;
    double press = openRound(g, r) + 0.5;
    std::string in = at(press, std::string("press ") + r.win);
    // Taps during the sequence do nothing; the first after it shows the new page's line 1.
    for (double t = press + 0.9; t < press + r.winTimeline.back().after; t += 0.9)
      in += at(t, "tap");
    double after = press + r.winTimeline.back().after + kTapAfterShow;
    in += at(after, "tap");
    g.run(in, after + 0.5);
    EXPECT_TRUE(g.errors().empty()) << r.round;
    // The last entry is the hand-back: the box shown again by the controller's textshow.
    std::vector<Expect> steps(r.winTimeline.begin(), r.winTimeline.end() - 1);
    expectTimeline(g, press, steps, r.round);
    double handback = -1;
    for (const json& e : g.events("show", "alltextimage"))
      if (e["t"].get<double>() < after - 0.1) handback = e["t"].get<double>() - press;
    EXPECT_NEAR(handback, r.winTimeline.back().after, kFrame) << r.round;
    auto texts = textsOf(g, "alltext", press, after + 0.5);
    ASSERT_EQ(texts.size(), 3u) << r.round;
    EXPECT_EQ(texts[0], script("Marro1").texts.at(std::string(r.round) + ".livetext"));
    EXPECT_EQ(texts[1], lineOf("Marro1", r.page + 1, 0)) << r.round;
    EXPECT_EQ(texts[2], lineOf("Marro1", r.page + 1, 1)) << r.round;
    EXPECT_EQ(g.store().getInt("donttouch"), 0) << r.round;
    EXPECT_TRUE(g.events("stop", "ads").empty()) << r.round;
  }
}

TEST(ItemRounds, AWrongItemKillsTheHeroAndReturnsToTheMenu) {
  for (const RoundCase& r : kRounds) {
    Game g;
    double press = openRound(g, r) + 0.5;
    g.run(
        at(press, std::string("press ") + r.lose) + at(press + 0.4, std::string("press ") + r.win),
        press + 6.5);
    EXPECT_TRUE(g.errors().empty()) << r.round;
    // The menu comes when asked for, but not before a tap lets the game-over card go.
    const std::string card = "gameover" + std::to_string(&r - kRounds + 1);
    ASSERT_GT(g.first("show", card), press) << r.round;
    const double letGo = g.first("show", card) + kCardTap;
    EXPECT_GE(letGo, press + r.loseTimeline.back().after) << r.round;
    g.run(at(letGo - 0.3, "tap") + at(letGo, "tap"), letGo + 0.5);
    EXPECT_NEAR(g.first("load", "Start"), letGo, kFrame) << r.round;
    std::vector<Expect> steps(r.loseTimeline.begin(), r.loseTimeline.end() - 1);
    expectTimeline(g, press, steps, r.round);
    auto texts = textsOf(g, "alltext", press, press + 9);
    ASSERT_EQ(texts.size(), 2u) << r.round;
    EXPECT_EQ(texts[0], script("Marro1").texts.at(std::string(r.round) + "." + r.loseText));
    EXPECT_EQ(texts[1], "胜败乃兵家常事，请大侠重新来过");
    EXPECT_EQ(g.store().getInt("donttouch"), 0) << r.round;
    // The second press found the buttons already hidden.
    EXPECT_EQ(g.events("press").size(), 1u) << r.round;
  }
}

TEST(ItemRounds, TheMusicButtonSilencesTheSceneForGood) {
  Game g;
  // A fresh start rather than a resume, so that the music starts in the ordinary way before the
  // button stops it at 3 s.
  ASSERT_TRUE(g.start("Marro1"));
  std::string in = at(0.5, "press musicbutton") + at(3, "press musicbutton");  // hidden at first
  for (double t = 4; t < 24; t += 1)
    in += at(t, "tap");
  g.run(in, 24);
  EXPECT_TRUE(g.errors().empty());
  EXPECT_EQ(g.events("press", "musicbutton").size(), 1u);
  EXPECT_NEAR(g.first("stop", "ads"), 3, kFrame);
  EXPECT_EQ(g.events("play", "ads").size(), 1u);    // at 1 s, never again
  // This also proves that the taps got as far as page 2; without it, a single play event could
  // merely mean that the scene had stood still.
  EXPECT_EQ(g.events("show", "page2").size(), 1u);  // the later pages start no music
}

// Marro2 ---------------------------------------------------------------------------------------

TEST(MarroFinale, AWrongTurnInTheMazeIsDeath) {
  Game g;
  resume(g, "Marro2", 7, 1);
  g.run(at(kResumeTap, "tap") + at(4, "press front") + at(5.5, "tap") + at(4 + kCardTap, "tap"), 8);
  expectTimeline(g, kResumeTap, {{"show", "front", 1.0}, {"show", "left", 1.0}}, "maze");
  // The game-over card comes with the death's picture; the menu waits for a tap on it.
  expectTimeline(g, 4, {{"stop", "ads", 0}, {"show", "die", 0}, {"load", "Start", kCardTap}},
                 "death");
  // And the right turn leads on, the lock released at once.
  Game h;
  resume(h, "Marro2", 7, 1);
  h.run(at(kResumeTap, "tap") + at(4, "press left"), 7);
  expectTimeline(h, 4, {{"show", "page8", 0}, {"text", "alltext", 1.9}, {"show", "alltext", 2.0}},
                 "right turn");
  EXPECT_EQ(h.store().getInt("donttouch"), 0);
}

TEST(MarroFinale, WireButtonsAreRelabelledByTheFirstCut) {
  struct Case {
    const char* wire;
    const char* relabelled;  // the label that reads "蓝线" afterwards, or null
  } cases[] = {{"red", "redText"}, {"green", "greenText"}, {"blue", nullptr}};
  for (const Case& c : cases) {
    Game g;
    resume(g, "Marro2", 24, 1);
    // Tap ends page 24; cut shown, wires 2 s later; pressed at 5 s.
    g.run(at(kResumeTap, "tap") + at(5, std::string("press ") + c.wire) + at(5.5, "tap") +
              at(12.3, "tap") + at(18.6, "tap"),
          22);
    EXPECT_TRUE(g.errors().empty()) << c.wire;
    expectTimeline(g, kResumeTap, {{"show", "cut", 0}, {"show", "red", 2}, {"show", "blue", 2}},
                   c.wire);
    expectTimeline(g, 5,
                   {{"show", "boom1", 1},
                    {"play", "boom1", 1},
                    {"show", "boom2", 3},
                    {"play", "boom2", 3},
                    {"show", "page25", 4.5},
                    {"text", "alltext", 6},
                    {"show", "alltext", 6.1}},
                   c.wire);
    for (const char* label : {"redText", "greenText"}) {
      auto t = textsOf(g, label, 0, 12);
      if (c.relabelled && std::string(label) == c.relabelled) {
        ASSERT_EQ(t.size(), 1u) << c.wire;
        EXPECT_EQ(t[0], "蓝线");
        EXPECT_NEAR(g.first("text", label), 6.5, kFrame);
      } else {
        EXPECT_TRUE(t.empty()) << c.wire << " " << label;
      }
    }
    // Page 25's dispatch: the overlay, the black, page 26 and the tint.
    expectTimeline(g, 12.3,
                   {{"show", "loading", 1.5},
                    {"show", "loadingblack", 2.5},
                    {"show", "page26", 4.0},
                    {"tint", "loading", 4.5},
                    {"text", "alltext", 5.0}},
                   c.wire);
    expectTimeline(g, 18.6, {{"show", "red", 1.5}, {"show", "green", 1.5}}, c.wire);
    EXPECT_TRUE(g.events("show", "blue").size() == 1u) << c.wire;
  }
}

TEST(MarroFinale, SecondAndLastWire) {
  Game g;
  resume(g, "Marro2", 26, 0);
  g.run(at(kResumeTap, "tap") + at(4.5, "press green"), 10);
  expectTimeline(g, 4.5,
                 {{"show", "boom3", 1},
                  {"play", "boom3", 1},
                  {"text", "greenText", 1.5},
                  {"show", "boom4", 3},
                  {"play", "boom4", 3},
                  {"show", "page27", 4.5}},
                 "second cut");
  EXPECT_EQ(textsOf(g, "greenText", 0, 10), std::vector<std::string>{"最后一根线"});
  Game h;
  resume(h, "Marro2", 29, 0);
  h.run(at(kResumeTap, "tap") + at(4.5, "press green"), 15);
  EXPECT_TRUE(h.pressable("green") == false);
  expectTimeline(h, 4.5,
                 {{"show", "boom5", 1},
                  {"play", "boom5", 1},
                  {"stop", "ads3", 1},
                  {"show", "boom6", 2},
                  {"play", "boom6", 2},
                  {"show", "boom7", 4},
                  {"play", "boom7", 4},
                  {"show", "boom2", 6},
                  {"play", "boom2", 6},
                  {"show", "page30", 7.5},
                  {"text", "alltext", 9},
                  {"show", "alltext", 9.1}},
                 "last wire");
  EXPECT_TRUE(h.events("show", "red").empty());
}

TEST(MarroFinale, EndingsAndTheEndOfTheRoute) {
  Game g;
  g.store().setString("VeskScenes", "Vesk4");
  resume(g, "Marro2", 32, 2);
  double tap = kResumeTap;
  std::string in = at(tap, "tap");
  for (double t = tap + 1; t < tap + 27.9; t += 1)
    in += at(t, "tap");  // all refused
  double page33 = tap + 28 + kTapAfterShow;
  for (int i = 0; i < 5; ++i)
    in += at(page33 + i, "tap");  // lines 1..4, then the dispatch
  double second = page33 + 4;
  double page34 = second + 5.5 + kTapAfterShow;
  constexpr double kPageTurn = 2 + kTapAfterShow;  // a page's first line is shown 2 s after
  for (int i = 0; i < 4; ++i)
    in += at(page34 + i * kPageTurn, "tap");  // pages 34, 35 and 36
  // Page 36's end marker, readable 2.28 s after the tap that brought it, comes with the route's
  // end card: the tap that ends the route waits for the card.
  double end = page34 + 3 * kPageTurn + 2.3 + kCardTap;
  in += at(end - 1, "tap") + at(end, "tap");
  g.run(in, end + 1);
  EXPECT_TRUE(g.errors().empty());
  expectTimeline(g, tap,
                 {{"set", "donttouch", 0.5},
                  {"show", "ending0", 0.5},
                  {"play", "cars", 0.5},
                  {"show", "ending1", 2.0},
                  {"play", "ads4", 6.5},
                  {"show", "blackfrond", 6.5},
                  {"hide", "ending0", 7.5},
                  {"show", "blackall", 8.5},
                  {"hide", "blackall", 9.5},
                  {"show", "endingtext", 18.0},
                  {"show", "ending9", 24.5},
                  {"show", "page33", 26.0},
                  {"text", "alltext", 27.9},
                  {"show", "alltext", 28.0}},
                 "first ending");
  EXPECT_EQ(textsOf(g, "alltext", tap, page33 - 0.5),
            std::vector<std::string>{lineOf("Marro2", 33, 0)});
  expectTimeline(g, second,
                 {{"show", "endloading", 1.5},
                  {"show", "blackall", 2.5},
                  {"show", "page34", 3.5},
                  {"text", "alltext", 5.4}},
                 "second ending");
  EXPECT_EQ(g.store().getInt("marropass"), 1);
  EXPECT_EQ(g.store().getString("VeskScenes"), "Vesk");
  EXPECT_NEAR(g.first("load", "Start"), end, kFrame);
  EXPECT_NEAR(g.events("set", "marropass")[0]["t"].get<double>(), end, kFrame);
}

}  // namespace

namespace {

// A second tap before a page's choice is offered must not run the dispatch again: its buttons
// would come up a second time after the choice was made.
TEST(MarroChoices, ButtonsAreOfferedOncePerPage) {
  struct Case {
    const char* scene;
    int page, text;
    const char* button;  // pressed once the buttons are up
    const char* shown;   // a button of the page's set
  } cases[] = {{"Marro1", 2, 4, "shield", "umbrella"},
               {"Marro1", 9, 4, "qian", "hou"},
               {"Marro2", 26, 0, "green", "red"},
               {"Marro2", 7, 1, "left", "back"}};
  for (const Case& c : cases) {
    Game g;
    resume(g, c.scene, c.page, c.text);
    g.run(at(kResumeTap, "tap") + at(3.25, "tap") + at(4.5, std::string("press ") + c.button), 8);
    std::string what = std::string(c.scene) + " page " + std::to_string(c.page);
    EXPECT_TRUE(g.errors().empty()) << what;
    EXPECT_EQ(g.events("show", c.shown).size(), 1u) << what;
    EXPECT_FALSE(g.pressable(c.shown)) << what;
  }
}

}  // namespace
