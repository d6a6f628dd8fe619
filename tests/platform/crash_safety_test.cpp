// The progress store, on each backend, survives a process killed at any moment: the file opens
// again without a damage message and holds every write that had returned, and the save slot's
// keys stay together.
// The kill moments are random; a failure prints the seed, and ONEMORE_CRASH_SEED=N repeats it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/store.hpp"
#include "shell/keys.hpp"
#include "support/store_backends.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::StoreBackend;

using testing_support::TempDir;

std::uint64_t seed() {
  if (const char* s = std::getenv("ONEMORE_CRASH_SEED"); s && *s)
    return std::strtoull(s, nullptr, 10);
  return std::random_device{}();
}

// How many kills a test makes: ONEMORE_CRASH_RUNS=N for a long run.
int runs(int fallback) {
  const char* v = std::getenv("ONEMORE_CRASH_RUNS");
  return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

std::string seedNote(std::uint64_t s) {
  return "seed " + std::to_string(s) + " (ONEMORE_CRASH_SEED=" + std::to_string(s) + " repeats it)";
}

// Files beside the store other than the store itself and its write-ahead log: a store moved aside.
std::vector<std::string> strayFiles(const fs::path& dir, const std::string& keep) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    if (n.rfind(keep, 0) == 0 && n.find(".damaged") != std::string::npos) out.push_back(n);
  }
  return out;
}

// How long a batch of two keys takes to commit on this backend here, in microseconds: the kill
// moments are spread over spans of such commits (the key-value file's rename costs more than an
// SQLite commit on ext4), so that each backend is killed at as many moments of its writes.
std::uint64_t commitMicros(const StoreBackend& b, const fs::path& dir) {
  const std::string probe = (dir / ("probe-" + std::string(b.fileName))).string();
  std::vector<std::string> m;
  auto store = b.open(probe, m);
  const auto t0 = Clock::now();
  for (std::int32_t i = 0; i < 8; ++i) {
    plat::Store::Batch slot(*store);
    store->setInt("image", i);
    store->setInt("Marro1", i);
  }
  const auto each = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0) / 8;
  store.reset();
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("probe-", 0) == 0) fs::remove(e.path());
  return static_cast<std::uint64_t>(std::max<std::int64_t>(1, each.count()));
}

// The child of the first test: opens the store, writes the keys that must stay, then counts up:
// the pair "image" and "Marro1" in one batch, the count reported through the pipe once the batch
// has returned, then "text" one ahead. Runs until killed.
[[noreturn]] void countUp(const StoreBackend& b, const std::string& file, int report) {
  alarm(20);  // never outlives a parent that died
  std::vector<std::string> messages;
  auto store = b.open(file, messages);
  if (!messages.empty() || store->path().empty()) _exit(3);
  store->setString("Scenes", "Marro2");
  store->setString("VeskScenes", "Vesk3");
  store->setInt("marropass", 1);
  for (std::int32_t n = store->getInt("text");; ++n) {
    {
      plat::Store::Batch slot(*store);
      store->setInt("image", n);
      store->setInt("Marro1", n);
    }
    if (write(report, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(4);
    store->setInt("text", n + 1);
  }
}

class CrashSafety : public testing::TestWithParam<const StoreBackend*> {
 protected:
  const StoreBackend& backend() const { return *GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(, CrashSafety, testing_support::bothStoreBackends(),
                         testing_support::storeBackendName);

TEST_P(CrashSafety, AStoreKilledWhileWritingKeepsEveryReturnedWrite) {
  const std::uint64_t s = seed();
  SCOPED_TRACE(seedNote(s));
  std::mt19937_64 rng(s);
  TempDir dir;
  const std::string file = (dir.path / backend().fileName).string();
  const int kRuns = runs(40);
  const std::uint64_t span = std::max<std::uint64_t>(10000, 40 * commitMicros(backend(), dir.path));
  std::int32_t reported = -1;  // the last count any child reported
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      countUp(backend(), file, fds[1]);
    }
    close(fds[1]);
    std::int32_t last = -1, v = 0;
    // One run in four is killed early, maybe while it opens the file; the others once they write,
    // somewhere in their first few hundred counts.
    bool early = run % 4 == 0;
    if (early) {
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    } else if (read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) {
      last = v;
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % span));
    }
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped by itself, status " << status;
    while (read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v))
      last = v;
    close(fds[0]);
    ASSERT_TRUE(early || last >= 0) << "the writer never got to its writes";
    if (last >= 0) reported = last;

    std::vector<std::string> messages;
    auto store = backend().open(file, messages);
    ASSERT_TRUE(messages.empty()) << messages.front();
    ASSERT_EQ(store->path(), file) << "the store did not open on its file";
    EXPECT_TRUE(strayFiles(dir.path, backend().fileName).empty());
    if (reported < 0) continue;  // no child has got through its first writes yet
    EXPECT_EQ(store->getString("Scenes"), "Marro2");
    EXPECT_EQ(store->getString("VeskScenes"), "Vesk3");
    EXPECT_EQ(store->getInt("marropass"), 1);
    const std::int32_t text = store->getInt("text"), image = store->getInt("image");
    EXPECT_GE(text, reported);
    EXPECT_GE(image, reported);
    // "text" runs one ahead of the batch, or the batch has caught up with it.
    EXPECT_TRUE(text == image || text == image + 1) << "text " << text << ", image " << image;
    EXPECT_EQ(store->getInt("Marro1"), image) << "half a batch reached the file";
    if (HasFailure()) return;
  }
  EXPECT_GT(reported, 100) << "the writers hardly wrote anything";
  std::printf("%d writers killed while writing: every returned write kept, up to count %d\n", kRuns,
              reported);
}

