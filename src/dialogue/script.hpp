// Story lines: the pages of lines of one scene, and the named texts some scenes show besides.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.hpp"

namespace dialogue {

struct Script {
  std::vector<std::vector<std::string>> pages;
  std::map<std::string, std::string, std::less<>> texts;
};

// Reads assets/scripts/<scene>.json; null with `error` set when it cannot be used.
std::unique_ptr<Script> loadScript(const std::string& assets, const std::string& scene,
                                   std::string& error);

// The texts every scene shares (assets/scripts/common.json); null with `error` set.
std::unique_ptr<Script> loadCommonTexts(const std::string& assets, std::string& error);

// The game's texts by key: a shared one ("menu.newgame"), a scene's own ("Marro/choice.left")
// or one of a scene's story lines ("Vesk/0/1": page 0, line 1). Each file is read once, when a
// key first needs it; what cannot be read is said once (errors()).
class TextBook {
 public:
  explicit TextBook(std::string assets) : assets_(std::move(assets)) {}
  const std::string* find(std::string_view key);
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  const Script* script(std::string_view scene);  // null when it cannot be read

  std::string assets_;
  std::map<std::string, std::unique_ptr<Script>, std::less<>> scripts_;  // "" for the shared
  std::vector<std::string> errors_;
};

// What a scene's controller requires of its script: lines per page, and named texts.
struct ScriptShape {
  std::span<const int> lineCounts;
  std::span<const std::string_view> texts;
};

// Load-time check: the script's pages and line counts match the controller's own table.
void checkScript(const plat::CheckContext& ctx, const ScriptShape& shape);

}  // namespace dialogue
