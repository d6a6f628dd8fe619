// Reading aloud over the shipped scenes, through the headless backend's speech (which takes a
// voice's time): what is said, in which order, with which reading, and what cuts it off.
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "reader/readings.hpp"
#include "reader/settings.hpp"
#include "reader/voice.hpp"
#include "support/harness.hpp"

namespace {

using testing_support::Game;
using testing_support::json;

void speechOn(Game& g) {
  g.store().put("settings", "speech", "1");
}

std::vector<json> spoken(Game& g) {
  return g.events("speak");
}

// The captions of the buttons of a choice open now, as they show.
std::vector<std::string> captionsNow(Game& g) {
  std::vector<std::string> out;
  const dialogue::PageController* story = testing_support::readerOf(g).story();
  if (!story || story->question().empty()) return out;
  for (std::string_view b : story->choiceButtons()) {
    std::function<const plat::Label*(const plat::Object&)> first =
        [&](const plat::Object& o) -> const plat::Label* {
      if (!o.active) return nullptr;
      if (o.label && !o.label->shown().empty()) return &*o.label;
      for (const auto& c : o.children)
        if (const plat::Label* l = first(*c)) return l;
      return nullptr;
    };
    if (const plat::Object* o = g.rt().find(b))
      if (const plat::Label* l = first(*o)) out.emplace_back(l->shown());
  }
  return out;
}

// Plays like a player who listens: a tap, or a press of the first of `buttons` that can be
// pressed, once the voice has finished and 0.9 s have passed since the last, until `done`.
// Notes each choice's captions as it opens.
bool listen(Game& g, const std::function<bool()>& done, double limit,
            const std::vector<std::string>& buttons,
            std::vector<std::pair<std::string, std::vector<std::string>>>& choices) {
  double last = g.rt().clock();
  std::string question;
  while (!g.rt().quitting() && g.rt().clock() < limit) {
    if (done()) return true;
    const dialogue::PageController* story = testing_support::readerOf(g).story();
    const std::string q = story ? story->question() : std::string();
    // Each choice as it opens, its captions as they stand at its end: by then every button is
    // up.
    if (!q.empty()) {
      if (q != question) choices.push_back({q, {}});
      if (auto now = captionsNow(g); now.size() >= choices.back().second.size())
        choices.back().second = std::move(now);
    }
    question = q;
    plat::PointerInput in;
    if (!g.rt().speaking() && g.rt().clock() - last + 1e-9 >= 0.9) {
      last = g.rt().clock();
      in = {true, 540, 960};
      for (const auto& b : buttons)
        if (g.pressable(b)) {
          const plat::Object* o = g.rt().find(b);
          in = {true, o->rect.x + o->rect.w / 2, o->rect.y + o->rect.h / 2};
          break;
        }
    }
    g.step(in);
  }
  return done();
}

void playListening(Game& g,
                   std::vector<std::pair<std::string, std::vector<std::string>>>& choices) {
  auto reach = [&](const char* scene, double limit, std::vector<std::string> buttons) {
    return listen(
        g, [&] { return g.inScene(scene); }, g.rt().clock() + limit, buttons, choices);
  };
  const auto& right = testing_support::kRightAnswers;
  ASSERT_TRUE(reach("Marro", 10, right.at("Start")));
  ASSERT_TRUE(reach("Marro1", 600, right.at("Marro"))) << g.rt().sceneName();
  ASSERT_TRUE(reach("Marro2", 900, right.at("Marro1"))) << g.rt().sceneName();
  ASSERT_TRUE(reach("Start", 1200, right.at("Marro2"))) << g.rt().sceneName();
  for (const char* s : {"Vesk", "Vesk1", "Vesk2", "Vesk3", "Vesk4", "Vesk5"}) {
    ASSERT_TRUE(reach(s, 10, {"veskroute"})) << s;
    ASSERT_TRUE(reach("Start", 1200, {"run"})) << s;
  }
}

// The story lines of each scene, by scene.
std::map<std::string, std::set<std::string>> scriptLines() {
  std::map<std::string, std::set<std::string>> out;
  for (const std::string& scene : game::sceneNames()) {
    std::string error;
    if (auto s = dialogue::loadScript(ONEMORE_TEST_ASSETS, scene, error))
      for (const auto& page : s->pages)
        out[scene].insert(page.begin(), page.end());
  }
  return out;
}

// Whether `want` comes in `said` in this order (with other things said between).
void expectInOrder(const std::vector<std::string>& said, const std::vector<std::string>& want) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const std::size_t from = at;
    while (at < said.size() && said[at] != want[i])
      ++at;
    ASSERT_LT(at, said.size()) << "\"" << want[i] << "\" was not said after \""
                               << (i ? want[i - 1] : "") << "\" (said there: \""
                               << (from < said.size() ? said[from] : "") << "\")";
    ++at;
  }
}

