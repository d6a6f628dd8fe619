// The comforts of a time-loop story over the shipped scenes: read marks kept across runs,
// fast-forward of what was read, auto-advance, the backlog, the settings and the loop record.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "reader/settings.hpp"
#include "shell/alpha.hpp"
#include "support/harness.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using testing_support::at;
using testing_support::Game;
using testing_support::json;
using testing_support::kFrame;
using testing_support::lineOf;
using testing_support::script;

using testing_support::TempDir;

std::unique_ptr<plat::Store> openStore(const std::string& file) {
  std::vector<std::string> messages;
  return plat::Store::open(file, shell::keyKind, messages);
}

using testing_support::readerOf;

// Reads `scene` by hand, a tap every `every` seconds, until it is left or `until`.
void readByHand(Game& g, const std::string& scene, double every, double until) {
  ASSERT_TRUE(g.start(scene));
  g.play(
      every, [&] { return !g.inScene(scene); }, until);
}

// The line shown in the scene's story label now.
std::string shownLine(Game& g) {
  return readerOf(g).story()->text->label->text;
}

TEST(Comforts, ReadMarksAreKeptAcrossRunsApartFromTheProgress) {
  TempDir dir;
  {
    Game g;
    g.useStore(openStore((dir.path / "progress.db").string()));
    readByHand(g, "Vesk6", 1.1, 6.0);  // lines 0 to 5 of its one page
  }
  auto s = openStore((dir.path / "progress.db").string());
  const auto& read = s->table("read");
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(read.count("Vesk6/0/" + std::to_string(i)), 1u) << i;
  EXPECT_EQ(read.count("Vesk6/0/6"), 0u);
  // Not among the progress keys, and not in the save slot.
  for (const auto& [key, v] : s->values())
    EXPECT_EQ(key.find('/'), std::string::npos) << key;
  EXPECT_FALSE(s->has("Scenes"));
  // A new game keeps them.
  Game g;
  g.useStore(std::move(s));
  ASSERT_TRUE(g.start());
  g.run(at(2.5, "press newgame"), 4);
  EXPECT_EQ(g.store().table("read").count("Vesk6/0/4"), 1u);
}

TEST(Comforts, FastForwardPassesWhatWasReadWithNoTapAndStopsAtTheFirstUnreadLine) {
  Game g;
  readByHand(g, "Vesk4", 1.0, 400);
  ASSERT_TRUE(g.inScene("Start"));
  // Read again: fast-forward alone takes it to its end.
  ASSERT_TRUE(g.start("Vesk4"));
  g.run(at(1, "press skip"), 200);
  // It stops at the chapter's end card, which waits for the player's tap.
  EXPECT_TRUE(readerOf(g).cardHolding());
  EXPECT_FALSE(readerOf(g).skipping());
  g.run(at(200.1, "tap"), 200.5);
  EXPECT_TRUE(g.inScene("Start"));
  EXPECT_TRUE(g.errors().empty());

  // A chapter read only to its page 2: fast-forward stops on page 3's first line.
  Game h;
  readByHand(h, "Vesk4", 1.0, 18);
  ASSERT_TRUE(h.inScene("Vesk4"));
  const int readTo = readerOf(h).story()->nowimage;
  ASSERT_GE(readTo, 2);
  ASSERT_TRUE(h.start("Vesk4"));
  h.run(at(1, "press skip"), 60);
  EXPECT_FALSE(readerOf(h).skipping());
  const auto* c = readerOf(h).story();
  EXPECT_GE(c->nowimage, readTo);
  const auto lines = c->GetList(c->nowimage);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), shownLine(h)), 1);
  EXPECT_EQ(h.store().table("read").count("Vesk4/" + std::to_string(c->nowimage) + "/" +
                                          std::to_string(c->nowtext)),
            1u);  // it has been read now
}

