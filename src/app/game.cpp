#include "app/game.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "reader/reader.hpp"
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
    r.add(reader::Reader::kType);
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

std::string describe() {
  nlohmann::ordered_json out;
  out["scenes"] = sceneNames();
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

std::vector<std::string> checkData(const std::string& assets, std::string& summary,
                                   const AssetCheck& decode) {
  std::vector<std::string> problems;
  std::size_t objects = 0, components = 0;
  std::set<std::string> files;
  std::vector<std::string> checked = sceneNames();
  checked.push_back(kOverlay);
  for (const std::string& name : checked) {
    std::vector<std::string> errors;
    auto scene = plat::buildScene(name, assets, types(), errors);
    problems.insert(problems.end(), errors.begin(), errors.end());
    if (!scene) continue;
    problems.insert(problems.end(), scene->warnings.begin(), scene->warnings.end());
    components += scene->components.size();
    std::function<void(const plat::Object&)> walk = [&](const plat::Object& o) {
      ++objects;
      if (o.picture) files.insert(o.picture->asset);
      if (o.sound) files.insert(o.sound->clip);
      for (const auto& c : o.children)
        walk(*c);
    };
    walk(*scene->root);
  }
  // The shipped fonts are assets too.
  std::error_code ec;
  for (const auto& f : fs::directory_iterator(assets + "/fonts", ec)) {
    std::string ext = f.path().extension().string();
    if (ext == ".ttf" || ext == ".otf" || ext == ".ttc")
      files.insert("fonts/" + f.path().filename().string());
  }
  // Pictures made as stand-ins carry this mark until the real drawing replaces them.
  for (const std::string& f : files) {
    if (f.size() < 4 || f.compare(f.size() - 4, 4, ".svg") != 0) continue;
    std::ifstream in(assets + "/" + f);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("id=\"placeholder\"") != std::string::npos) {
      problems.push_back(assets + "/" + f + ": still a placeholder picture");
    }
  }
  if (decode)
    for (const std::string& f : files)
      if (std::string why = decode(assets + "/" + f); !why.empty())
        problems.push_back(assets + "/" + f + ": " + why);
  summary = std::to_string(sceneNames().size()) + " scenes, " + std::to_string(objects) +
            " objects, " + std::to_string(components) + " components, " +
            std::to_string(files.size()) + " picture, sound and font files";
  return problems;
}

}  // namespace game
