// The shipped font has every character the game puts on screen.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

namespace fs = std::filesystem;

namespace {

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

TEST(ShippedFont, CoversEveryTextOnScreen) {
  ASSERT_EQ(TTF_Init(), 0);
  fs::path assets = ONEMORE_TEST_ASSETS;
  TTF_Font* font = TTF_OpenFont((assets / "fonts/onemore-sc.ttf").c_str(), 32);
  ASSERT_NE(font, nullptr) << TTF_GetError();
  // Written by the code: labels (the notices are among the shared texts).
  std::set<std::string> texts = {"保存成功", "保存失败", "存档", "蓝线", "最后一根线"};
  for (const char* dir : {"scripts", "scenes"})
    for (const auto& f : fs::directory_iterator(assets / dir)) {
      std::ifstream in(f.path());
      collect(nlohmann::json::parse(in), texts);
    }
  std::set<char32_t> missing;
  for (const auto& t : texts)
    for (char32_t cp : codepoints(t))
      if (cp >= 0x20 && !TTF_GlyphIsProvided32(font, cp)) missing.insert(cp);
  std::string list;
  for (char32_t cp : missing) {
    char hex[16];
    std::snprintf(hex, sizeof hex, " U+%04X", static_cast<unsigned>(cp));
    list += hex;
  }
  EXPECT_TRUE(missing.empty())
      << "characters missing from the shipped font (run tools/make_font.sh):" << list;
  TTF_CloseFont(font);
  TTF_Quit();
}

}  // namespace