TEST(Comforts, FastForwardAndAutoStopAtChoicesAndItemRounds) {
  // Read to the choice, then fast-forwarded: it stops with the choice open, and not before its
  // buttons are up (Marro2's maze buttons come a while after the question).
  const struct {
    const char* scene;
    const char* button;
  } cases[] = {{"Vesk5", "run"}, {"Marro2", "left"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    Game g;
    ASSERT_TRUE(g.start(c.scene));
    g.play(
        2.4, [&] { return g.pressable(c.button); }, 300);
    ASSERT_TRUE(g.pressable(c.button));
    ASSERT_TRUE(g.start(c.scene));
    g.run(at(0.05, "press skip"), 0.1);
    ASSERT_TRUE(readerOf(g).skipping());
    for (int i = 0; i < 60 * 120 && readerOf(g).skipping(); ++i)
      g.rt().frame(1.0 / 60, {});
    EXPECT_FALSE(readerOf(g).skipping());
    EXPECT_TRUE(g.pressable(c.button));
    EXPECT_FALSE(readerOf(g).story()->question().empty());
  }

  // "Marro1" with auto-advance: it reads on by itself and stops at round one's items.
  Game h;
  ASSERT_TRUE(h.start("Marro1"));
  h.run(at(3, "press auto"), 120);
  EXPECT_FALSE(readerOf(h).autoing());
  EXPECT_TRUE(h.pressable("shield"));
  EXPECT_EQ(readerOf(h).story()->nowimage, 2);
}

TEST(Comforts, AutoAdvanceWaitsThroughALockedSequence) {
  Game g;
  ASSERT_TRUE(g.start("Vesk"));
  g.run(at(1, "press auto"), 120);
  EXPECT_TRUE(readerOf(g).cardHolding()) << "the chapter was read to its end card by itself";
  EXPECT_FALSE(readerOf(g).autoing());
  g.run(at(120.1, "tap"), 120.5);
  EXPECT_TRUE(g.inScene("Start"));
  EXPECT_TRUE(g.errors().empty());
  // No tap during the crash's 4.1 s, and each line stayed up for its reading time.
  const double crash = g.first("show", "die1") - 1.0;
  for (const json& e : g.events("tap")) {
    double t = e["t"].get<double>();
    EXPECT_FALSE(t > crash && t < crash + 4.1) << t;
  }
  auto texts = testing_support::textsOf(g, "alltext", 0, 120);
  EXPECT_GE(texts.size(), 8u);
}

TEST(Comforts, TheBacklogPausesTheGameAndListsTheLinesInOrder) {
  Game g;
  ASSERT_TRUE(g.start("Vesk6"));
  g.run(at(1.1, "tap") + at(2.1, "tap") + at(3.1, "tap") + at(4, "press log"), 4.5);
  ASSERT_TRUE(g.rt().paused());
  const double stood = g.rt().clock();
  g.run(at(6, "tap"), 0);  // a tap behind the panel reads nothing on
  for (int i = 0; i < 120; ++i)
    g.rt().frame(1.0 / 60, {});
  EXPECT_NEAR(g.rt().clock(), stood, 1e-9);
  auto lines = script("Vesk6").pages[0];
  std::string want = lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3];
  EXPECT_EQ(g.rt().findOverlay("backlogtext")->label->text, want);
  // Closed, the game goes on from where it stood.
  plat::Object* close = g.rt().findOverlay("close");
  ASSERT_NE(close, nullptr);
  g.rt().frame(1.0 / 60,
               {true, close->rect.x + close->rect.w / 2, close->rect.y + close->rect.h / 2});
  EXPECT_FALSE(g.rt().paused());
  g.rt().frame(1.0 / 60, {});
  EXPECT_GT(g.rt().clock(), stood);
  EXPECT_EQ(shownLine(g), lines[3]);
}

