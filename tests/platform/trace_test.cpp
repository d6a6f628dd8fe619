// The trace's strings: whatever bytes a stored string or a file holds, each line is valid JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/trace.hpp"

namespace {

TEST(Trace, EveryStringBecomesValidJson) {
  struct Case {
    std::string in, out;  // `out` as JSON text, without the quotes
  } cases[] = {
      {"存档 ok", "存档 ok"},
      {"a\"b\\c\n\t\x01", "a\\\"b\\\\c\\n\\t\\u0001"},
      {"\xf0\x9f\x8e\xb2", "\xf0\x9f\x8e\xb2"},              // four bytes, U+1F3B2
      {"x\xffy", "x\\ufffdy"},                               // a byte never in UTF-8
      {"\xc0\xaf", "\\ufffd\\ufffd"},                        // an overlong "/"
      {"\xed\xa0\x80", "\\ufffd\\ufffd\\ufffd"},             // a surrogate
      {"\xf4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"},  // past U+10FFFF
      {"\xe5\xad", "\\ufffd\\ufffd"},                        // cut short
      {"\xe5\xad\x98\xe6", "存\\ufffd"},
  };
  for (const Case& c : cases) {
    std::string json;
    plat::appendJsonString(json, c.in);
    EXPECT_EQ(json, "\"" + c.out + "\"");
    EXPECT_TRUE(nlohmann::json::accept(json)) << json;
  }
}

TEST(Trace, QuotesAreCutOnACharacterBoundary) {
  EXPECT_EQ(plat::quote("short"), "\"short\"");
  const std::string text(100, 'x');
  EXPECT_EQ(plat::quote(text, 100), "\"" + text + "\"");
  // 66 three-byte characters: a cut at 200 bytes would split the 67th.
  std::string han;
  for (int i = 0; i < 80; ++i)
    han += "存";
  std::string q = plat::quote(han);
  EXPECT_EQ(q, "\"" + han.substr(0, 198) + "\"... (240 bytes)");
}

}  // namespace
