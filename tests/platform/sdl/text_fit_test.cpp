// Every line the story label shows fits the text box at every text size: at most the rows the
// box holds there, and those rows fit the label's height, and no paragraph ends on a row of one
// character; every notice fits on one row, in every language.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "dialogue/story_events.hpp"
#include "platform/notice_keys.hpp"
#include "platform/sdl/linebreak.hpp"
#include "platform/utf8.hpp"
#include "reader/layout.hpp"

namespace fs = std::filesystem;

namespace {

// Measures the game's texts with its real font and its own line breaker, without drawing anything.
// `storyTexts` gathers the story's lines from the script files, `named` finds a label in a scene's
// JSON, and `Font` turns a text and a width into rows. The tests compare those rows with the
// reader's layout or the label's rectangle. Each test calls `TTF_Init` before it opens a font, and
// its fonts must be closed before `TTF_Quit`.
nlohmann::json read(const fs::path& p) {
  std::ifstream in(p);
  // A missing or malformed file makes `parse` throw, which fails the test that asked for it.
  return nlohmann::json::parse(in);
}

// Searches depth first, an object before its children, and gives null when nothing matches. The
// result points into `objects`, so that JSON must outlive it.
const nlohmann::json* named(const nlohmann::json& objects, const std::string& name) {
  for (const auto& o : objects) {
    if (o.value("name", "") == name) return &o;
    if (o.contains("children"))
      if (const auto* found = named(o["children"], name)) return found;
  }
  return nullptr;
}

// Owns one open font for its lifetime. `f` stays null when opening fails, so callers check it
// before they measure.
struct Font {
  TTF_Font* f = nullptr;
  explicit Font(int px) {
    f = TTF_OpenFont((fs::path(ONEMORE_TEST_ASSETS) / "fonts/onemore-sc.ttf").c_str(), px);
  }
  ~Font() {
    if (f) TTF_CloseFont(f);
  }
  std::vector<std::string> lines(std::string_view text, float width) const {
    auto measure = [&](std::string_view s) {
      // SDL_ttf wants a terminated string, but the breaker hands over slices of a longer text,
      // hence the copy.
      std::string str(s);
      int w = 0, h = 0;
      TTF_SizeUTF8(f, str.c_str(), &w, &h);
      return float(w);
    };
    return sdlfront::breakLines(text, width, measure);
  }
  std::size_t rows(std::string_view text, float width) const { return lines(text, width).size(); }
};

// Every text the story label shows, in every language (the Chinese scripts and those of
// assets/scripts/en/): the lines of every page, and the item rounds' captions.
std::vector<std::pair<std::string, std::string>> storyTexts() {
  std::vector<std::pair<std::string, std::string>> shown;  // where, text
  const fs::path scripts = fs::path(ONEMORE_TEST_ASSETS) / "scripts";
  for (const auto& f : fs::recursive_directory_iterator(scripts)) {
    if (!f.is_regular_file()) continue;
    const nlohmann::json script = read(f.path());
    // The relative path keeps the language folder, so a failure tells `en/Marro1.json` from
    // `Marro1.json`.
    const std::string file = f.path().lexically_relative(scripts).string();
    if (script.contains("pages"))
      for (std::size_t p = 0; p < script["pages"].size(); ++p)
        for (std::size_t l = 0; l < script["pages"][p].size(); ++l)
          shown.push_back({file + " page " + std::to_string(p) + " line " + std::to_string(l),
                           script["pages"][p][l].get<std::string>()});
    // The stem matches this script in every language folder; only keys containing "text" are taken
    // from it.
    if (f.path().stem() == "Marro1")
      for (const auto& [key, text] : script["texts"].items())
        if (key.find("text") != std::string::npos) shown.push_back({file + " " + key, text});
  }
  return shown;
}

TEST(TextFit, EveryLineFitsTheTextBoxAtEveryTextSize) {
  ASSERT_EQ(TTF_Init(), 0);
  reader::Layout layout;
  std::string error;
  ASSERT_TRUE(reader::loadLayout(ONEMORE_TEST_ASSETS, layout, error)) << error;
  const nlohmann::json scene = read(fs::path(ONEMORE_TEST_ASSETS) / "scenes/Vesk3.json");
  const nlohmann::json* label = named(scene["objects"], "alltext");
  ASSERT_NE(label, nullptr);
  const float spacing = (*label)["label"]["lineSpacing"].get<float>();
  // The scene's own label must start at the first size the layout offers, or the two files have
  // drifted apart.
  EXPECT_EQ((*label)["label"]["size"].get<float>(), layout.textSizes.front().size);
  const auto texts = storyTexts();
  for (const reader::TextSize& t : layout.textSizes) {
    SCOPED_TRACE("text size " + std::to_string(int(t.size)));
    Font font(int(t.size));
    ASSERT_NE(font.f, nullptr) << TTF_GetError();
    // The first row takes the font's full height and each further one a line step. At size 40,
    // spacing 1.5 and 3 rows that is the font height plus 120.
    EXPECT_LE(float(TTF_FontHeight(font.f)) + t.size * spacing * float(t.rows - 1), t.text.h)
        << t.rows << " rows overflow the label";
    EXPECT_GE(t.text.y, t.box.y);
    EXPECT_LE(t.text.y + t.text.h, t.box.y + t.box.h);
    for (const auto& [where, text] : texts) {
      // A speaker's name stands on its plate, not in the box.
      const std::string_view shown =
          std::string_view(text).substr(dialogue::plateOf(text).shownFrom);
      EXPECT_LE(font.rows(shown, t.text.w), std::size_t(t.rows)) << where << ": " << text;
    }
  }
  TTF_Quit();
}

// Characters of a row that are not punctuation: Han characters, Latin letters and digits.
int characters(std::string_view row) {
  int n = 0;
  plat::utf8::forEach(row, [&](char32_t c) {
    // The test for `c < 0x80` comes first because `isalnum` is defined only for small values. A
    // row of one Han character and a full stop counts 1.
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c < 0x80 && std::isalnum(static_cast<int>(c)))) ++n;
  });
  return n;
}