TEST(Voice, AWholeGameSaysEveryLineQuestionButtonAndCardInOrderWithItsReading) {
  Game g;
  speechOn(g);
  ASSERT_TRUE(g.start());
  std::vector<std::pair<std::string, std::vector<std::string>>> choices;
  ASSERT_NO_FATAL_FAILURE(playListening(g, choices));
  EXPECT_EQ(g.store().getInt("nomore"), 1);
  EXPECT_TRUE(g.errors().empty()) << g.errors().front();

  reader::Readings readings;
  std::string error;
  ASSERT_TRUE(reader::loadReadings(ONEMORE_TEST_ASSETS, readings, error)) << error;
  std::vector<std::string> said;
  for (const json& e : spoken(g)) {
    const std::string text = e["text"];
    said.push_back(text);
    const std::string* reading = readings.find(text);
    ASSERT_TRUE(reading) << text;
    EXPECT_EQ(e["pinyin"], *reading) << text;
    EXPECT_EQ(e["voice"], reader::kVoiceName);
  }

  // What the trace shows, in its order: each line the story's labels were given, each question
  // and the captions of its buttons, each card's title and credits.
  const auto lines = scriptLines();
  std::vector<std::string> want;
  std::string scene;
  std::size_t choice = 0;
  for (const json& e : g.events()) {
    if (e["ev"] == "load") scene = e["name"];
    if (e["ev"] != "text" || e["text"] == "") continue;
    const std::string obj = e["obj"], text = e["text"];
    if (obj == "questiontext") {
      want.push_back(text);
      while (choice < choices.size() && choices[choice].first != text)
        ++choice;
      ASSERT_LT(choice, choices.size()) << text;
      for (const std::string& c : choices[choice++].second)
        want.push_back(c);
    } else if (obj == "endtitle" || obj == "endcredits") {
      want.push_back(text);
    } else if (text.ends_with("：完") || text.ends_with("：完。")) {
      // A chapter's end marker: its card comes over it at once, and says it.
    } else if (obj != "platetext" && obj != "backlogtext" && lines.count(scene) &&
               lines.at(scene).count(text) && (want.empty() || want.back() != text)) {
      want.push_back(text);
    }
  }
  EXPECT_GT(want.size(), 300u);
  expectInOrder(said, want);
  // The buttons were read: the item rounds' are pictures, the other choices' have captions.
  std::size_t captions = 0;
  for (const auto& [question, c] : choices)
    captions += c.size();
  EXPECT_GE(captions, 8u);
}

// A death's game-over card is read once it shows, after the choice that led to it.
TEST(Voice, AGameOverCardIsReadAsItShows) {
  Game g;
  speechOn(g);
  ASSERT_TRUE(g.start("Marro"));
  std::vector<std::pair<std::string, std::vector<std::string>>> choices;
  auto cardUp = [&] {
    for (const plat::Object* o : g.rt().named("gameover_marro"))
      if (o->drawnOpacity() >= 0.99f) return true;
    return false;
  };
  ASSERT_TRUE(listen(g, cardUp, 600, {"left"}, choices));
  g.until(g.rt().clock() + 3);
  const std::string* title = g.rt().text("death.Marro");
  ASSERT_TRUE(title);
  std::vector<std::string> said;
  for (const json& e : spoken(g))
    said.push_back(e["text"]);
  ASSERT_FALSE(said.empty());
  // The buttons in the order the scene offers them.
  expectInOrder(said, {"快！往哪边打方向盘？", "向右打方向盘", "向左打方向盘", *title});
}

}  // namespace

