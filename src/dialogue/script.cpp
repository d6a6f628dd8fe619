#include "dialogue/script.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace dialogue {

std::unique_ptr<Script> loadScript(const std::string& assets, const std::string& scene,
                                   std::string& error) {
  std::string file = assets + "/scripts/" + scene + ".json";
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file + ": the story lines of \"" + scene + "\" are missing";
    return nullptr;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  auto doc = nlohmann::json::parse(buf.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = file + ": not a valid script (JSON object expected)";
    return nullptr;
  }
  auto script = std::make_unique<Script>();
  if (!doc.contains("pages") || !doc["pages"].is_array()) {
    error = file + ": \"pages\" must be a list of pages";
    return nullptr;
  }
  for (std::size_t p = 0; p < doc["pages"].size(); ++p) {
    const auto& page = doc["pages"][p];
    if (!page.is_array()) {
      error = file + ": page " + std::to_string(p) + " must be a list of lines";
      return nullptr;
    }
    std::vector<std::string> lines;
    for (std::size_t l = 0; l < page.size(); ++l) {
      if (!page[l].is_string()) {
        error = file + ": page " + std::to_string(p) + " line " + std::to_string(l) +
                " must be a string";
        return nullptr;
      }
      lines.push_back(page[l].get<std::string>());
    }
    script->pages.push_back(std::move(lines));
  }
  if (doc.contains("texts")) {
    if (!doc["texts"].is_object()) {
      error = file + ": \"texts\" must map names to texts";
      return nullptr;
    }
    for (auto it = doc["texts"].begin(); it != doc["texts"].end(); ++it) {
      if (!it->is_string()) {
        error = file + ": text \"" + it.key() + "\" must be a string";
        return nullptr;
      }
      script->texts[it.key()] = it->get<std::string>();
    }
  }
  return script;
}

void checkScript(const plat::CheckContext& ctx, const ScriptShape& shape) {
  std::string error;
  auto script = loadScript(ctx.assets, ctx.scene, error);
  if (!script) {
    ctx.error(error);
    return;
  }
  std::string file = ctx.assets + "/scripts/" + ctx.scene + ".json";
  if (script->pages.size() != shape.lineCounts.size()) {
    ctx.error(file + ": scene \"" + ctx.scene + "\" has " +
              std::to_string(shape.lineCounts.size()) + " pages, the script has " +
              std::to_string(script->pages.size()));
  }
  std::size_t n = std::min(script->pages.size(), shape.lineCounts.size());
  for (std::size_t p = 0; p < n; ++p) {
    auto want = static_cast<std::size_t>(shape.lineCounts[p]);
    if (script->pages[p].size() != want)
      ctx.error(file + ": scene \"" + ctx.scene + "\" page " + std::to_string(p) + " needs " +
                std::to_string(want) + " lines, the script has " +
                std::to_string(script->pages[p].size()));
  }
  for (std::string_view t : shape.texts)
    if (!script->texts.count(t))
      ctx.error(file + ": scene \"" + ctx.scene + "\" needs the text \"" + std::string(t) + "\"");
}

}  // namespace dialogue
