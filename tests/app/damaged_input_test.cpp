// Damaged inputs: each gets a clear message naming what and where, and the game stays usable.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/notice_keys.hpp"
#include "support/harness.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using testing_support::at;
using testing_support::runGame;

using testing_support::Game;

// A private copy of the shipped assets that a case may damage.
struct Assets {
  testing_support::TempDir tmp;
  const fs::path& root = tmp.path;
  Assets() {
    fs::path shipped = ONEMORE_TEST_ASSETS;
    fs::copy(shipped / "scenes", root / "scenes");
    fs::copy(shipped / "scripts", root / "scripts");
    fs::copy(shipped / "pictures", root / "pictures", fs::copy_options::recursive);
    fs::copy(shipped / "sounds", root / "sounds", fs::copy_options::recursive);
  }
  std::string read(const std::string& rel) const {
    std::ifstream in(root / rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void write(const std::string& rel, const std::string& text) const {
    std::ofstream(root / rel, std::ios::binary) << text;
  }
  void replace(const std::string& rel, const std::string& from, const std::string& to) const {
    std::string s = read(rel);
    auto at = s.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    write(rel, s.substr(0, at) + to + s.substr(at + from.size()));
  }
};

bool anyContains(const std::vector<std::string>& lines, const std::string& what) {
  for (const auto& l : lines)
    if (l.find(what) != std::string::npos) return true;
  return false;
}

TEST(DamagedInputs, SceneFilesScriptsAndAssets) {
  struct Case {
    const char* what;
    const char* scene;  // the scene then loaded from the menu's chapter button
    std::function<void(const Assets&)> damage;
    std::string message;
    bool loads;  // the scene still loads (a missing picture or sound only draws or plays nothing)
  } cases[] = {
      {"truncated scene file", "Vesk3",
       [](const Assets& a) {
         std::string s = a.read("scenes/Vesk3.json");
         a.write("scenes/Vesk3.json", s.substr(0, s.size() / 2));
       },
       "Vesk3.json: not valid JSON", false},
      {"required object missing", "Vesk3",
       [](const Assets& a) {
         a.replace("scenes/Vesk3.json", "\"name\": \"die1\"", "\"name\": \"die9\"");
       },
       "Vesk3.json: controller: VeskControler3 needs an active object named \"die1\"", false},
      {"binding to an unknown operation", "Vesk5",
       [](const Assets& a) {
         a.replace("scenes/Vesk5.json", "VeskControler5.run", "VeskControler5.flee");
       },
       "run: button call \"VeskControler5.flee\": VeskControler5 has no operation \"flee\"", false},
      {"reference to a missing object", "Marro2",
       [](const Assets& a) {
         a.replace("scenes/Marro2.json", "\"endloading\": \"endloading\"",
                   "\"endloading\": \"nowhere\"");
       },
       "field \"endloading\" refers to \"nowhere\", which the scene lacks", false},
      {"script with a wrong line count", "Vesk4",
       [](const Assets& a) {
         auto doc = testing_support::json::parse(a.read("scripts/Vesk4.json"));
         doc["pages"][3].erase(1);
         a.write("scripts/Vesk4.json", doc.dump());
       },
       "scene \"Vesk4\" page 3 needs 2 lines, the script has 1", false},
      {"a script with a key nobody reads", "Vesk4",
       [](const Assets& a) {
         auto doc = testing_support::json::parse(a.read("scripts/Vesk4.json"));
         doc["text"] = doc["pages"];
         a.write("scripts/Vesk4.json", doc.dump());
       },
       "Vesk4.json: unknown key \"text\"", false},
      {"script missing", "Vesk6",
       [](const Assets& a) { fs::remove(a.root / "scripts/Vesk6.json"); },
       "the story lines of \"Vesk6\" are missing", false},
      {"picture missing", "Vesk1",
       [](const Assets& a) { fs::remove(a.root / "pictures/vesk1/page2.svg"); },
       "page2: picture \"pictures/vesk1/page2.svg\" is missing", true},
      {"sound missing", "Vesk1",
       [](const Assets& a) { fs::remove(a.root / "sounds/vesk/ride.ogg"); },
       "ads: sound clip \"sounds/vesk/ride.ogg\" is missing", true},
      {"a page left out of the controller's list", "Vesk4",
       [](const Assets& a) {
         a.replace("scenes/Vesk4.json", "\"page9\",\n       \"page10\"", "\"page9\"");
       },
       "controller: field \"images\" lists 10 pages, the scene has 11", false},
      {"a misspelt key in a label", "Vesk4",
       [](const Assets& a) {
         a.replace("scenes/Vesk4.json", "\"lineSpacing\"", "\"linespacing\"");
       },
       "alltext: label: unknown key \"linespacing\"", false},
      {"a misspelt key in a group", "Vesk4",
       [](const Assets& a) { a.replace("scenes/Vesk4.json", "\"pointer\"", "\"pionter\""); },
       "page0: group: unknown key \"pionter\"", false},
      {"an unknown key in a component entry", "Vesk4",
       [](const Assets& a) {
         a.replace("scenes/Vesk4.json", "\"type\": \"VeskControler4\",",
                   "\"type\": \"VeskControler4\", \"speed\": 2,");
       },
       "controller: component: unknown key \"speed\"", false},
      {"a scene file naming another scene", "Vesk4",
       [](const Assets& a) {
         a.replace("scenes/Vesk4.json", "\"scene\": \"Vesk4\"", "\"scene\": \"Vesk3\"");
       },
       "Vesk4.json: \"scene\" names \"Vesk3\", not \"Vesk4\"", false},
      {"an item button bound to the saving item", "Marro1",
       [](const Assets& a) {
         auto doc = testing_support::json::parse(a.read("scenes/Marro1.json"));
         std::function<void(testing_support::json&)> walk = [&](testing_support::json& list) {
           for (auto& o : list) {
             if (o["name"] == "mask3") o["button"]["call"] = "roundthree.medicine";
             if (o.contains("children")) walk(o["children"]);
           }
         };
         walk(doc["objects"]);
         a.write("scenes/Marro1.json", doc.dump());
       },
       "the button \"round3/mask3\" runs roundthree.medicine; the round's table binds it to mirror",
       false},
      {"a label naming a text the game lacks", "Marro1",
       [](const Assets& a) {
         a.replace("scenes/Marro1.json", "\"key\": \"Marro1/item.shield\"",
                   "\"key\": \"Marro1/item.sheild\"");
       },
       "label: the game has no text \"Marro1/item.sheild\"", false},
      {"a button and a picture of one name", "Marro2",
       [](const Assets& a) {
         a.replace("scenes/Marro2.json", "\"name\": \"page7\"", "\"name\": \"front\"");
       },
       "\"front\" names the button front and also front, which is not one", false},
      {"a reference to a name two objects share", "Marro2",
       [](const Assets& a) {
         a.replace("scenes/Marro2.json", "\"name\": \"loading\"", "\"name\": \"endloading\"");
       },
       "field \"endloading\" refers to \"endloading\", a name that several objects share: "
       "endloading and endloading",
       false},
      {"an ending picture left out", "Marro2",
       [](const Assets& a) {
         a.replace("scenes/Marro2.json", "\"ending8\",\n       \"ending9\"", "\"ending8\"");
       },
       "field \"endimages\" lists 9 pictures, the first ending shows 10", false},
      {"picture path leaving the assets", "Vesk1",
       [](const Assets& a) {
         a.replace("scenes/Vesk1.json", "pictures/vesk1/page3.svg", "../../etc/passwd");
       },
       "picture path \"../../etc/passwd\" must be a relative path inside the assets", false},
  };
  for (const Case& c : cases) {
    Assets a;
    c.damage(a);
    Game g(a.root.string());
    g.store().setInt("Marro0", 1);
    for (std::string_view flag : shell::kChapterFlags)
      g.store().setInt(flag, 1);
    ASSERT_TRUE(g.start()) << c.what;
    int index = 0;
    for (std::size_t i = 0; i < shell::kChapterScenes.size(); ++i)
      if (shell::kChapterScenes[i] == c.scene) index = static_cast<int>(i);
    g.run("at 1 press chapter" + std::to_string(index) + "\n", 1.5);
    EXPECT_TRUE(anyContains(g.log, c.message)) << c.what << "\n" << (g.log.empty() ? "" : g.log[0]);
    if (c.loads) {
      EXPECT_TRUE(g.inScene(c.scene)) << c.what;
      // It plays on: a tap ends its one-line first page.
      g.run("at 2.2 tap\n", 5);
      EXPECT_FALSE(g.events("show", "page1").empty()) << c.what;
    } else {
      EXPECT_TRUE(g.inScene("Start")) << c.what;
      // The menu still works: new game leads on.
      g.run("at 2 press newgame\n", 3);
      EXPECT_TRUE(g.inScene("Marro")) << c.what;
    }
  }
}

// A scene the menu leads to that does not load: the cover goes, the hand-off flag too, the
// player is told, and the menu takes presses again.
TEST(DamagedInputs, ASceneThatCannotBeLoadedFromTheMenuLeavesTheMenuUsable) {
  struct Case {
    const char* what;
    const char* broken;
    const char* press;
    const char* cover;
    bool saved;
  } cases[] = {
      {"load of a game saved in a broken scene", "scenes/Marro1.json", "loadgame", "changing",
       true},
      {"new game into a broken scene", "scenes/Marro.json", "newgame", "black", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Assets a;
    a.write(c.broken, "{\"objects\": [");
    Game g(a.root.string());
    if (c.saved) {
      g.store().setString("Scenes", "Marro1");
      g.store().setInt("image", 1);
      g.store().setInt("text", 2);
    }
    ASSERT_TRUE(g.start());
    g.run(at(1, std::string("press ") + c.press), 5);
    EXPECT_TRUE(g.inScene("Start"));
    EXPECT_EQ(g.store().getInt("saving"), 0);
    ASSERT_EQ(g.rt().notices().size(), 1u);
    EXPECT_EQ(g.rt().notices()[0].key, plat::notice::kSceneFailed);
    EXPECT_FALSE(g.events("hide", c.cover).empty());
    EXPECT_TRUE(anyContains(g.log, "not valid JSON"));
    // The cover has faded and lets presses through: the menu works.
    EXPECT_TRUE(g.pressable("newgame"));
    EXPECT_TRUE(g.pressable("loadgame"));
    if (c.saved) {
      g.run(at(6, "press newgame"), 7.5);
      EXPECT_TRUE(g.inScene("Marro"));
      EXPECT_TRUE(g.events("load", "Marro").size() == 1);
    }
  }
}

// A story scene whose next scene does not load sends the player back to the menu.
TEST(DamagedInputs, AStorySceneWhoseNextSceneCannotLoadReturnsToTheMenu) {
  Assets a;
  a.write("scenes/Marro1.json", "not json");
  Game g(a.root.string());
  ASSERT_TRUE(g.start("Marro"));
  const auto& answers = testing_support::kRightAnswers.at("Marro");
  bool back = g.play(
      0.9, [&] { return !g.events("error").empty() && g.inScene("Start"); }, 300, answers);
  ASSERT_TRUE(back) << g.rt().sceneName();
  ASSERT_FALSE(g.rt().notices().empty());
  EXPECT_EQ(g.rt().notices().back().key, plat::notice::kSceneFailedHome);
  EXPECT_TRUE(g.events("load", "Marro1").empty());
  g.until(g.rt().clock() + 1);
  EXPECT_TRUE(g.pressable("newgame"));
}

TEST(DamagedInputs, DamagedStoreFilesAreMovedAsideAndTheGameStartsAndTells) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
    std::string logged;  // after the file's path
  } cases[] = {
      {"garbage", [](const std::string& f) { std::ofstream(f) << std::string(5000, 'x'); },
       " is damaged; moved it to "},
      {"truncated",
       [](const std::string& f) {
         std::string err;
         runGame("--headless --store " + f + " --set-int Marro0=1", err);
         fs::remove(f + "-wal");
         fs::remove(f + "-shm");
         fs::resize_file(f, 512);
       },
       " is damaged; moved it to "},
      {"wrong kind",
       [](const std::string& f) {
         std::vector<std::string> m;
         plat::Store::open(f, nullptr, m)->setInt("VeskScenes", 3);
       },
       ""},
  };
  for (const Case& c : cases) {
    testing_support::TempDir tmp;
    const fs::path& dir = tmp.path;
    std::string file = (dir / "progress.db").string();
    c.damage(file);
    std::string err;
    EXPECT_EQ(runGame("--headless --store " + file + " --trace " + (dir / "t.jsonl").string(), err),
              0)
        << c.what << ": " << err;
    if (c.logged.empty()) {
      EXPECT_NE(err.find("set apart in the table progress_skipped"), std::string::npos) << err;
      EXPECT_NE(err.find("\"VeskScenes\" (an integer where a string belongs)"), std::string::npos)
          << err;
    } else {
      EXPECT_NE(err.find(file + c.logged + file + ".damaged-"), std::string::npos) << err;
    }
    std::ifstream trace(dir / "t.jsonl");
    std::string first, line;
    std::getline(trace, first);
    EXPECT_NE(first.find("\"ev\":\"load\",\"name\":\"Start\""), std::string::npos) << c.what;
    bool told = false;
    while (std::getline(trace, line))
      if (line.find("\"ev\":\"error\"") != std::string::npos) {
        told = true;
        EXPECT_EQ(line.find(dir.string()), std::string::npos) << "a path in the trace: " << line;
      }
    EXPECT_TRUE(told) << c.what;
  }
}

}  // namespace