namespace {

using testing_support::at;

// Runs until something is said; its event.
json untilSaid(Game& g, double limit) {
  const std::size_t before = spoken(g).size();
  while (g.rt().clock() < limit && spoken(g).size() == before)
    g.step({});
  const auto said = spoken(g);
  EXPECT_GT(said.size(), before);
  return said.empty() ? json() : said.back();
}

TEST(Voice, ATapCutsItOffAndTheNextLineIsSaidInItsPlace) {
  Game g;
  speechOn(g);
  ASSERT_TRUE(g.start("Vesk6"));
  const json first = untilSaid(g, 10);
  ASSERT_TRUE(g.rt().speaking());
  const double t = g.rt().clock();
  g.run(at(t + 0.2, "tap"), t + 0.2 + 1.5 / 60);  // too soon to read on: the line stays
  EXPECT_FALSE(g.rt().speaking());
  EXPECT_EQ(spoken(g).size(), 1u);
  g.run(at(t + 1.2, "tap"), t + 2);  // read on: the next line is said in its place
  const auto said = spoken(g);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said.back()["text"], testing_support::script("Vesk6").pages.at(0).at(1));
  EXPECT_NE(said.back()["text"], first["text"]);
}

TEST(Voice, FastForwardSaysNothingOfWhatItPasses) {
  Game g;
  for (int line = 0; line < 6; ++line)  // lines 0 to 5 read before
    g.store().put("read", "Vesk6/0/" + std::to_string(line), "1");
  speechOn(g);
  ASSERT_TRUE(g.start("Vesk6"));
  g.run(at(0.1, "press skip"), 8);
  EXPECT_FALSE(testing_support::readerOf(g).skipping());
  const auto said = spoken(g);
  ASSERT_FALSE(said.empty());
  // What is said is the line it stopped at, the first not read before.
  for (const json& e : said)
    EXPECT_EQ(e["text"], testing_support::script("Vesk6").pages.at(0).at(6)) << e.dump();
}

// The time from the first line's text to the second's, read on by auto-advance.
double autoGap(bool speech) {
  Game g;
  if (speech) speechOn(g);
  EXPECT_TRUE(g.start("Vesk6"));
  g.run(at(0.2, "press auto"), 30);
  std::vector<double> at;
  for (const json& e : g.events("text", "alltext"))
    if (e["text"] != "") at.push_back(e["t"]);
  EXPECT_GE(at.size(), 2u);
  return at.size() < 2 ? 0 : at[1] - at[0];
}

TEST(Voice, AutoAdvanceWaitsForTheVoiceAndThenItsOwnPause) {
  const std::string& line = testing_support::script("Vesk6").pages.at(0).at(0);
  reader::Readings readings;
  std::string error;
  ASSERT_TRUE(reader::loadReadings(ONEMORE_TEST_ASSETS, readings, error)) << error;
  ASSERT_TRUE(readings.find(line));
  const double voice = plat::SilentSpeech::duration(*readings.find(line), 1);
  // Without the voice the pause counts from when the page would read on (up to its 0.8 s
  // cooldown after the line came); with it, from the end of the line's speech.
  const double longer = autoGap(true) - autoGap(false);
  EXPECT_LE(longer, voice + 1.5 / 60);
  EXPECT_GE(longer, voice - 0.8);
}

TEST(Voice, APanelSaysItsTitleAndTheLineIsSaidAgainOnceItCloses) {
  Game g;
  speechOn(g);
  ASSERT_TRUE(g.start("Vesk6"));
  const json line = untilSaid(g, 10);
  const double t = g.rt().clock();
  g.run(at(t + 0.3, "press settings"), t + 0.4);
  ASSERT_TRUE(g.rt().paused());
  const auto inPanel = spoken(g);
  ASSERT_FALSE(inPanel.empty());
  EXPECT_EQ(inPanel.back()["text"], *g.rt().text("settings.title"));
  g.run(at(t + 2, "press close"), t + 2.1);
  const auto after = spoken(g);
  ASSERT_EQ(after.size(), inPanel.size() + 1);
  EXPECT_EQ(after.back()["text"], line["text"]);
}

