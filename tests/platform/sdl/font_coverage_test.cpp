// The fonts have every character the game and its page put on screen: the window's (committed)
// and the browser's, which tools/font.py cuts from the same list at each web build.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kAssets = ONEMORE_TEST_ASSETS;
const fs::path kRoot = kAssets.parent_path();

void collect(const nlohmann::json& j, std::set<std::string>& out) {
  if (j.is_string()) out.insert(j.get<std::string>());
  if (j.is_array() || j.is_object())
    for (const auto& v : j)
      collect(v, out);
}

// UTF-8 to code points; the shipped data is valid UTF-8 (nlohmann checks it when parsing).
std::vector<char32_t> codepoints(const std::string& s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    char32_t cp = n == 1 ? c : static_cast<char32_t>(c & (0xff >> (n + 1)));
    for (int k = 1; k < n && i + static_cast<std::size_t>(k) < s.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3f);
    out.push_back(cp);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

// The scripts in every language (assets/scripts/common.json, the shared texts and the notices
// among them, and assets/scripts/en/), the scene files, the texts the code writes (labels) and
// the web page's files, whole.
std::set<std::string> textsOnScreen() {
  std::set<std::string> texts = {"保存成功", "保存失败", "存档", "蓝线", "最后一根线"};
  for (const char* dir : {"scripts", "scenes"})
    for (const auto& f : fs::recursive_directory_iterator(kAssets / dir)) {
      if (!f.is_regular_file()) continue;
      std::ifstream in(f.path());
      collect(nlohmann::json::parse(in), texts);
    }
  for (const auto& f : fs::directory_iterator(kRoot / "tools/web/page"))
    texts.insert(testing_support::bytesOf(f.path()));
  return texts;
}

// The translations' texts, which the Latin font draws (the speaker's separator never is; a text
// with Chinese in it, a language's own name, is drawn with the game's font).
std::set<std::string> translatedTexts() {
  std::set<std::string> all, texts;
  for (const auto& f : fs::directory_iterator(kAssets / "scripts/en")) {
    std::ifstream in(f.path());
    collect(nlohmann::json::parse(in), all);
  }
  for (const std::string& t : all) {
    const auto cps = codepoints(t);
    if (std::none_of(cps.begin(), cps.end(), [](char32_t c) { return c >= 0x2E80 && c != 0xFF1A; }))
      texts.insert(t);
  }
  return texts;
}

// The characters of the texts on screen that `font` cannot draw, as " U+XXXX" each.
std::string missingFrom(const fs::path& file, const std::set<std::string>& texts = textsOnScreen(),
                        bool latin = false) {
  if (TTF_Init() != 0) return std::string(" (TTF_Init: ") + TTF_GetError() + ")";
  TTF_Font* font = TTF_OpenFont(file.c_str(), 32);
  if (!font) {
    std::string err = std::string(" (cannot open ") + file.string() + ": " + TTF_GetError() + ")";
    TTF_Quit();
    return err;
  }
  std::set<char32_t> missing;
  // The ideographic space parts a chapter's number from its name: a font without it shows a box.
  if (!latin && !TTF_GlyphIsProvided32(font, U'\u3000')) missing.insert(U'\u3000');
  for (const auto& t : texts)
    for (char32_t cp : codepoints(t))
      if (cp >= 0x20 && cp != U'\uFF1A' && !TTF_GlyphIsProvided32(font, cp)) missing.insert(cp);
  TTF_CloseFont(font);
  TTF_Quit();
  std::string list;
  for (char32_t cp : missing) {
    char hex[16];
    std::snprintf(hex, sizeof hex, " U+%04X", static_cast<unsigned>(cp));
    list += hex;
  }
  return list;
}

TEST(ShippedFont, CoversEveryTextOnScreen) {
  EXPECT_EQ(missingFrom(kAssets / "fonts/onemore-sc.ttf"), "")
      << "characters missing from the window's font (run tools/make_font.sh)";
}

TEST(ShippedFont, TheLatinOneCoversEveryTranslatedText) {
  EXPECT_EQ(missingFrom(kAssets / "fonts/onemore-latin.ttf", translatedTexts(), true), "")
      << "characters missing from the window's Latin font (run tools/make_font.sh)";
}

TEST(BrowserFont, CoversEveryTextOnScreen) {
  testing_support::TempDir tmp;
  // Debian's python3, which has fonttools, as tools/web/build.sh runs it.
  for (const std::string kind : {"browser", "latin-browser"}) {
    const fs::path font = tmp.path / (kind + ".ttf"), log = tmp.path / "font.log";
    const std::string cmd = "/usr/bin/python3 '" + (kRoot / "tools/font.py").string() + "' " +
                            kind + " '" + font.string() + "' 2>'" + log.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0)
        << testing_support::bytesOf(log) << "(tools/setup.sh --test installs fonttools)";
    const bool latin = kind != "browser";
    EXPECT_EQ(missingFrom(font, latin ? translatedTexts() : textsOnScreen(), latin), "")
        << "characters missing from the browser's " << kind << " font (tools/font.py)";
  }
}

}  // namespace
