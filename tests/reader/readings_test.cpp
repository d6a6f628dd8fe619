// The committed readings (assets/speech/readings.json, written by tools/make_pinyin.js) against
// the texts the game can show: none without a reading, none left over from a text that is gone,
// each a syllable for each Chinese character; and the polyphones of these scripts read as they
// are meant where they stand. Needs no node: the generator runs only when the texts change.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "dialogue/script.hpp"
#include "platform/file_bytes.hpp"
#include "platform/utf8.hpp"
#include "reader/readings.hpp"
#include "support/temp_dir.hpp"

namespace {

const std::string kAssets = ONEMORE_TEST_ASSETS;

bool han(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF);
}

// Every text the game can show: the scripts' lines and named texts, the shared texts, and the
// captions the scene files write out themselves.
std::set<std::string> shownTexts() {
  std::set<std::string> out;
  std::string error;
  auto common = dialogue::loadCommonTexts(kAssets, error);
  EXPECT_TRUE(common) << error;
  if (common)
    for (const auto& [key, text] : common->texts)
      out.insert(text);
  for (const std::string& scene : game::sceneNames()) {
    if (auto script = dialogue::loadScript(kAssets, scene, error)) {
      for (const auto& page : script->pages)
        out.insert(page.begin(), page.end());
      for (const auto& [key, text] : script->texts)
        out.insert(text);
    }
  }
  for (const auto& f : std::filesystem::directory_iterator(kAssets + "/scenes")) {
    std::string text;
    EXPECT_EQ(plat::readWhole(f.path().string(), text), plat::FileRead::Read) << f.path();
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
      if (auto l = o.find("label"); l != o.end() && l->contains("text"))
        out.insert((*l)["text"].get<std::string>());
      if (auto c = o.find("children"); c != o.end())
        for (const auto& child : *c)
          walk(child);
    };
    const nlohmann::json doc = nlohmann::json::parse(text);
    for (const auto& o : doc["objects"])
      walk(o);
  }
  out.erase("");
  return out;
}

reader::Readings committed() {
  reader::Readings r;
  std::string error;
  EXPECT_TRUE(reader::loadReadings(kAssets, r, error)) << error;
  return r;
}

// The syllables of a reading (its Chinese characters' tokens), in order.
std::vector<std::string> syllables(const std::string& reading) {
  static const std::regex kSyllable("[a-zü]+[1-5]");
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= reading.size()) {
    std::size_t end = std::min(reading.find(' ', at), reading.size());
    std::string token = reading.substr(at, end - at);
    if (std::regex_match(token, kSyllable)) out.push_back(token);
    at = end + 1;
  }
  return out;
}

std::size_t hanCount(std::string_view s) {
  std::size_t n = 0;
  plat::utf8::forEach(s, [&](char32_t c) { n += han(c) ? 1u : 0u; });
  return n;
}

TEST(Readings, EveryTextTheGameCanShowHasOneAndNoneIsLeftOver) {
  const reader::Readings r = committed();
  const std::set<std::string> texts = shownTexts();
  for (const std::string& t : texts)
    EXPECT_TRUE(r.find(t)) << "no reading of \"" << t
                           << "\": run node tools/make_pinyin.js and commit the result";
  for (const auto& [text, reading] : r.of)
    EXPECT_TRUE(texts.count(text)) << "a reading of \"" << text
                                   << "\", which the game no longer shows: run "
                                      "node tools/make_pinyin.js and commit the result";
  EXPECT_GE(texts.size(), 500u);
}

TEST(Readings, EachChineseCharacterHasOneSyllableWithATone) {
  for (const auto& [text, reading] : committed().of) {
    EXPECT_EQ(syllables(reading).size(), hanCount(text)) << text << " -> " << reading;
    EXPECT_EQ(reading.find("  "), std::string::npos) << reading;
  }
}

struct Polyphone {
  const char* context;  // as it stands in a text of the game
  const char* word;     // inside the context
  const char* reading;  // of the word, in tone numbers
};

