// UTF-8 as the game reads and writes it: a valid sequence and nothing else, a character for
// every byte that starts none, cuts that never split a character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf8.hpp"

namespace {

TEST(Utf8, ValidSequencesAndWhatIsNotOne) {
  struct Case {
    std::string text;
    std::u32string chars;  // U+FFFD for each byte that starts no valid sequence
  } cases[] = {
      {"Vesk：完", U"Vesk：完"},
      {"\xe3\x80\x80", U"\u3000"},              // the ideographic space of a chapter's name
      {"\xf0\x9f\x98\x80", U"\U0001F600"},      // four bytes
      {"\xc0\xaf", U"\ufffd\ufffd"},            // an overlong '/'
      {"\xed\xa0\x80", U"\ufffd\ufffd\ufffd"},  // a surrogate
      {"\xf4\x90\x80\x80", U"\ufffd\ufffd\ufffd\ufffd"},  // past U+10FFFF
      {"\xe5\xae", U"\ufffd\ufffd"},                      // cut short
      {"a\x80"
       "b",
       U"a\ufffdb"},  // a lone continuation byte
  };
  for (const Case& c : cases) {
    std::u32string got;
    plat::utf8::forEach(c.text, [&](char32_t ch) { got += ch; });
    EXPECT_EQ(got, c.chars) << c.text;
    EXPECT_EQ(plat::utf8::count(c.text), c.chars.size()) << c.text;
    std::string back;
    for (char32_t ch : got)
      if (ch != 0xFFFD) plat::utf8::append(back, ch);
    if (got.find(U'\ufffd') == std::u32string::npos) {
      EXPECT_EQ(back, c.text);
    }
  }
}

TEST(Utf8, ACutNeverSplitsACharacter) {
  const std::string s = "再来一次";  // three bytes each
  for (std::size_t at = 0; at <= s.size() + 2; ++at) {
    const std::size_t cut = plat::utf8::cut(s, at);
    EXPECT_LE(cut, std::min(at, s.size()));
    EXPECT_EQ(cut % 3, 0u) << at;
    EXPECT_GT(cut + 3, std::min(at, s.size())) << at;
  }
}

}  // namespace