// The child of the next test: like countUp, but in batch `stop` it tells the parent once its
// writes are made and waits a moment before the commit, so that the kill falls around it.
[[noreturn]] void stopInBatch(const StoreBackend& b, const std::string& file, std::int32_t stop,
                              int told, unsigned waitUs) {
  alarm(20);
  std::vector<std::string> messages;
  auto store = b.open(file, messages);
  if (!messages.empty() || store->path().empty()) _exit(3);
  for (std::int32_t n = store->getInt("text");; ++n) {
    {
      plat::Store::Batch slot(*store);
      store->setInt("image", n);
      store->setInt("Marro1", n);
      if (n == stop) {
        if (write(told, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(4);
        std::this_thread::sleep_for(std::chrono::microseconds(waitUs));
      }
      if (!slot.commit()) _exit(5);
    }
    store->setInt("text", n + 1);
    if (n == stop) pause();
  }
}

// Killed between a batch's writes and its commit, or during the commit: the file has the batch
// whole or not at all, and opens without damage.
TEST_P(CrashSafety, AStoreKilledBetweenABatchsWritesAndItsCommitKeepsItWholeOrNotAtAll) {
  const std::uint64_t s = seed();
  SCOPED_TRACE(seedNote(s));
  std::mt19937_64 rng(s);
  TempDir dir;
  const std::string file = (dir.path / backend().fileName).string();
  const int kRuns = runs(40);
  const std::uint64_t span = std::max<std::uint64_t>(500, 2 * commitMicros(backend(), dir.path));
  int before = 0, after = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::int32_t start = 0;
    {
      std::vector<std::string> m;
      start = backend().open(file, m)->getInt("text");
    }
    const auto stop = static_cast<std::int32_t>(start + static_cast<std::int32_t>(rng() % 5));
    const auto waitUs = static_cast<unsigned>(rng() % 400);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      stopInBatch(backend(), file, stop, fds[1], waitUs);
    }
    close(fds[1]);
    std::int32_t v = -1;
    ASSERT_EQ(read(fds[0], &v, sizeof v), static_cast<ssize_t>(sizeof v)) << "no batch stopped";
    ASSERT_EQ(v, stop);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % span));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

    std::vector<std::string> messages;
    auto store = backend().open(file, messages);
    ASSERT_TRUE(messages.empty()) << messages.front();
    ASSERT_EQ(store->path(), file);
    EXPECT_TRUE(strayFiles(dir.path, backend().fileName).empty());
    const std::int32_t image = store->getInt("image"), text = store->getInt("text");
    EXPECT_EQ(store->getInt("Marro1"), image) << "half a batch reached the file";
    EXPECT_TRUE(image == stop || image == stop - 1) << "image " << image << ", stop " << stop;
    EXPECT_TRUE(text == image || text == image + 1) << "text " << text << ", image " << image;
    (image == stop ? after : before) += 1;
    if (HasFailure()) return;
  }
  // The kills fell on both sides of the commit (a check that the test tests something).
  if (kRuns >= 40) {
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
  }
  std::printf("kills between a batch's writes and its commit: %d before it, %d after\n", before,
              after);
}