#ifdef ONEMORE_HAVE_SDL
namespace {

TEST(DamagedInputs, TheDataCheckFindsFilesThatDoNotLoad) {
  // One copy of the assets with every damage at once (and no font), then a copy with a font cut
  // short: each check run reads and decodes everything, which takes seconds.
  struct Case {
    const char* file;
    std::function<std::string(const std::string&)> damage;  // the damaged bytes from the good
    const char* message;
  } cases[] = {
      {"pictures/vesk1/page2.svg", [](const std::string&) { return "this file was damaged"; },
       "pictures/vesk1/page2.svg: not a picture the game can draw"},
      {"sounds/vesk/ride.ogg", [](const std::string&) { return "this file was damaged"; },
       "sounds/vesk/ride.ogg: not a sound clip the game can play"},
      {"pictures/marro1/dead12.svg", [](const std::string& b) { return b.substr(0, b.size() / 2); },
       "pictures/marro1/dead12.svg: an SVG cut short"},
      {"pictures/vesk1/page3.svg",
       [](const std::string&) {
         return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1080\" "
                "height=\"1920\"><g></g></svg>";
       },
       "pictures/vesk1/page3.svg: draws nothing at 1080 x 1920"},
      {"sounds/common/blast.ogg",
       [](const std::string& b) { return b.substr(0, b.size() * 6 / 10); },
       "sounds/common/blast.ogg: cut short"},
  };
  {
    Assets a;
    for (const Case& c : cases)
      a.write(c.file, c.damage(a.read(c.file)));
    std::string err;
    EXPECT_EQ(runGame("--check-data --assets " + a.root.string(), err), 1);
    for (const Case& c : cases)
      EXPECT_NE(err.find(c.message), std::string::npos) << c.message << "\n" << err;
    EXPECT_NE(err.find("fonts: no font is shipped"), std::string::npos) << err;
  }
  {
    // Only a font, cut short, and the shared texts: they are enough to find it cannot draw.
    testing_support::TempDir tmp;
    const fs::path& root = tmp.path;
    fs::create_directories(root / "fonts");
    fs::create_directories(root / "scripts");
    fs::copy_file(fs::path(ONEMORE_TEST_ASSETS) / "scripts/common.json",
                  root / "scripts/common.json");
    std::ifstream in(fs::path(ONEMORE_TEST_ASSETS) / "fonts/onemore-sc.ttf", std::ios::binary);
    std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(root / "fonts/onemore-sc.ttf", std::ios::binary)
        << font.substr(0, font.size() * 95 / 100);
    std::string err;
    EXPECT_EQ(runGame("--check-data --assets " + root.string(), err), 1);
    EXPECT_NE(err.find("fonts/onemore-sc.ttf: has no glyph for"), std::string::npos) << err;
    EXPECT_NE(err.find("the game shows"), std::string::npos) << err;
  }
  std::string err;
  EXPECT_EQ(runGame("--check-data", err), 0) << err;
}

TEST(DamagedInputs, AFontThatCannotBeUsedIsAClearError) {
  testing_support::TempDir tmp;
  const fs::path& dir = tmp.path;
  std::ofstream(dir / "broken.ttf") << "not a font";
  for (const fs::path& font : {dir / "broken.ttf", dir / "missing.ttf"}) {
    std::string err;
    EXPECT_NE(runGame("--headless --store :memory: --font " + font.string() + " --shot 0 " +
                          (dir / "x.png").string(),
                      err),
              0)
        << font;
    EXPECT_NE(err.find(font.string()), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "x.png"));
  }
}

}  // namespace
#endif
