// Every line the story label shows fits the text box: at most three rows at its text size, and
// three rows fit the label's height.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/sdl/linebreak.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRows = 3;

nlohmann::json read(const fs::path& p) {
  std::ifstream in(p);
  return nlohmann::json::parse(in);
}

// The story label of a scene file: "alltext".
const nlohmann::json* storyLabel(const nlohmann::json& objects) {
  // Depth first: an object's own name is checked before its children, and the first match wins.
  // The result points into the caller's JSON, so that document must outlive it.
  for (const auto& o : objects) {
    if (o.value("name", "") == "alltext") return &o;
    if (o.contains("children"))
      if (const auto* found = storyLabel(o["children"])) return found;
  }
  return nullptr;
}

TEST(TextFit, EveryLineFitsThreeRowsOfTheTextBox) {
  ASSERT_EQ(TTF_Init(), 0);
  fs::path assets = ONEMORE_TEST_ASSETS;
  const nlohmann::json scene = read(assets / "scenes/Vesk3.json");
  const nlohmann::json* label = storyLabel(scene["objects"]);
  ASSERT_NE(label, nullptr);
  const float width = (*label)["rect"][2].get<float>(), height = (*label)["rect"][3].get<float>();
  const int px = (*label)["label"]["size"].get<int>();
  // Distance from one row to the next in pixels: the text size times the label's line spacing
  // factor.
  const float pitch = float(px) * (*label)["label"]["lineSpacing"].get<float>();
  EXPECT_GE(px, 46);
  TTF_Font* font = TTF_OpenFont((assets / "fonts/onemore-sc.ttf").c_str(), px);
  ASSERT_NE(font, nullptr) << TTF_GetError();
  // Three rows take one full font height plus two pitches, because no spacing follows the last
  // row.
  EXPECT_LE(float(TTF_FontHeight(font)) + pitch * (kRows - 1), height) << "three rows overflow";
  // TTF_SizeUTF8 wants a terminated string, which a string_view does not promise, so each piece is
  // copied first. The font is opened at the label's own size, so widths are in the same units as
  // the rect.
  auto measure = [&](std::string_view s) {
    std::string str(s);
    int w = 0, h = 0;
    TTF_SizeUTF8(font, str.c_str(), &w, &h);
    return float(w);
  };
  for (const auto& f : fs::directory_iterator(assets / "scripts")) {
    const nlohmann::json script = read(f.path());
    std::vector<std::pair<std::string, std::string>> shown;  // where, text
    if (script.contains("pages"))
      for (std::size_t p = 0; p < script["pages"].size(); ++p)
        for (std::size_t l = 0; l < script["pages"][p].size(); ++l)
          shown.push_back({"page " + std::to_string(p) + " line " + std::to_string(l),
                           script["pages"][p][l].get<std::string>()});
    // The item rounds write their captions into the story label too.
    if (f.path().stem() == "Marro1")
      for (const auto& [key, text] : script["texts"].items())
        if (key.find("text") != std::string::npos) shown.push_back({key, text});
    // The bound is on rows after breaking, so a line may be of any length as long as breakLines
    // gets it into three rows of the label's width.
    for (const auto& [where, text] : shown) {
      auto rows = sdlfront::breakLines(text, width, measure);
      EXPECT_LE(rows.size(), kRows) << f.path().filename().string() << " " << where << ": " << text;
    }
  }
  TTF_CloseFont(font);
  TTF_Quit();
}

}  // namespace
