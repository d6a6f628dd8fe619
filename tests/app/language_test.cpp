// The English edition: the whole game shows no Chinese character, and a change of language in
// the middle of a chapter shows the same line in the other language, where the reader was.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dialogue/page_controller.hpp"
#include "dialogue/script.hpp"
#include "dialogue/story_events.hpp"
#include "platform/utf8.hpp"
#include "support/harness.hpp"

namespace {

using testing_support::Game;

// Chinese characters, their punctuation and the full-width forms (but for the panel's full-width
// plus and minus, which are signs of no language).
bool chinese(char32_t c) {
  if (c == U'＋' || c == U'－') return false;
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

std::string chineseIn(std::string_view s) {
  std::string out;
  plat::utf8::forEach(s, [&](char32_t c) {
    if (chinese(c)) plat::utf8::append(out, c);
  });
  return out;
}

// The language row names each language in its own words.
bool namesALanguage(const std::string& obj) {
  return obj == "settingvalue_lang" || obj == "settinglabel_lang";
}

// What a label shows of a text: a speaker's name and its separator stand on the plate instead.
std::string_view drawn(std::string_view text) {
  return text.substr(dialogue::plateOf(text).shownFrom);
}

// Frames of no input (the driver's own clock runs on while a panel stops the game's).
void wait(Game& g, double seconds) {
  for (int i = 0; i < static_cast<int>(seconds * 60); ++i)
    g.step({});
}

void tapObject(Game& g, const std::string& name) {
  plat::Object* o = g.rt().findOverlay(name);
  if (!o) o = g.rt().find(name);
  ASSERT_NE(o, nullptr) << name;
  g.step({true, o->rect.x + o->rect.w / 2, o->rect.y + o->rect.h / 2});
  wait(g, 0.5);
}

TEST(Language, TheWholeGameInEnglishShowsNoChineseCharacter) {
  Game g;
  g.store().put("settings", "lang", "1");
  ASSERT_TRUE(g.start());
  ASSERT_NO_FATAL_FAILURE(testing_support::playMarroRoute(g));
  ASSERT_NO_FATAL_FAILURE(testing_support::playVeskRoute(g));
  EXPECT_EQ(g.store().getInt("nomore"), 1);
  EXPECT_TRUE(g.errors().empty()) << g.errors().front();
  for (const std::string& l : g.log)
    EXPECT_EQ(l.find("error"), std::string::npos) << l;
  ASSERT_FALSE(g.events("lang").empty());
  EXPECT_EQ(g.events("lang").front()["lang"], "en");
  std::set<std::string> seen;
  std::size_t texts = 0;
  for (const auto& e : g.events("text")) {
    const std::string obj = e["obj"], text = e["text"];
    ++texts;
    if (namesALanguage(obj)) continue;
    if (const std::string cjk = chineseIn(drawn(text)); !cjk.empty() && seen.insert(text).second)
      ADD_FAILURE() << obj << " shows " << cjk << ": " << text;
  }
  EXPECT_GT(texts, 1000u);
  // And what the scenes' own labels show by their keys, scene by scene.
  dialogue::TextBook book(ONEMORE_TEST_ASSETS, game::sceneNames());
  ASSERT_TRUE(book.setLanguage("en"));
  std::vector<std::string> names = game::sceneNames();
  names.push_back("Reader");
  for (const std::string& name : names) {
    std::vector<std::string> errors;
    auto scene = plat::buildScene(name, ONEMORE_TEST_ASSETS, game::types(), errors,
                                  [&](std::string_view k) { return book.find(k); });
    ASSERT_NE(scene, nullptr) << name;
    std::function<void(const plat::Object&)> walk = [&](const plat::Object& o) {
      if (o.label && !namesALanguage(o.name))
        if (const std::string cjk = chineseIn(o.label->text); !cjk.empty())
          ADD_FAILURE() << name << ": " << o.path() << " shows " << cjk << ": " << o.label->text;
      for (const auto& c : o.children)
        walk(*c);
    };
    walk(*scene->root);
  }
}

dialogue::PageController& story(Game& g) {
  plat::Object* o = g.rt().find("controller");
  EXPECT_NE(o, nullptr);
  return *dynamic_cast<dialogue::PageController*>(o->components.front());
}

TEST(Language, ASwitchInTheMiddleOfVesk5KeepsThePageTheLineTheMarksAndTheSlot) {
  Game g;
  ASSERT_NO_FATAL_FAILURE(testing_support::resume(g, "Vesk5", 1, 0));
  dialogue::PageController& c = story(g);
  // Read on to the second of the host's lines, and a moment on.
  const std::string want = testing_support::lineOf("Vesk5", 2, 1);
  ASSERT_TRUE(g.play(
      1.2, [&] { return c.text->label->source == want; }, 60));
  wait(g, 0.5);
  const int page = c.nowimage, line = c.nowtext;
  const std::string zh = c.text->label->text;
  const auto read = g.store().table("read");
  const std::string slot = g.store().getString("Scenes") + "/" +
                           std::to_string(g.store().getInt("image")) + "/" +
                           std::to_string(g.store().getInt("text"));
  ASSERT_EQ(page, 2) << line << " " << zh;
  ASSERT_EQ(zh, testing_support::lineOf("Vesk5", 2, 1));
  EXPECT_EQ(g.rt().findOverlay("platetext")->label->text, "主持人");

  std::string error;
  auto en = dialogue::loadEdition(ONEMORE_TEST_ASSETS, "en", "Vesk5", error);
  ASSERT_NE(en, nullptr) << error;
  const std::string english = en->pages[2][1];
  ASSERT_NO_FATAL_FAILURE(tapObject(g, "settings"));
  ASSERT_NO_FATAL_FAILURE(tapObject(g, "setting_langtoggle"));
  EXPECT_EQ(g.rt().findOverlay("settingvalue_lang")->label->text, "English");
  ASSERT_NO_FATAL_FAILURE(tapObject(g, "close"));

  EXPECT_EQ(c.nowimage, page);
  EXPECT_EQ(c.nowtext, line);
  EXPECT_EQ(c.text->label->text, english);
  EXPECT_EQ(g.rt().findOverlay("platetext")->label->text, "Host");
  EXPECT_EQ(g.store().table("read"), read);
  EXPECT_EQ(g.store().getString("Scenes") + "/" + std::to_string(g.store().getInt("image")) + "/" +
                std::to_string(g.store().getInt("text")),
            slot);
  EXPECT_EQ(g.store().table("settings").at("lang"), "1");
  ASSERT_EQ(g.events("lang").size(), 1u);

  // The line shown anew is given its time to read; then a tap reads on in English, and back in
  // Chinese the same line shows as it was.
  g.step({true, 540, 960});
  wait(g, 0.2);
  EXPECT_EQ(c.text->label->text, english);
  wait(g, 1);
  g.step({true, 540, 960});

  wait(g, 2);
  EXPECT_EQ(c.text->label->text, en->pages[2][2]);
  ASSERT_NO_FATAL_FAILURE(tapObject(g, "settings"));
  ASSERT_NO_FATAL_FAILURE(tapObject(g, "setting_langtoggle"));
  ASSERT_NO_FATAL_FAILURE(tapObject(g, "close"));
  EXPECT_EQ(c.text->label->text, testing_support::lineOf("Vesk5", 2, 2));
  EXPECT_EQ(g.rt().findOverlay("platetext")->label->text, "主持人");
  EXPECT_TRUE(g.errors().empty()) << g.errors().front();
}

}  // namespace