TEST(TextFit, NoParagraphEndsOnARowOfOneCharacter) {
  ASSERT_EQ(TTF_Init(), 0);
  reader::Layout layout;
  std::string error;
  ASSERT_TRUE(reader::loadLayout(ONEMORE_TEST_ASSETS, layout, error)) << error;
  const auto texts = storyTexts();
  for (const reader::TextSize& t : layout.textSizes) {
    SCOPED_TRACE("text size " + std::to_string(int(t.size)));
    Font font(int(t.size));
    ASSERT_NE(font.f, nullptr) << TTF_GetError();
    for (const auto& [where, text] : texts) {
      std::string_view rest = std::string_view(text).substr(dialogue::plateOf(text).shownFrom);
      // Takes one paragraph per turn, since the breaker's last row matters at each newline and not
      // just at the end of the text.
      for (;;) {
        const std::size_t nl = rest.find('\n');
        const auto rows = font.lines(rest.substr(0, nl), t.text.w);
        // A paragraph that fits on one row may be a single character; only a leftover after a
        // break is wrong.
        if (rows.size() >= 2) {
          EXPECT_GE(characters(rows.back()), 2)
              << where << ": …" << rows[rows.size() - 2] << "|" << rows.back();
        }
        if (nl == std::string_view::npos) break;
        // Drops the paragraph and its newline: "ab\ncd" has `nl` 2, so 3 bytes go and "cd" is
        // left.
        rest.remove_prefix(nl + 1);
      }
    }
  }
  TTF_Quit();
}

TEST(TextFit, EveryNoticeFitsOnOneRow) {
  ASSERT_EQ(TTF_Init(), 0);
  const nlohmann::json overlay = read(fs::path(ONEMORE_TEST_ASSETS) / "scenes/Reader.json");
  const nlohmann::json* label = named(overlay["objects"], "noticetext");
  ASSERT_NE(label, nullptr);
  {
    // The inner block closes this font before `TTF_Quit` runs.
    Font font(int((*label)["label"]["size"].get<float>()));
    ASSERT_NE(font.f, nullptr) << TTF_GetError();
    const float width = (*label)["rect"][2].get<float>();
    for (const char* file : {"scripts/common.json", "scripts/en/common.json"}) {
      const nlohmann::json texts = read(fs::path(ONEMORE_TEST_ASSETS) / file);
      for (std::string_view key : plat::notice::kAll) {
        // A key missing from a language's file yields an empty string, which the next check
        // reports instead of measuring it as a fit.
        const std::string notice = texts["texts"].value(std::string(key), std::string());
        ASSERT_FALSE(notice.empty()) << file << ": " << key;
        EXPECT_EQ(font.rows(notice, width), 1u) << file << ": " << notice;
      }
    }
  }
  TTF_Quit();
}

}  // namespace
