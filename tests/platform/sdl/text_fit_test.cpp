// Every line the story label shows fits the text box at every text size, in every language: at
// most the rows the box holds there, and those rows fit the label's height, and no paragraph ends
// on a row of one character (in Chinese) or of one short word (in English); every notice fits on
// one row.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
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

nlohmann::json read(const fs::path& p) {
  std::ifstream in(p);
  return nlohmann::json::parse(in);
}

const nlohmann::json* named(const nlohmann::json& objects, const std::string& name) {
  for (const auto& o : objects) {
    if (o.value("name", "") == name) return &o;
    if (o.contains("children"))
      if (const auto* found = named(o["children"], name)) return found;
  }
  return nullptr;
}

// Each language's texts and the font the game draws them with.
struct Edition {
  std::string lang;
  fs::path scripts;
  std::string font;
};

void PrintTo(const Edition& e, std::ostream* os) {
  *os << e.lang;
}

std::vector<Edition> editions() {
  const fs::path scripts = fs::path(ONEMORE_TEST_ASSETS) / "scripts";
  return {{"zh", scripts, "fonts/onemore-sc.ttf"},
          {"en", scripts / "en", "fonts/onemore-latin.ttf"}};
}

struct Font {
  TTF_Font* f = nullptr;
  explicit Font(int px, const std::string& file = "fonts/onemore-sc.ttf") {
    f = TTF_OpenFont((fs::path(ONEMORE_TEST_ASSETS) / file).c_str(), px);
  }
  ~Font() {
    if (f) TTF_CloseFont(f);
  }
  std::vector<std::string> lines(std::string_view text, float width) const {
    auto measure = [&](std::string_view s) {
      std::string str(s);
      int w = 0, h = 0;
      TTF_SizeUTF8(f, str.c_str(), &w, &h);
      return float(w);
    };
    return sdlfront::breakLines(text, width, measure);
  }
  std::size_t rows(std::string_view text, float width) const { return lines(text, width).size(); }
};

// Every text the story label shows: the lines of every page, and the item rounds' captions.
std::vector<std::pair<std::string, std::string>> storyTexts(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> shown;  // where, text
  for (const auto& f : fs::directory_iterator(folder)) {
    if (!f.is_regular_file() || f.path().extension() != ".json") continue;
    const nlohmann::json script = read(f.path());
    const std::string file = f.path().filename().string();
    if (script.contains("pages"))
      for (std::size_t p = 0; p < script["pages"].size(); ++p)
        for (std::size_t l = 0; l < script["pages"][p].size(); ++l)
          shown.push_back({file + " page " + std::to_string(p) + " line " + std::to_string(l),
                           script["pages"][p][l].get<std::string>()});
    if (f.path().stem() == "Marro1")
      for (const auto& [key, text] : script["texts"].items())
        if (key.find("text") != std::string::npos) shown.push_back({file + " " + key, text});
  }
  return shown;
}

class TextFit : public testing::TestWithParam<Edition> {};

TEST_P(TextFit, EveryLineFitsTheTextBoxAtEveryTextSize) {
  ASSERT_EQ(TTF_Init(), 0);
  reader::Layout layout;
  std::string error;
  ASSERT_TRUE(reader::loadLayout(ONEMORE_TEST_ASSETS, layout, error)) << error;
  const nlohmann::json scene = read(fs::path(ONEMORE_TEST_ASSETS) / "scenes/Vesk3.json");
  const nlohmann::json* label = named(scene["objects"], "alltext");
  ASSERT_NE(label, nullptr);
  const float spacing = (*label)["label"]["lineSpacing"].get<float>();
  EXPECT_EQ((*label)["label"]["size"].get<float>(), layout.textSizes.front().size);
  const auto texts = storyTexts(GetParam().scripts);
  ASSERT_FALSE(texts.empty());
  for (const reader::TextSize& t : layout.textSizes) {
    SCOPED_TRACE("text size " + std::to_string(int(t.size)));
    Font font(int(t.size), GetParam().font);
    ASSERT_NE(font.f, nullptr) << TTF_GetError();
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
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c < 0x80 && std::isalnum(static_cast<int>(c)))) ++n;
  });
  return n;
}

// The words of an English row, and the letters of its longest.
std::pair<int, std::size_t> words(std::string_view row) {
  int n = 0;
  std::size_t longest = 0, run = 0;
  for (char c : row) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      ++run;
    } else if (c == ' ') {
      n += run > 0;
      longest = std::max(longest, run);
      run = 0;
    }
  }
  n += run > 0;
  return {n, std::max(longest, run)};
}

TEST_P(TextFit, NoParagraphEndsOnARowOfOneCharacterOrOneShortWord) {
  ASSERT_EQ(TTF_Init(), 0);
  reader::Layout layout;
  std::string error;
  ASSERT_TRUE(reader::loadLayout(ONEMORE_TEST_ASSETS, layout, error)) << error;
  const auto texts = storyTexts(GetParam().scripts);
  const bool latin = GetParam().lang != "zh";
  for (const reader::TextSize& t : layout.textSizes) {
    SCOPED_TRACE("text size " + std::to_string(int(t.size)));
    Font font(int(t.size), GetParam().font);
    ASSERT_NE(font.f, nullptr) << TTF_GetError();
    for (const auto& [where, text] : texts) {
      std::string_view rest = std::string_view(text).substr(dialogue::plateOf(text).shownFrom);
      for (;;) {
        const std::size_t nl = rest.find('\n');
        const auto rows = font.lines(rest.substr(0, nl), t.text.w);
        if (rows.size() >= 2 && !latin) {
          EXPECT_GE(characters(rows.back()), 2)
              << where << ": …" << rows[rows.size() - 2] << "|" << rows.back();
        }
        // A last row of one word of four letters or fewer reads as a word left behind.
        if (rows.size() >= 2 && latin) {
          const auto [n, longest] = words(rows.back());
          EXPECT_TRUE(n >= 2 || longest > 4)
              << where << ": …" << rows[rows.size() - 2] << "|" << rows.back();
        }
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
      }
    }
  }
  TTF_Quit();
}

TEST_P(TextFit, EveryNoticeFitsOnOneRow) {
  ASSERT_EQ(TTF_Init(), 0);
  const nlohmann::json overlay = read(fs::path(ONEMORE_TEST_ASSETS) / "scenes/Reader.json");
  const nlohmann::json* label = named(overlay["objects"], "noticetext");
  ASSERT_NE(label, nullptr);
  {
    Font font(int((*label)["label"]["size"].get<float>()), GetParam().font);
    ASSERT_NE(font.f, nullptr) << TTF_GetError();
    const float width = (*label)["rect"][2].get<float>();
    const nlohmann::json texts = read(GetParam().scripts / "common.json");
    for (std::string_view key : plat::notice::kAll) {
      const std::string notice = texts["texts"].value(std::string(key), std::string());
      ASSERT_FALSE(notice.empty()) << key;
      EXPECT_EQ(font.rows(notice, width), 1u) << notice;
    }
  }
  TTF_Quit();
}

INSTANTIATE_TEST_SUITE_P(Language, TextFit, testing::ValuesIn(editions()),
                         [](const auto& p) { return p.param.lang; });

}  // namespace
