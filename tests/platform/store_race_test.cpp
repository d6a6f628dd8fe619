// Two instances of the game started at the same moment on one store (of each backend), each
// saving: no save that
// an instance reported as made is lost, the store is never damaged or moved aside, and an
// instance whose save is not kept says so. ONEMORE_RACE_PAIRS=N for a long run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/store_backends.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using testing_support::TempDir;

std::string readFile(const fs::path& f) {
  std::ifstream in(f);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One instance: resumed in "Marro2" on page 0, line `line`, it saves there and quits.
pid_t launch(const testing_support::StoreBackend& b, const TempDir& dir, const std::string& store,
             int line, int i, const int gate[2]) {
  const std::string script = (dir.path / ("in" + std::to_string(i))).string();
  std::ofstream(script) << "at 2.4 press savebutton\nat 2.6 quit\n";
  std::vector<std::string> args = {
      ONEMORE_EXE,       "--headless",
      "--store-backend", b.option,
      "--store",         store,
      "--scene",         "Marro2",
      "--set-int",       "saving=1",
      "--set-str",       "Scenes=Marro2",
      "--set-int",       "image=0",
      "--set-int",       "text=" + std::to_string(line),
      "--input",         script,
      "--trace",         (dir.path / ("trace" + std::to_string(i))).string()};
  pid_t pid = fork();
  if (pid == 0) {
    close(gate[1]);
    char go;
    if (read(gate[0], &go, 1) < 0) _exit(126);  // both start when the gate opens
    int log = open((dir.path / ("log" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT, 0644);
    dup2(log, 2);
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  return pid;
}

class StoreRace : public testing::TestWithParam<const testing_support::StoreBackend*> {};
INSTANTIATE_TEST_SUITE_P(, StoreRace, testing_support::bothStoreBackends(),
                         testing_support::storeBackendName);

TEST_P(StoreRace, TwoInstancesSavingAtOnceLoseNoReportedSave) {
  const testing_support::StoreBackend& b = *GetParam();
  const char* env = std::getenv("ONEMORE_RACE_PAIRS");
  const int pairs = env && *env ? std::atoi(env) : 6;
  int lost = 0, bothSaved = 0, oneSaved = 0;
  for (int pair = 0; pair < pairs; ++pair) {
    // Half the pairs on a new path, half on a store holding a save (SQLite's in a rollback
    // journal).
    const bool existing = pair % 2 == 1;
    SCOPED_TRACE("pair " + std::to_string(pair) + (existing ? ", an existing store" : ", new"));
    TempDir dir;
    const std::string store = (dir.path / b.fileName).string();
    if (existing && !b.sqlite()) {
      b.poke(store,
             {{"Scenes", std::string("Marro1")}, {"image", 5}, {"text", 5}, {"marropass", 1}});
    } else if (existing) {
      sqlite3* db = nullptr;
      sqlite3_open(store.c_str(), &db);
      sqlite3_exec(db,
                   "PRAGMA journal_mode=DELETE;"
                   "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
                   "INSERT INTO progress VALUES('Scenes', 'Marro1'), ('image', 5), ('text', 5),"
                   "('marropass', 1)",
                   nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const int lines[2] = {3, 7};
    pid_t pids[2];
    for (int i = 0; i < 2; ++i)
      pids[i] = launch(b, dir, store, lines[i], i, gate);
    close(gate[0]);
    close(gate[1]);  // the gate opens: both read end of file at once
    bool saved[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
      int status = 0;
      ASSERT_EQ(waitpid(pids[i], &status, 0), pids[i]);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << readFile(dir.path / ("log" + std::to_string(i)));
      const std::string trace = readFile(dir.path / ("trace" + std::to_string(i)));
      saved[i] = trace.find("\"text\":\"保存成功\"") != std::string::npos;
      if (!saved[i]) {
        EXPECT_NE(trace.find("\"text\":\"保存失败\""), std::string::npos) << trace;
        EXPECT_NE(trace.find("\"ev\":\"error\""), std::string::npos) << "not told";
      }
    }
    // The store: whole, in its place, with the save of an instance that said it saved.
    EXPECT_TRUE(b.whole(store));
    for (const auto& e : fs::directory_iterator(dir.path))
      EXPECT_EQ(e.path().filename().string().find(".damaged"), std::string::npos)
          << e.path().filename();
    const std::string scene = b.peek(store, "Scenes");
    const std::string text = b.peek(store, "text");
    bool kept = false;
    for (int i = 0; i < 2; ++i)
      kept = kept || (saved[i] && scene == "Marro2" && text == std::to_string(lines[i]));
    if (!saved[0] && !saved[1]) {
      ADD_FAILURE() << "neither instance could save";
    } else if (!kept) {
      ++lost;
      ADD_FAILURE() << "the store holds " << scene << " line " << text;
    }
    if (existing) {
      EXPECT_EQ(b.peek(store, "marropass"), "1");
    }
    (saved[0] && saved[1] ? bothSaved : oneSaved) += 1;
  }
  std::printf(
      "%d racing pairs: %d with one save kept and the other told, %d saved one after the "
      "other, %d saves lost\n",
      pairs, oneSaved, bothSaved, lost);
}

}  // namespace