TEST(Voice, ANoticeIsSaidAsItShows) {
  Game g;
  speechOn(g);
  ASSERT_TRUE(g.start("Vesk6"));
  untilSaid(g, 10);
  g.rt().notice("notice.write.failed", "the store cannot write");
  const json said = untilSaid(g, g.rt().clock() + 1);
  EXPECT_EQ(said["text"], *g.rt().text("notice.write.failed"));
}

TEST(Voice, WithTheSettingOffNothingIsSaid) {
  Game g;
  ASSERT_TRUE(g.start("Vesk6"));
  g.run(at(0.2, "press auto") + at(5, "press settings") + at(6, "press close"), 40);
  EXPECT_FALSE(g.events("text", "alltext").empty());
  EXPECT_TRUE(spoken(g).empty());
}

}  // namespace

namespace {

// A page's voice as the runtime sees it: it wants the buttons on screen and the line on display.
class PageVoice final : public plat::Speech {
 public:
  void say(const Line&, double) override {}
  void hush() override {}
  void pause(bool, double) override {}
  bool speaking(double) const override { return false; }
  void mirror(std::string_view text) override { mirrored.emplace_back(text); }
  bool wantsControls() const override { return true; }
  void controls(const std::vector<Control>& visible) override { told.push_back(visible); }
  std::vector<std::vector<Control>> told;
  std::vector<std::string> mirrored;
};

const plat::Speech::Control* named(const std::vector<plat::Speech::Control>& list,
                                   std::string_view name) {
  for (const auto& c : list)
    if (c.name == name) return &c;
  return nullptr;
}

// Whether the setting is on or not, the page hears of the buttons a finger could press (with
// their captions and where they are) as they change, and of each line on display.
TEST(Voice, ThePageIsToldOfTheButtonsOnScreenAndTheLineOnDisplay) {
  std::unique_ptr<plat::Store> store = plat::Store::memory();
  plat::SilentAudio audio;
  PageVoice page;
  auto config = game::config(ONEMORE_TEST_ASSETS, store.get(), &audio, nullptr, nullptr);
  config.speech = &page;
  plat::Runtime rt(config);
  ASSERT_TRUE(rt.start("Start"));
  plat::headless::Driver driver(rt, 60);
  std::string error;
  ASSERT_TRUE(driver.run({}, 3, error)) << error;
  ASSERT_FALSE(page.told.empty());
  const plat::Speech::Control* newgame = named(page.told.back(), "newgame");
  ASSERT_TRUE(newgame);
  EXPECT_EQ(newgame->caption, *rt.text("menu.newgame"));
  const plat::Object* o = rt.find("newgame");
  EXPECT_NEAR(newgame->rect.x, o->rect.x / 1080, 1e-6);
  EXPECT_NEAR(newgame->rect.h, o->rect.h / 1920, 1e-6);
  // The settings panel covers the menu: its own buttons are told, the menu's no longer.
  const std::size_t before = page.told.size();
  std::vector<plat::headless::Command> open;
  ASSERT_TRUE(plat::headless::parseInput("at 3.5 press settings\n", open, error)) << error;
  ASSERT_TRUE(driver.run(open, 4.5, error)) << error;
  ASSERT_GT(page.told.size(), before);
  EXPECT_FALSE(named(page.told.back(), "newgame"));
  EXPECT_TRUE(named(page.told.back(), "setting_mutetoggle"));
  EXPECT_TRUE(named(page.told.back(), "close"));
  // A story's lines are mirrored as they come, with the setting off.
  ASSERT_TRUE(plat::headless::parseInput(
      "at 5 press close\nat 6 press newgame\nat 8 tap\nat 9 tap\nat 10 tap\n", open, error));
  ASSERT_TRUE(driver.run(open, 12, error)) << error;
  const std::string& first = testing_support::script("Marro").pages.at(0).at(0);
  EXPECT_NE(std::find(page.mirrored.begin(), page.mirrored.end(), first), page.mirrored.end());
}

}  // namespace