TEST(Comforts, SettingsAreAppliedAtOnceAndKeptAcrossRuns) {
  TempDir dir;
  {
    Game g;
    g.useStore(openStore((dir.path / "progress.db").string()));
    ASSERT_TRUE(g.start("Vesk3"));
    g.run(at(1, "press settings") + at(1.5, "press setting_sizetoggle") +
              at(2, "press setting_musicdown") + at(2.5, "press setting_mutetoggle") +
              at(3, "press close"),
          3.5);
    EXPECT_FALSE(g.rt().paused());
    EXPECT_EQ(g.rt().find("alltext")->label->size, 52);  // applied at once
  }
  Game g;
  g.useStore(openStore((dir.path / "progress.db").string()));
  ASSERT_TRUE(g.start("Vesk3"));
  EXPECT_EQ(reader::setting(g.store(), "size"), 1);
  EXPECT_EQ(reader::setting(g.store(), "music"), 70);
  EXPECT_EQ(reader::setting(g.store(), "mute"), 1);
  EXPECT_EQ(g.rt().find("alltext")->label->size, 52);
  // The box has grown upwards to hold the larger rows, its foot where it was.
  const plat::Object* box = g.rt().find("alltextimage");
  EXPECT_NEAR(box->rect.y + box->rect.h, 1762, 1);
  EXPECT_LT(box->rect.y, 1472);
}

TEST(Comforts, TheLoopRecordKeepsTheDeathsFoundAndTheirCount) {
  Game g;
  // The wrong answer in "Marro", then a wrong turn in the maze.
  testing_support::resume(g, "Marro", 22, 0);
  // Each death's game-over card waits for a tap before the menu.
  using testing_support::kCardTap;
  g.run(at(1, "tap") + at(2, "tap") + at(4, "press left") + at(7, "tap") + at(8, "tap") +
            at(8 + kCardTap, "tap"),
        8 + kCardTap + 0.5);
  ASSERT_TRUE(g.inScene("Start"));
  testing_support::resume(g, "Marro2", 7, 1);
  const double now = g.rt().clock();
  g.run(at(now + testing_support::kResumeTap, "tap") + at(now + 4, "press front") +
            at(now + 4 + kCardTap, "tap"),
        now + 4 + kCardTap + 0.5);
  ASSERT_TRUE(g.inScene("Start"));
  const auto& record = g.store().table("record");
  EXPECT_EQ(record.at("deaths"), "2");
  EXPECT_EQ(record.count("death.gameover_marro"), 1u);
  EXPECT_EQ(record.count("death.gameover_maze"), 1u);
  // On the menu's loop record: the two found, the others still locked.
  g.run(at(g.rt().clock() + 2.5, "press looprecord"), g.rt().clock() + 3);
  ASSERT_TRUE(g.rt().paused());
  auto shows = [&](const std::string& card) {
    return g.rt().findOverlay("deathcard_" + card + "_picture") != nullptr;
  };
  EXPECT_TRUE(shows("gameover_marro"));
  EXPECT_TRUE(shows("gameover_maze"));
  for (int round = 1; round <= 7; ++round)
    EXPECT_FALSE(shows("gameover" + std::to_string(round))) << round;
  EXPECT_NE(g.rt().findOverlay("recordsummary")->label->text.find('2'), std::string::npos);
}

// The trace a play leaves, without what the reader's overlay shows of itself, the taps, and
// the moments.
std::vector<std::string> sceneTrace(Game& g) {
  static const std::set<std::string> overlay = {
      "nextmark", "nexthint",   "platetext", "question",   "questiontext", "endcard",
      "endtitle", "endcredits", "notice",    "noticetext", "skip"};
  std::vector<std::string> out;
  for (json e : g.events()) {
    if (e["ev"] == "tap" || (e.contains("obj") && overlay.count(e["obj"]))) continue;
    e.erase("t");
    e.erase("frame");
    out.push_back(e.dump());
  }
  return out;
}