// The game itself, resumed in Marro2 on page 0, reading on tap by tap and saving after every
// line, killed at random moments: the save slot always opens on page 0 at one of its lines.
class CrashSafetyOfTheGame : public testing::TestWithParam<const StoreBackend*> {
 protected:
  const StoreBackend& backend() const { return *GetParam(); }
  void SetUp() override {
    home_ = dir_.path / "home";
    fs::create_directories(home_);
    store_ = (dir_.path / backend().fileName).string();
    script_ = (dir_.path / "input.txt").string();
    log_ = (dir_.path / "game.log").string();
    // Taps from 2.6 s, one every 0.9 s, to line 13 of the 15 of page 0 (no further: the page
    // would end); a press on the save button between taps, then on every 0.9 s.
    std::ofstream in(script_);
    in << "at 2.6 tap\n";
    for (int i = 0; i < 12; ++i)
      in << "+0.45 press savebutton\n+0.45 tap\n";
    for (int i = 0; i < 40; ++i)
      in << "+0.9 press savebutton\n";
    args_ = {ONEMORE_EXE, "--headless",    "--scene",   "Marro2",  "--set-int", "saving=1",
             "--set-str", "Scenes=Marro2", "--set-int", "image=0", "--set-int", "text=0",
             "--input",   script_,         "--until",   "60"};
    for (const std::string& a : backend().args(store_))
      args_.push_back(a);
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      if (kv.rfind("HOME=", 0) && kv.rfind("XDG_DATA_HOME=", 0) && kv.rfind("XDG_CACHE_HOME=", 0))
        env_.push_back(kv);
    }
    env_.push_back("HOME=" + home_.string());
    env_.push_back("XDG_DATA_HOME=" + (home_ / "data").string());
    env_.push_back("XDG_CACHE_HOME=" + (home_ / "cache").string());
  }

  // Starts the game with its standard error going to the log.
  pid_t launch() {
    std::vector<char*> argv, envp;
    for (auto& a : args_)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(log, 2);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(log);
    close(null);
    return pid;
  }

  std::string gameLog() const {
    std::ifstream f(log_);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // The slot as the next launch would find it.
  void expectGoodSlot(const char* when) {
    std::vector<std::string> messages;
    auto store = backend().open(store_, messages);
    ASSERT_TRUE(messages.empty()) << when << ": " << messages.front();
    ASSERT_EQ(store->path(), store_) << when;
    EXPECT_TRUE(strayFiles(dir_.path, backend().fileName).empty()) << when;
    EXPECT_EQ(store->getString("Scenes"), "Marro2") << when;
    EXPECT_EQ(store->getInt("image"), 0) << when;
    EXPECT_TRUE(store->has("text")) << when;
    const std::int32_t text = store->getInt("text");
    EXPECT_TRUE(text >= 0 && text <= 14) << when << ": text " << text;
  }

  TempDir dir_;
  fs::path home_;
  std::string store_, script_, log_;
  std::vector<std::string> args_, env_;
};

INSTANTIATE_TEST_SUITE_P(, CrashSafetyOfTheGame, testing_support::bothStoreBackends(),
                         testing_support::storeBackendName);

TEST_P(CrashSafetyOfTheGame, KilledWhileSavingLeavesAGoodSaveSlot) {
  const std::uint64_t s = seed();
  SCOPED_TRACE(seedNote(s));
  std::mt19937_64 rng(s);

  // Two whole runs: they save and reach line 13; the shorter tells how long a run lasts.
  Clock::duration whole = Clock::duration::max();
  pid_t pid = 0;
  int status = 0;
  for (int i = 0; i < 2; ++i) {
    auto t0 = Clock::now();
    pid = launch();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    whole = std::min(whole, Clock::now() - t0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << gameLog();
  }
  {
    std::vector<std::string> messages;
    auto store = backend().open(store_, messages);
    ASSERT_TRUE(messages.empty()) << messages.front();
    ASSERT_EQ(store->getInt("text"), 13) << "the script no longer reads and saves page 0\n"
                                         << gameLog();
  }
  expectGoodSlot("after a whole run");
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();

  const int kRuns = runs(30);
  int killed = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto at =
        std::chrono::microseconds(static_cast<long>(rng() % static_cast<std::uint64_t>(span + 1)));
    const std::string when = "run " + std::to_string(run) + ", killed " +
                             std::to_string(at.count()) + " us after launch";
    pid = launch();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(at);
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) {
      ++killed;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << when << "\n" << gameLog();
    }
    expectGoodSlot(when.c_str());
    if (HasFailure()) return;
  }
  EXPECT_GE(killed, kRuns / 4) << "too few runs were killed before they ended";
  std::printf("%d runs of the game, %d killed while saving: the slot always good\n", kRuns, killed);
}

}  // namespace
