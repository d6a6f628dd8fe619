// The story lines: speakers in order and the fixed strings, for every story scene.
#include <gtest/gtest.h>

#include <map>

#include "dialogue/script.hpp"

namespace {

// One letter a line: N narration (no speaker tag), E the scene's end marker, or a speaker.
const std::map<char, std::string> kTags = {
    {'V', "Vesk："},         {'M', "Marro："}, {'H', "主持人："}, {'T', "恐怖分子："},
    {'W', "Vesk（担忧）："}, {'R', "强盗："},  {'C', "人们："},   {'I', "Marro内心："},
};

struct SceneLines {
  const char* scene;
  const char* end;                 // the end marker, the last line of the last page
  std::vector<std::string> pages;  // speakers per page; S: a tag that is a narrated phrase
};

const SceneLines kScenes[] = {
    {"Vesk", "Vesk的场合1：完", {"NNN", "NN", "NN", "VV", "NE"}},
    {"Vesk1", "Vesk的场合2：完", {"N", "NNNN", "VMV", "VV", "NE"}},
    {"Vesk2", "Vesk的场合3：完", {"N", "NNN", "VMSV", "MVM", "NNN", "NNNNNNNN", "NE"}},
    {"Vesk3",
     "Vesk的场合4：完",
     {"N", "NNNN", "NNNNNVV", "N", "MWMVVMVMVMVMMV", "NN", "HH", "HH", "HHHHH", "VV", "HHN",
      "NNNNNNE"}},
    {"Vesk4",
     "Vesk的场合5：完",
     {"N", "NNNNNN", "HH", "HH", "HHHHH", "NNVV", "HHN", "HHN", "NNN", "NNNNNNNN", "NNNNNNE"}},
    {"Vesk5", "Vesk的场合：完。", {"N",          "NNN",
                                   "HHH",        "V",
                                   "HH",         "V",
                                   "HHH",        "V",
                                   "HH",         "V",
                                   "HNN",        "HHNN",
                                   "NNNNVNNNNN", "N",
                                   "NNVN",       "M",
                                   "NNNN",       "MMM",
                                   "NNN",        "NNNNN",
                                   "M",          "NNMM",
                                   "NNNNNN",     "TTVNNNNNNN",
                                   "NNNVVNN",    "VVNNNNNNNNNNNN",
                                   "VN",         "V",
                                   "E"}},
    {"Vesk6", "Vesk的场合：完", {"NNNNNNNNNNNE"}},
};

bool hasTag(const std::string& line) {
  return line.find("：") != std::string::npos;
}

TEST(Scripts, SpeakersAndEndMarkers) {
  for (const SceneLines& s : kScenes) {
    std::string error;
    auto script = dialogue::loadScript(ONEMORE_TEST_ASSETS, s.scene, error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->pages.size(), s.pages.size()) << s.scene;
    for (std::size_t p = 0; p < s.pages.size(); ++p) {
      const auto& lines = script->pages[p];
      ASSERT_EQ(lines.size(), s.pages[p].size()) << s.scene << " page " << p;
      for (std::size_t l = 0; l < lines.size(); ++l) {
        char who = s.pages[p][l];
        const std::string& line = lines[l];
        std::string where = std::string(s.scene) + " page " + std::to_string(p) + " line " +
                            std::to_string(l) + ": " + line;
        EXPECT_FALSE(line.empty()) << where;
        if (who == 'N') {
          EXPECT_FALSE(hasTag(line)) << where;
        } else if (who == 'E') {
          EXPECT_EQ(line, s.end) << where;
        } else if (who == 'S') {
          EXPECT_TRUE(hasTag(line) && line.rfind("Vesk", 0) == 0 && line.rfind("Vesk：", 0) != 0)
              << where;
        } else {
          EXPECT_EQ(line.rfind(kTags.at(who), 0), 0u) << where;
        }
      }
    }
  }
}

TEST(Scripts, FixedStringsAndSharedLines) {
  auto load = [](const char* scene) {
    std::string error;
    auto s = dialogue::loadScript(ONEMORE_TEST_ASSETS, scene, error);
    if (!s) throw std::runtime_error(error);
    return s;
  };
  auto vesk = load("Vesk");
  EXPECT_EQ(vesk->pages[0][0], "请点击任意一处进行游戏");
  EXPECT_EQ(vesk->pages[0][2], "提示:往后的人生将无法储存");

  // The show of "Vesk3" is told again in "Vesk4" with the very same lines.
  auto v3 = load("Vesk3"), v4 = load("Vesk4");
  EXPECT_EQ(v4->pages[1][0], v3->pages[5][0]);
  EXPECT_EQ(v4->pages[1][1], v3->pages[5][1]);
  EXPECT_EQ(v4->pages[2], v3->pages[6]);
  EXPECT_EQ(v4->pages[3], v3->pages[7]);
  EXPECT_EQ(v4->pages[4], v3->pages[8]);
  EXPECT_EQ(v4->pages[5][2], v3->pages[9][0]);
  EXPECT_EQ(v4->pages[5][3], v3->pages[9][1]);
  EXPECT_EQ(v4->pages[6], v3->pages[10]);
}

}  // namespace