// As these scripts have them (the first text holding the context is the one read).
const Polyphone kPolyphones[] = {
    {"一切又重来了", "重来", "chong2 lai2"},
    {"重新写入", "重新", "chong2 xin1"},
    {"就像重生了", "重生", "chong2 sheng1"},
    {"神情也凝重", "凝重", "ning2 zhong4"},
    {"音乐", "音乐", "yin1 yue4"},
    {"我可得好好利用", "可得", "ke3 dei3"},
    {"还用得着你", "用得着", "yong4 de5 zhao2"},
    {"您觉得", "觉得", "jue2 de5"},
    {"只觉得好笑", "只觉得", "zhi3 jue2 de5"},
    {"听从直觉", "直觉", "zhi2 jue2"},
    {"没有感觉到", "感觉", "gan3 jue2"},
    {"怎么装得下", "装得下", "zhuang1 de5 xia4"},
    {"活着已经", "活着", "huo2 zhe5"},
    {"背着一个大", "背着", "bei1 zhe5"},
    {"被泼了个正着", "正着", "zheng4 zhao2"},
    {"冲着他的背影", "冲着", "chong4 zhe5"},
    {"利用它才行", "才行", "cai2 xing2"},
    {"平行宇宙", "平行", "ping2 xing2"},
    {"警察行动", "行动", "xing2 dong4"},
    {"已经在运行", "运行", "yun4 xing2"},
    {"还是不对", "还是", "hai2 shi4"},
    {"还没来得及", "还没来得及", "hai2 mei2 lai2 de5 ji2"},
    {"还在等着我", "还在等着", "hai2 zai4 deng3 zhe5"},
    {"一场接一场地演出", "场地", "chang3 de5"},
    {"各地", "各地", "ge4 di4"},
    {"我们还特地", "特地", "te4 di4"},
    {"没完没了地讲", "没完没了地", "mei2 wan2 mei2 liao3 de5"},
    {"既然我死不了", "死不了", "si3 bu4 liao3"},
    {"停下了脚步", "停下了", "ting2 xia4 le5"},
    {"一言为定", "为定", "wei2 ding4"},
    {"刚才为了躲", "为了", "wei4 le5"},
    {"极其相似", "相似", "xiang1 si4"},
    {"我被射中了", "射中", "she4 zhong4"},
    {"只找回了", "只", "zhi3"},
    {"好恶心", "好恶心", "hao3 e3 xin5"},
    {"遇难者", "难", "nan4"},
    {"毫发无伤", "毫发", "hao2 fa4"},
    {"几乎毫发", "几乎", "ji1 hu1"},
    {"勉强", "勉强", "mian3 qiang3"},
};

class PolyphoneReading : public testing::TestWithParam<Polyphone> {};

TEST_P(PolyphoneReading, IsTheOneMeantWhereItStands) {
  const Polyphone& p = GetParam();
  const reader::Readings r = committed();
  const std::string context = p.context, word = p.word;
  for (const auto& [text, reading] : r.of) {
    const std::size_t at = text.find(context);
    if (at == std::string::npos) continue;
    const std::size_t from =
        hanCount(text.substr(0, at)) + hanCount(context.substr(0, context.find(word)));
    const std::vector<std::string> s = syllables(reading);
    ASSERT_LE(from + hanCount(word), s.size()) << text;
    std::string got;
    for (std::size_t i = from; i < from + hanCount(word); ++i)
      got += (got.empty() ? "" : " ") + s[i];
    EXPECT_EQ(got, p.reading) << "in \"" << text << "\"";
    return;
  }
  ADD_FAILURE() << "no text of the game holds \"" << p.context << "\"";
}

INSTANTIATE_TEST_SUITE_P(InTheScripts, PolyphoneReading, testing::ValuesIn(kPolyphones),
                         [](const testing::TestParamInfo<Polyphone>& p) {
                           return "case" + std::to_string(p.index);
                         });

// A reading that is not a string is named, and the others are kept.
TEST(Readings, ABadReadingIsNamedWithItsFile) {
  // The loader's faults, each with what it must say.
  struct Case {
    const char* content;
    const char* says;
  };
  const Case cases[] = {
      {"", "not valid JSON"},
      {"{\"readings\": []}", "\"readings\" is missing or not an object"},
      {"{\"readings\": {\"好\": \"hao3\", \"坏\": 3}}", "the reading of \"坏\" is not a string"},
  };
  for (const Case& c : cases) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path / "speech");
    testing_support::writeBytes(dir.path / reader::kReadingsFile, c.content);
    reader::Readings r;
    std::string error;
    EXPECT_FALSE(reader::loadReadings(dir.path.string(), r, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_NE(error.find("speech/readings.json"), std::string::npos) << error;
    if (std::string(c.says).find("坏") != std::string::npos) {
      EXPECT_TRUE(r.find("好"));
    }
  }
}

}  // namespace
