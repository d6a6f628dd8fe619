// The headless driver's input script and command line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "platform/headless/driver.hpp"
#include "support/harness.hpp"
#include "support/temp_dir.hpp"

namespace {

using testing_support::runGame;

TEST(InputScript, ParsesAbsoluteAndRelativeTimes) {
  std::vector<plat::headless::Command> cmds;
  std::string err;
  ASSERT_TRUE(plat::headless::parseInput(
      "# comment\nat 0.9 tap   # centre\n+1.2 tap 100 1800\n\n+3 press shield\nat 40 quit\n", cmds,
      err))
      << err;
  ASSERT_EQ(cmds.size(), 4u);
  EXPECT_DOUBLE_EQ(cmds[0].at, 0.9);
  EXPECT_TRUE(cmds[0].centre);
  EXPECT_DOUBLE_EQ(cmds[1].at, 2.1);
  EXPECT_EQ(cmds[1].x, 100);
  EXPECT_EQ(cmds[1].y, 1800);
  EXPECT_DOUBLE_EQ(cmds[2].at, 5.1);
  EXPECT_EQ(cmds[2].name, "shield");
  EXPECT_EQ(cmds[3].kind, plat::headless::Command::Kind::Quit);
}

TEST(InputScript, RefusesMalformedLinesWithTheirNumber) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"at 1 tap\ntap\n", "input line 2"},
      {"at x tap\n", "input line 1"},
      {"at 1 tap 5\n", "input line 1: tap takes"},
      {"at 1 press\n", "press takes one object name"},
      {"at 2 tap\nat 1 tap\n", "input line 2: time goes backwards"},
      {"at 1 jump\n", "unknown command \"jump\""},
      {"+-1 tap\n", "input line 1"},
      {"at 1\n", "missing command"},
      {"at 1 quit now\n", "quit takes no arguments"},
  };
  for (const Case& c : cases) {
    std::vector<plat::headless::Command> cmds;
    std::string err;
    EXPECT_FALSE(plat::headless::parseInput(c.script, cmds, err)) << c.script;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.script << " -> " << err;
  }
}

// A message names a bad line by a short piece of it: a huge line is never echoed whole.
TEST(InputScript, AHugeBadLineIsQuotedShort) {
  std::vector<plat::headless::Command> cmds;
  std::string err;
  const std::string line = "at 1 " + std::string(1 << 20, 'x') + "\n";
  EXPECT_FALSE(plat::headless::parseInput(line, cmds, err));
  EXPECT_NE(err.find("input line 1: unknown command"), std::string::npos) << err.substr(0, 300);
  EXPECT_LT(err.size(), 700u);
  EXPECT_NE(err.find("(1048581 bytes)"), std::string::npos) << err.substr(err.size() - 100);
}

TEST(CommandLine, BadOptionsAndScriptsAreClearErrors) {
  char tmpl[] = "/tmp/onemore-input-XXXXXX";
  int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  std::string script = tmpl;
  struct Case {
    std::string content;
    std::string args;
    std::string message;
  } cases[] = {
      {"", "--headless --frobnicate", "unknown option \"--frobnicate\""},
      {"", "--headless --fps 0", "--fps"},
      {"", "--headless --set-int donttouch=abc", "not an integer"},
      {"", "--headless --set-int Scenes=1", "that key holds a string"},
      {"at 1 tap\nat 2 fly\n", "--headless --store :memory: --input " + script,
       "input line 2: unknown command"},
      {"at 1 press nosuchbutton\n", "--headless --store :memory: --input " + script,
       "press \"nosuchbutton\""},
      {"", "--headless --store :memory: --scene Nowhere", "not one of the game's scenes"},
      {"", "--headless --store :memory: --input /tmp", "the input script /tmp is a folder"},
      {"", "--headless --store \"\"", "--store needs a path or :memory:, not an empty one"},
      {"", "--headless --store :memory: --input /dev/zero",
       "the input script /dev/zero is longer than 8 MB"},
  };
  for (const Case& c : cases) {
    std::ofstream(script) << c.content;
    std::string err;
    EXPECT_NE(runGame(c.args, err), 0) << c.args;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.args << " -> " << err;
  }
  std::remove(script.c_str());
}

// An input script from a pipe: read until its writer closes it, and given up on, with a message,
// when nothing comes through it (no program writes to it), never waited for without end.
TEST(InputScript, APipeIsReadUntilItsWriterClosesItAndGivenUpOnWhenNoneWrites) {
  testing_support::TempDir dir;
  const std::string fifo = (dir.path / "input").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string text, err;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(plat::headless::readInputFile(fifo, text, err, 300));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_NE(err.find("is a pipe nothing came through for 0.3 s"), std::string::npos) << err;

  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ofstream(fifo) << "at 1 tap\nat 2 quit\n";
  });
  EXPECT_TRUE(plat::headless::readInputFile(fifo, text, err, 5000)) << err;
  writer.join();
  EXPECT_EQ(text, "at 1 tap\nat 2 quit\n");
}

}  // namespace
