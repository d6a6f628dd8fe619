#include "app/game.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "dialogue/script.hpp"
#include "platform/notice_keys.hpp"
#include "platform/utf8.hpp"
#include "reader/backlog.hpp"
#include "reader/bars.hpp"
#include "reader/cards.hpp"
#include "reader/cues.hpp"
#include "reader/drive.hpp"
#include "reader/layout.hpp"
#include "reader/loop_record.hpp"
#include "reader/notices.hpp"
#include "reader/read_marks.hpp"
#include "reader/settings.hpp"
#include "reader/story_text.hpp"
#include "reader/voice.hpp"
#include "rounds/rounds.hpp"
#include "scenes/marro/marro_controlers.hpp"
#include "scenes/vesk/vesk_controlers.hpp"
#include "shell/alpha.hpp"
#include "shell/flow.hpp"
#include "shell/keys.hpp"
#include "shell/start_controler.hpp"

#ifndef ONEMORE_SOURCE_ASSETS
#define ONEMORE_SOURCE_ASSETS "assets"
#endif

namespace game {
namespace fs = std::filesystem;

const plat::TypeRegistry& types() {
  static const plat::TypeRegistry registry = [] {
    plat::TypeRegistry r;
    r.add(shell::Alpha::kType);
    for (const plat::ComponentType* t :
         {&reader::Notices::kType, &reader::StoryText::kType, &reader::ReadMarks::kType,
          &reader::Cards::kType, &reader::Bars::kType, &reader::Cues::kType, &reader::Drive::kType,
          &reader::Voice::kType, &reader::Backlog::kType, &reader::Settings::kType,
          &reader::LoopRecord::kType})
      r.add(*t);
    r.add(shell::StartControler::kType);
    r.add(shell::Flow::kType);
    r.add(marro::MarroGameControler::kType);
    r.add(marro::MarroControler1::kType);
    r.add(marro::MarroControler2::kType);
    r.add(rounds::roundone::kType);
    r.add(rounds::roundtwo::kType);
    r.add(rounds::roundthree::kType);
    r.add(rounds::roundfour::kType);
    r.add(rounds::roundfive::kType);
    r.add(rounds::roundsix::kType);
    r.add(rounds::roundseven::kType);
    r.add(vesk::VeskControler::kType);
    r.add(vesk::VeskControler1::kType);
    r.add(vesk::VeskControler2::kType);
    r.add(vesk::VeskControler3::kType);
    r.add(vesk::VeskControler4::kType);
    r.add(vesk::VeskControler5::kType);
    r.add(vesk::VeskControler6::kType);
    return r;
  }();
  return registry;
}

std::vector<std::string> sceneNames() {
  return {shell::kSceneNames.begin(), shell::kSceneNames.end()};
}

plat::Runtime::Config config(const std::string& assets, plat::Store* store, plat::Audio* audio,
                             plat::Trace* trace, std::function<void(const std::string&)> log) {
  auto book = std::make_shared<dialogue::TextBook>(assets, sceneNames());
  // The shared texts are read now, so that what is wrong with them is said as the game starts.
  book->find("");
  for (const std::string& e : book->errors())
    if (log) log("error: " + e);
  // A translation is read whole when it is first chosen; what is wrong with it is said then (its
  // missing texts are shown in the source's language).
  auto choose = [book, log, said = book->errors().size()](std::string_view lang) mutable {
    const bool ok = book->setLanguage(lang);
    for (; said < book->errors().size(); ++said)
      if (log) log("error: " + book->errors()[said]);
    return ok;
  };
  return {.assets = assets,
          .sceneNames = sceneNames(),
          .overlay = kOverlay,
          .types = &types(),
          .store = store,
          .audio = audio,
          .trace = trace,
          .log = std::move(log),
          .home = "Start",
          .text = [book](std::string_view key) { return book->find(key); },
          .shown = [book](std::string_view t) { return book->shown(t); },
          .source = [book](std::string_view t) { return book->source(t); },
          .chooseLanguage = std::move(choose),
          .sourceLanguage = std::string(dialogue::kSourceLanguage),
          .language = std::string(dialogue::kLanguages[static_cast<std::size_t>(
              store ? reader::setting(*store, "lang") : 0)])};
}

namespace {

// Every story controller of the game, one of each, for what they say of themselves.
template <class... C>
std::vector<std::unique_ptr<dialogue::PageController>> controllers() {
  std::vector<std::unique_ptr<dialogue::PageController>> out;
  (out.push_back(std::make_unique<C>()), ...);
  return out;
}

}  // namespace

std::string describe() {
  nlohmann::ordered_json out;
  out["scenes"] = sceneNames();
  // The deaths of each scene and the scenes whose end is a route's, as their controllers state
  // them; the settings, as the overlay's table has them.
  out["deaths"] = nlohmann::json::array();
  out["endings"] = nlohmann::json::array();
  for (const auto& c : controllers<vesk::VeskControler, vesk::VeskControler1, vesk::VeskControler2,
                                   vesk::VeskControler3, vesk::VeskControler4, vesk::VeskControler5,
                                   vesk::VeskControler6, marro::MarroGameControler,
                                   marro::MarroControler1, marro::MarroControler2>()) {
    for (const dialogue::Death& d : c->deaths())
      out["deaths"].push_back(
          {{"scene", c->scene()}, {"card", d.card}, {"picture", d.picture}, {"title", d.title}});
    if (c->endsRoute()) out["endings"].push_back(c->scene());
  }
  for (const reader::Setting& s : reader::kSettings) {
    nlohmann::ordered_json row{{"key", s.key},          {"min", s.min},   {"max", s.max},
                               {"default", s.fallback}, {"step", s.step}, {"caption", s.caption},
                               {"down", s.down},        {"up", s.up}};
    out["settings"].push_back(row);
  }
  for (std::size_t i = 0; i < shell::kChapterFlags.size(); ++i)
    out["chapters"].push_back(
        {{"flag", shell::kChapterFlags[i]}, {"scene", shell::kChapterScenes[i]}});
  int page = 2;
  for (const rounds::RoundTable* r : rounds::all()) {
    nlohmann::ordered_json round{{"class", r->name},
                                 {"page", page},
                                 {"panel", marro::kRoundPanels[static_cast<std::size_t>(page - 2)]},
                                 {"winner", r->winner()}};
    for (const marro::ItemButton& b : r->buttons)
      round["buttons"].push_back({{"name", b.name}, {"item", b.item}, {"op", b.op}});
    std::vector<std::string_view> pictures;
    for (std::string_view p :
         {r->winPicture, r->losePicture, r->live1Shows, r->dead2Shows, r->dead3Shows})
      if (!p.empty() && std::find(pictures.begin(), pictures.end(), p) == pictures.end())
        pictures.push_back(p);
    round["pictures"] = pictures;
    out["rounds"].push_back(round);
    ++page;
  }
  for (const plat::ComponentType* t : types().all()) {
    auto& entry = out["types"][std::string(t->name)];
    entry["ops"] = nlohmann::json::array();
    for (const plat::Operation& op : t->ops)
      entry["ops"].push_back(op.name);
    entry["fields"] = nlohmann::json::array();
    for (const plat::Field& f : t->fields)
      entry["fields"].push_back(f.name);
  }
  return out.dump(1);
}

ReaderControls readerControls(const std::string& assets, std::string& error) {
  constexpr float kCanvasW = 1080, kCanvasH = 1920;  // the scenes' reference canvas
  ReaderControls c;
  reader::Layout layout;
  if (!reader::loadLayout(assets, layout, error) || layout.textSizes.empty()) return c;
  const float top = layout.textSizes.front().box.y;
  if (top < kCanvasH) c.backlogSwipe = {0, top, kCanvasW, kCanvasH - top};
  return c;
}

// The first match wins. A non-empty ONEMORE_ASSETS is returned as given, without looking for a
// scenes folder in it; then come two places relative to the executable. argv0 matters only where
// /proc/self/exe cannot be resolved, and the compiled-in path is the last resort.
std::string findAssets(const std::string& argv0) {
  std::error_code ec;
  auto usable = [&](const fs::path& p) { return fs::is_directory(p / "scenes", ec); };
  if (const char* env = std::getenv("ONEMORE_ASSETS"); env && *env) return env;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(argv0, ec);
  for (fs::path p : {exe.parent_path() / "assets", exe.parent_path() / "../share/onemore/assets"})
    if (usable(p)) return fs::weakly_canonical(p, ec).string();
  return ONEMORE_SOURCE_ASSETS;
}

namespace {

// The characters of UTF-8 text that draw something (not spaces or line breaks), once each.
void addCharacters(std::string_view s, std::u32string& out, std::set<char32_t>& seen) {
  plat::utf8::forEach(s, [&](char32_t cp) {
    if (cp <= 0x20 || cp == 0x3000 || cp == 0x7F) return;
    if (seen.insert(cp).second) out += cp;
  });
}

}  // namespace

std::vector<std::string> checkData(const std::string& assets, std::string& summary,
                                   const AssetCheck& decode) {
  std::vector<std::string> problems;
  std::size_t objects = 0, components = 0;
  std::map<std::string, plat::AssetUse> files;
  std::u32string characters;
  std::set<char32_t> seen;
  // The texts every scene shares (the code's own, the reader's), besides each scene's.
  {
    std::string error;
    if (auto common = dialogue::loadCommonTexts(assets, error)) {
      for (const auto& [key, text] : common->texts)
        addCharacters(text, characters, seen);
      // What the platform tells the player, it tells in the game's words.
      for (std::string_view key : plat::notice::kAll)
        if (!common->texts.count(key))
          problems.push_back(assets + "/scripts/common.json: no text for the notice \"" +
                             std::string(key) + "\"");
    } else {
      problems.push_back(error);
    }
  }
  std::vector<std::string> checked = sceneNames();
  checked.push_back(kOverlay);
  dialogue::TextBook book(assets);
  const plat::TextLookup texts = [&book](std::string_view key) { return book.find(key); };
  for (const std::string& name : checked) {
    std::vector<std::string> errors;
    auto scene = plat::buildScene(name, assets, types(), errors, texts);
    problems.insert(problems.end(), errors.begin(), errors.end());
    if (!scene) continue;
    problems.insert(problems.end(), scene->warnings.begin(), scene->warnings.end());
    components += scene->components.size();
    std::function<void(const plat::Object&)> walk = [&](const plat::Object& o) {
      ++objects;
      if (o.picture) {
        auto& sizes = files[o.picture->asset].sizes;
        std::pair<int, int> size{static_cast<int>(std::lround(o.rect.w)),
                                 static_cast<int>(std::lround(o.rect.h))};
        if (size.first > 0 && size.second > 0 &&
            std::find(sizes.begin(), sizes.end(), size) == sizes.end())
          sizes.push_back(size);
      }
      if (o.sound) files[o.sound->clip];
      if (o.label) addCharacters(o.label->text, characters, seen);
      for (const auto& c : o.children)
        walk(*c);
    };
    walk(*scene->root);
    // The story lines (a scene without a script has none; a broken one is reported above).
    std::string error;
    if (auto script = dialogue::loadScript(assets, name, error)) {
      for (const auto& page : script->pages)
        for (const auto& line : page)
          addCharacters(line, characters, seen);
      for (const auto& [key, text] : script->texts)
        addCharacters(text, characters, seen);
    }
  }
  // The translations: each has every text of the source, by the same keys, and no other (a
  // missing one is shown in the source's language), and the source's pages and lines.
  std::u32string latin;
  std::set<char32_t> seenLatin;
  for (std::string_view lang : dialogue::kLanguages) {
    if (lang == dialogue::kSourceLanguage) continue;
    std::string error;
    auto srcCommon = dialogue::loadEdition(assets, dialogue::kSourceLanguage, "", error);
    std::vector<std::string> scripts{""};
    for (const std::string& n : sceneNames())
      if (fs::exists(dialogue::editionFile(assets, dialogue::kSourceLanguage, n)))
        scripts.push_back(n);
    for (const std::string& name : scripts) {
      std::string e1, e2;
      auto src = dialogue::loadEdition(assets, dialogue::kSourceLanguage, name, e1);
      auto tr = dialogue::loadEdition(assets, lang, name, e2);
      if (!src) continue;  // said above
      if (!tr) {
        problems.push_back(e2);
        continue;
      }
      const std::string file = dialogue::editionFile(assets, lang, name);
      auto own = [&](const std::string& key) {
        return name.empty() || !srcCommon || !srcCommon->texts.count(key);
      };
      for (const auto& [key, text] : src->texts)
        if (own(key) && !tr->texts.count(key))
          problems.push_back(file + ": no text \"" + key + "\" (the source's is shown)");
      // A text with a Chinese character in it (a language's own name) is drawn with the game's
      // font, the rest with the Latin one.
      auto drawnLatin = [&](const std::string& t) {
        bool cjk = false;
        plat::utf8::forEach(t, [&](char32_t c) { cjk = cjk || (c >= 0x2E80 && c != 0xFF1A); });
        if (!cjk) addCharacters(t, latin, seenLatin);
      };
      for (const auto& [key, text] : tr->texts) {
        if (!src->texts.count(key))
          problems.push_back(file + ": text \"" + key + "\" is none of the source's");
        drawnLatin(text);
      }
      for (const auto& page : tr->pages)
        for (const auto& line : page)
          drawnLatin(line);
      for (std::string& p : dialogue::checkTranslation(*src, *tr, file))
        problems.push_back(std::move(p));
    }
  }
  // A speaker's separator is never drawn.
  std::erase(latin, U'\uFF1A');
  // The shipped fonts: the game's text where the system has no Chinese font (a phone); the
  // Latin one, the translations' text.
  std::error_code ec;
  std::size_t fonts = 0;
  for (const auto& f : fs::directory_iterator(assets + "/fonts", ec)) {
    std::string ext = f.path().extension().string();
    if (ext == ".ttf" || ext == ".otf" || ext == ".ttc") {
      const std::string name = f.path().filename().string();
      files["fonts/" + name].characters =
          name.find("latin") != std::string::npos ? latin : characters;
      ++fonts;
    }
  }
  if (fonts == 0)
    problems.push_back(assets +
                       "/fonts: no font is shipped (.ttf, .otf or .ttc); without one "
                       "a system without a Chinese font shows no text");
  // Pictures made as stand-ins carry this mark until the real drawing replaces them.
  for (const auto& [f, use] : files) {
    if (f.size() < 4 || f.compare(f.size() - 4, 4, ".svg") != 0) continue;
    std::ifstream in(assets + "/" + f);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("id=\"placeholder\"") != std::string::npos)
      problems.push_back(assets + "/" + f + ": still a placeholder picture");
  }
  if (decode)
    for (const auto& [f, use] : files)
      if (std::string why = decode(assets + "/" + f, use); !why.empty())
        problems.push_back(assets + "/" + f + ": " + why);
  summary = std::to_string(sceneNames().size()) + " scenes, " + std::to_string(objects) +
            " objects, " + std::to_string(components) + " components, " +
            std::to_string(files.size()) + " picture, sound and font files, " +
            std::to_string(characters.size()) + " characters";
  return problems;
}

}  // namespace game
