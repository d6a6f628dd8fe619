// The Chinese line breaker, with a made-up font: every non-ASCII character is 10 px wide and
// every ASCII one 5 px.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/linebreak.hpp"

namespace {

float fakeWidth(std::string_view s) {
  float w = 0;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) w += 5;
    if (c >= 0xC0) w += 10;  // the first byte of a multi-byte character
  }
  return w;
}

struct Case {
  const char* what;
  const char* text;
  float width;
  std::vector<std::string> lines;
};

TEST(LineBreak, Cases) {
  const Case cases[] = {
      {"closing punctuation goes back with the character before it",
       "一二三四，五六",
       40,
       {"一二三", "四，五六"}},
      {"a run of closing marks stays together", "一二三四。」五", 40, {"一二三", "四。」五"}},
      {"an ellipsis never starts a line", "一二三四……五六七", 40, {"一二三", "四……五", "六七"}},
      {"an opening bracket stays with what follows", "一二三「四五」", 40, {"一二三", "「四五」"}},
      {"opening and closing around one character", "一二（三）四", 40, {"一二", "（三）四"}},
      {"Latin words are not split; the space at the break is cut",
       "Hello world again",
       60,
       {"Hello world", "again"}},
      {"Latin words inside Chinese are units", "我爱Marro的故事", 50, {"我爱Marro", "的故事"}},
      {"ASCII punctuation after a word stays in it", "Hi, there", 30, {"Hi,", "there"}},
      {"a last Latin word of four letters takes the word before it",
       "It was a long time.",
       70,
       {"It was a", "long time."}},
      {"two parts break after their separator when each fits a row",
       "Chapter 2 \u00B7 The Invitation",
       80,
       {"Chapter 2 \u00B7", "The Invitation"}},
      {"a last short word stays alone when its row above has only one word",
       "aaaaaaaaaaaa bb",
       60,
       {"aaaaaaaaaaaa", "bb"}},
      {"a dash is never split and follows its character", "一二三——四", 40, {"一二", "三——四"}},
      {"a dash after a space starts its unit", "ab ——cd", 30, {"ab", "——cd"}},
      {"an indent stays with the first character", "　　一二三四五", 40, {"　　一二", "三四五"}},
      {"\\n forces a break, empty lines are kept", "一\n\n二三", 0, {"一", "", "二三"}},
      {"\\r is dropped", "一\r\n二\r", 0, {"一", "二"}},
      {"a word longer than a line is broken by characters",
       "abcdefghij",
       20,
       {"abcd", "efgh", "ij"}},
      {"a long word starts on a line of its own",
       "ab abcdefghij",
       20,
       {"ab", "abcd", "efgh", "ij"}},
      {"no width: breaks only at \\n", "一二三四五六七八九十", 0, {"一二三四五六七八九十"}},
      {"exactly full", "一二三四", 40, {"一二三四"}},
      {"closing punctuation with nothing before it stays", "，一", 10, {"，", "一"}},
      {"no text, no lines", "", 40, {}},
      {"a last row of one character takes one from the row above",
       "一二三四五六七八九十甲",
       50,
       {"一二三四五", "六七八九", "十甲"}},
      {"a last row of two characters stays: they may well be a word",
       "一二三四五六七八九十甲乙",
       50,
       {"一二三四五", "六七八九十", "甲乙"}},
      {"an ellipsis is no character: its character is not left alone",
       "一二三四五六七八对……",
       100,
       {"一二三四五六七", "八对……"}},
      {"nor is a dash", "一二三四五六七八起来——", 100, {"一二三四五六七八", "起来——"}},
      {"a particle left alone takes the word it leans on",
       "一二三四五六七八开始啊……",
       100,
       {"一二三四五六七八", "开始啊……"}},
      {"a short last row goes back to where its phrase starts, within a few characters",
       "一二三四五，还是不对……",
       100,
       {"一二三四五，", "还是不对……"}},
      {"a character with its full stop is not left alone",
       "一二三四五六七八九。",
       40,
       {"一二三四", "五六七", "八九。"}},
      {"a short last row that cannot grow stays", "一二三", 20, {"一二", "三"}},
      {"an explicit break may leave a short row", "一二三四五\n六", 50, {"一二三四五", "六"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sdlfront::breakLines(c.text, c.width, fakeWidth), c.lines) << c.what;
}

TEST(LineBreak, NoLineStartsWithClosingPunctuationAtAnyWidth) {
  const std::string text = "他说：“再来一次吧。”我没有回答，只是看着窗外（雨还在下）……然后——走了。";
  for (float width = 40; width <= 200; width += 10) {
    auto lines = sdlfront::breakLines(text, width, fakeWidth);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      joined += lines[i];
      EXPECT_LE(fakeWidth(lines[i]), width) << lines[i];
      for (const char* mark : {"，", "。", "：", "”", "）", "…", "—"})
        EXPECT_NE(lines[i].rfind(mark, 0), 0u) << "width " << width << ": " << lines[i];
      for (const char* mark : {"“", "（"})
        if (lines[i].size() >= 3) {
          EXPECT_NE(lines[i].compare(lines[i].size() - 3, 3, mark), 0)
              << "width " << width << ": " << lines[i];
        }
    }
    EXPECT_EQ(joined, text) << "width " << width;  // nothing lost, nothing added
  }
}

}  // namespace
