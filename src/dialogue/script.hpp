// Story lines: the pages of lines of one scene, and the named texts some scenes show besides.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <set>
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

// The languages the game is written in: the first is the source, each other one follows it key
// by key in assets/scripts/<language>/, the same files of the same shape.
inline constexpr std::string_view kLanguages[] = {"zh", "en"};
inline constexpr std::string_view kSourceLanguage = kLanguages[0];

// The file of a scene's script (or, with an empty `scene`, of the shared texts) in one language.
std::string editionFile(const std::string& assets, std::string_view language,
                        std::string_view scene);

// Reads a scene's script (or, with an empty `scene`, the shared texts) in one language; null with
// `error` set. A translation's scene script holds its own texts only, not the shared ones.
std::unique_ptr<Script> loadEdition(const std::string& assets, std::string_view language,
                                    const std::string& scene, std::string& error);

// The game's texts by key: a shared one ("menu.newgame"), a scene's own ("Marro/choice.left")
// or one of a scene's story lines ("Vesk/0/1": page 0, line 1), in the language chosen, and in
// the source's where the translation lacks the key. Each file is read once, when a key first
// needs it; what cannot be read is said once (errors()).
class TextBook {
 public:
  // `scenes`: the scenes that may have scripts, for the texts written without their key.
  explicit TextBook(std::string assets, std::vector<std::string> scenes = {})
      : assets_(std::move(assets)), scenes_(std::move(scenes)) {}
  const std::string* find(std::string_view key);
  // The same in the source's language, whatever is chosen.
  const std::string* findSource(std::string_view key) { return findIn(0, key); }
  const std::vector<std::string>& errors() const { return errors_; }

  // Chooses the language texts are found and shown in; false (nothing changed) for one the game
  // is not written in. Chosen again, it takes in the scripts that have come since (a page's).
  bool setLanguage(std::string_view language);
  std::string_view language() const { return kLanguages[lang_]; }
  // A text the game writes without its key (a story line, a caption its controller picked), as
  // the language chosen says it: the same text in any language becomes the chosen one's; one
  // that is none of the game's texts stays as it is. source() is the same into the source's.
  std::string_view shown(std::string_view text) { return as(text, lang_); }
  std::string_view source(std::string_view text) { return as(text, 0); }

 private:
  static constexpr std::size_t kCount = std::size(kLanguages);
  const Script* script(std::size_t lang, std::string_view scene);  // null when it cannot be read
  const std::string* findIn(std::size_t lang, std::string_view key);
  std::string_view as(std::string_view text, std::size_t lang);
  void index();

  std::string assets_;
  std::vector<std::string> scenes_;
  std::size_t lang_ = 0;
  // One map a language, each of its scripts by scene ("" for the shared texts).
  std::map<std::string, std::unique_ptr<Script>, std::less<>> scripts_[kCount];
  // Every text of every language, to the entry that holds it in each (filled once a translation
  // is first chosen: the source alone needs none).
  bool indexed_ = false;
  std::set<std::string, std::less<>> indexedScenes_;  // a page's arrive with its later data
  std::map<std::string_view, std::size_t, std::less<>> byText_;
  std::vector<std::array<const std::string*, kCount>> entries_;
  std::vector<std::string> errors_;
};

// What a scene's controller requires of its script: lines per page, and named texts.
struct ScriptShape {
  std::span<const int> lineCounts;
  std::span<const std::string_view> texts;
};

// Load-time check: the script's pages and line counts match the controller's own table.
void checkScript(const plat::CheckContext& ctx, const ScriptShape& shape);

// A translation of a scene's script has the source's pages and lines, and a speaker on a line
// exactly where the source has one (its problems, naming `file`; none when it matches).
std::vector<std::string> checkTranslation(const Script& source, const Script& translation,
                                          const std::string& file);

}  // namespace dialogue
