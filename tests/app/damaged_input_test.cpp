// Damaged inputs: each gets a clear message naming what and where, and the game stays usable.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/harness.hpp"

namespace fs = std::filesystem;

namespace {

using testing_support::runGame;

using testing_support::Game;

// A private copy of the shipped assets that a case may damage.
struct Assets {
  fs::path root;
  Assets() {
    char tmpl[] = "/tmp/onemore-assets-XXXXXX";
    root = mkdtemp(tmpl);
    fs::path shipped = ONEMORE_TEST_ASSETS;
    fs::copy(shipped / "scenes", root / "scenes");
    fs::copy(shipped / "scripts", root / "scripts");
    fs::copy(shipped / "pictures", root / "pictures", fs::copy_options::recursive);
    fs::copy(shipped / "sounds", root / "sounds", fs::copy_options::recursive);
  }
  ~Assets() { fs::remove_all(root); }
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
      g.run("at 2 tap\n", 5);
      EXPECT_FALSE(g.events("show", "page1").empty()) << c.what;
    } else {
      EXPECT_TRUE(g.inScene("Start")) << c.what;
      // The menu still works: new game leads on.
      g.run("at 2 press newgame\n", 3);
      EXPECT_TRUE(g.inScene("Marro")) << c.what;
    }
  }
}

TEST(DamagedInputs, StoreFilesAreMovedAsideAndTheGameStarts) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
  } cases[] = {
      {"garbage", [](const std::string& f) { std::ofstream(f) << std::string(5000, 'x'); }},
      {"truncated",
       [](const std::string& f) {
         std::string err;
         runGame("--headless --store " + f + " --set-int Marro0=1", err);
         fs::remove(f + "-wal");
         fs::remove(f + "-shm");
         fs::resize_file(f, 512);
       }},
      {"wrong kind",
       [](const std::string& f) {
         std::vector<std::string> m;
         plat::Store::open(f, nullptr, m)->setInt("VeskScenes", 3);
       }},
  };
  for (const Case& c : cases) {
    char tmpl[] = "/tmp/onemore-store-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    std::string file = (dir / "progress.db").string();
    c.damage(file);
    std::string err;
    EXPECT_EQ(runGame("--headless --store " + file + " --trace " + (dir / "t.jsonl").string(), err),
              0)
        << c.what << ": " << err;
    EXPECT_NE(err.find("progress store " + file + " is damaged"), std::string::npos) << err;
    EXPECT_NE(err.find("moved it to " + file + ".damaged-"), std::string::npos) << err;
    std::ifstream trace(dir / "t.jsonl");
    std::string first;
    std::getline(trace, first);
    EXPECT_NE(first.find("\"ev\":\"load\",\"name\":\"Start\""), std::string::npos) << c.what;
    fs::remove_all(dir);
  }
}

}  // namespace

#ifdef ONEMORE_HAVE_SDL
namespace {

TEST(DamagedInputs, TheDataCheckFindsFilesThatDoNotLoad) {
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"pictures/vesk1/page2.svg", "pictures/vesk1/page2.svg: not a picture the game can draw"},
      {"sounds/vesk/ride.ogg", "sounds/vesk/ride.ogg: not a sound clip the game can play"},
  };
  for (const Case& c : cases) {
    Assets a;
    a.write(c.file, "this file was damaged");
    std::string err;
    EXPECT_EQ(runGame("--check-data --assets " + a.root.string(), err), 1) << c.file;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  std::string err;
  EXPECT_EQ(runGame("--check-data", err), 0) << err;
}

TEST(DamagedInputs, AFontThatCannotBeUsedIsAClearError) {
  char tmpl[] = "/tmp/onemore-font-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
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
  fs::remove_all(dir);
}

}  // namespace
#endif
