// The traces of the whole-game walkthrough and of twenty seeded random plays, compared with the
// record in tests/data/trace_hashes.txt. A change of code that is meant to change no behaviour
// must leave every trace byte for byte as it was. When a change of behaviour is intended,
// tools/record_traces.sh writes the record anew (and the diff shows which plays changed).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "support/harness.hpp"

namespace {

using testing_support::Game;

constexpr const char* kRecord = ONEMORE_TEST_DATA "/trace_hashes.txt";
constexpr int kSeeds = 20;
constexpr double kMinutes = 8;

std::string digest(const std::string& trace) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (char c : trace)
    h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%016llx %zu", static_cast<unsigned long long>(h), trace.size());
  return buf;
}

std::map<std::string, std::string> recorded(const char* file = kRecord) {
  std::map<std::string, std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    auto sp = line.find(' ');
    if (sp != std::string::npos) out[line.substr(0, sp)] = line.substr(sp + 1);
  }
  return out;
}

// The trace of one play: "walkthrough", or "randomNN" for a seed.
std::string play(int seed) {
  Game g;
  if (seed == 0) {
    EXPECT_TRUE(g.start());
    testing_support::playMarroRoute(g);
    testing_support::playVeskRoute(g);
  } else {
    // The scenes alone: these traces record the game without the reader's overlay in use.
    std::string fault =
        testing_support::playRandomly(g, static_cast<unsigned>(seed), kMinutes, false);
    EXPECT_TRUE(fault.empty()) << fault;
  }
  return digest(g.traceText());
}

std::string nameOf(int seed) {
  char name[32];
  std::snprintf(name, sizeof name, "random%02d", seed);
  return seed == 0 ? "walkthrough" : name;
}

// One test a play (0: the walkthrough), side by side.
class TraceRecord : public testing::TestWithParam<int> {};

TEST_P(TraceRecord, IsUnchanged) {
  const std::string name = nameOf(GetParam());
  const std::string now = play(GetParam());
  auto want = recorded();
  if (const char* out = std::getenv("ONEMORE_RECORD_TRACES"); out && *out) {
    // tools/record_traces.sh runs the plays one after another in one process, each adding its
    // own line to what the others wrote.
    want = recorded(out);
    want[name] = now;
    std::ofstream f(out);
    f << "# FNV-1a hash and length of each trace; written by tools/record_traces.sh\n";
    for (const auto& [n, d] : want)
      f << n << " " << d << "\n";
    GTEST_SKIP() << "recorded into " << out;
  }
  ASSERT_FALSE(want.empty()) << kRecord << " is missing; run tools/record_traces.sh";
  EXPECT_EQ(now, want[name]) << name << "'s trace changed";
}

INSTANTIATE_TEST_SUITE_P(Play, TraceRecord, testing::Range(0, kSeeds + 1),
                         [](const testing::TestParamInfo<int>& p) { return nameOf(p.param); });

}  // namespace