TEST(Comforts, AFastForwardedChapterIsTheSamePlayAsTappedByHand) {
  // "Vesk3" read once; then fast-forwarded, and again by a hand that taps as soon as a tap is
  // taken (fast-forward keeps its own pace, a finger waits for each line to be read): but for
  // their moments both plays are the same.
  Game first;
  readByHand(first, "Vesk3", 1.0, 300);
  ASSERT_TRUE(first.inScene("Start"));
  auto marks = first.store().table("read");

  Game skipped;
  for (const auto& [k, v] : marks)
    skipped.store().put("read", k, v);
  ASSERT_TRUE(skipped.start("Vesk3"));
  skipped.run(at(0.5, "press skip"), 200);
  ASSERT_TRUE(readerOf(skipped).cardHolding());  // the end card waits for the player
  skipped.run(at(200.1, "tap"), 200.5);
  ASSERT_TRUE(skipped.inScene("Start"));
  ASSERT_FALSE(skipped.events("tap").empty());

  Game byHand;
  ASSERT_TRUE(byHand.start("Vesk3"));
  while (byHand.inScene("Vesk3") && byHand.rt().clock() < 300) {
    const bool now = readerOf(byHand).story()->acceptsTap();
    byHand.step(now ? plat::PointerInput{true, 540, 960} : plat::PointerInput{});
  }
  ASSERT_TRUE(byHand.inScene("Start"));
  EXPECT_EQ(sceneTrace(skipped), sceneTrace(byHand));
}

}  // namespace

namespace {

TEST(Comforts, TheBacklogTurnsAScreenAtATime) {
  Game g;
  ASSERT_TRUE(g.start("Vesk5"));
  g.play(
      1.1, [&] { return readerOf(g).story()->nowimage >= 20; }, 400);
  g.run(at(g.rt().clock() + 0.5, "press log"), g.rt().clock() + 0.6);
  ASSERT_TRUE(g.rt().paused());
  const plat::Object* text = g.rt().findOverlay("backlogtext");
  // Page by page up to the oldest line: each page shows the lines before the one below it, and
  // all of them together are the lines read, in order, each once.
  std::vector<std::string> pages{text->label->text};
  for (int i = 0; i < 40; ++i) {
    g.run(at(g.rt().clock(), "press logup"), g.rt().clock());
    if (text->label->text == pages.back()) break;
    pages.push_back(text->label->text);
  }
  std::string all;
  for (auto it = pages.rbegin(); it != pages.rend(); ++it)
    all += (all.empty() ? "" : "\n") + *it;
  std::string read;
  for (const json& e : g.events("text", "alltext"))
    if (read.find(e["text"].get<std::string>()) == std::string::npos)
      read += (read.empty() ? "" : "\n") + e["text"].get<std::string>();
  EXPECT_EQ(all, read);
  EXPECT_GT(pages.size(), 2u);
  EXPECT_LT(pages.size() * 3, static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n')))
      << "a screen at a time, not a line";
  // And back down to the newest.
  for (std::size_t i = 1; i < pages.size(); ++i)
    g.run(at(g.rt().clock(), "press logdown"), g.rt().clock());
  EXPECT_EQ(text->label->text, pages.front());
}

TEST(Comforts, BackToTheTitleOnceThePlayerHasSaidSo) {
  // Mid-chapter, in a chapter without saves and in one with them: the question first, and a
  // "no" leaves the game as it was.
  for (const bool saves : {false, true}) {
    Game g;
    if (saves) {
      testing_support::resume(g, "Marro2", 12, 0);
      g.run(at(testing_support::kResumeTap, "tap"), 3);
    } else {
      ASSERT_TRUE(g.start("Vesk6"));
      g.run(at(1.1, "tap"), 2);
    }
    const std::string scene = g.rt().sceneName();
    // Presses 0.2 s apart, from now on (script times go on while a panel holds the game).
    double t = g.rt().clock();
    auto press = [&](const char* name) {
      t += 0.2;
      g.run(at(t, std::string("press ") + name), t + 0.1);
    };
    press("settings");
    press("totitle");
    ASSERT_NE(g.rt().findOverlay("titleconfirm"), nullptr);
    press("totitleno");
    EXPECT_EQ(g.rt().findOverlay("titleconfirm"), nullptr);
    EXPECT_TRUE(g.inScene(scene));
    press("totitle");
    press("totitleyes");
    g.step({});
    EXPECT_TRUE(g.inScene("Start")) << scene;
    EXPECT_FALSE(g.rt().paused());
    EXPECT_TRUE(g.errors().empty());
    // On the menu there is no title to go back to.
    t += 2;
    press("settings");
    EXPECT_EQ(g.rt().findOverlay("totitle"), nullptr);
  }
}

}  // namespace
