#include "dialogue/script.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "dialogue/story_events.hpp"
#include "platform/file_bytes.hpp"
#include "platform/json_reader.hpp"
#include "platform/web/files.hpp"

namespace dialogue {
namespace {

using json = nlohmann::json;

// Reads a script file's texts into `out`, keeping what is already there; false with `error`.
bool readTexts(const json& texts, const std::string& file,
               std::map<std::string, std::string, std::less<>>& out, std::string& error) {
  if (!texts.is_object()) {
    error = file + ": \"texts\" must map names to texts";
    return false;
  }
  for (auto it = texts.begin(); it != texts.end(); ++it) {
    if (!it->is_string()) {
      error = file + ": text \"" + it.key() + "\" must be a string";
      return false;
    }
    out.emplace(it.key(), it->get<std::string>());
  }
  return true;
}

bool readText(const std::string& file, std::string& text, std::string& error,
              const std::string& what) {
  if (const plat::FileRead r = plat::readWhole(file, text); r != plat::FileRead::Read) {
    error =
        file + ": " + what + (r == plat::FileRead::Missing ? " are missing" : " cannot be read");
    return false;
  }
  return true;
}

bool parseText(const std::string& file, const std::string& text, json& doc, std::string& error) {
  doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = file + ": not a valid script (JSON object expected)";
    return false;
  }
  return true;
}

// A scene's own script, parsed from `text`; null with `error`.
std::unique_ptr<Script> parseScript(const std::string& file, const std::string& scene,
                                    const std::string& text, std::string& error) {
  json doc;
  if (!parseText(file, text, doc, error)) return nullptr;
  std::vector<std::string> problems;
  plat::JsonReader top(doc, file, problems);
  auto script = std::make_unique<Script>();
  std::string named;
  if (top.text("scene", named) && named != scene)
    problems.push_back(file + ": \"scene\" names \"" + named + "\", not \"" + scene + "\"");
  const json* pages = top.need("pages");
  if (pages && !pages->is_array()) {
    problems.push_back(file + ": \"pages\" must be a list of pages");
  } else if (pages) {
    for (std::size_t p = 0; p < pages->size(); ++p) {
      const json& page = (*pages)[p];
      if (!page.is_array()) {
        problems.push_back(file + ": page " + std::to_string(p) + " must be a list of lines");
        continue;
      }
      std::vector<std::string> lines;
      for (std::size_t l = 0; l < page.size(); ++l) {
        if (!page[l].is_string()) {
          problems.push_back(file + ": page " + std::to_string(p) + " line " + std::to_string(l) +
                             " must be a string");
          continue;
        }
        lines.push_back(page[l].get<std::string>());
      }
      script->pages.push_back(std::move(lines));
    }
  }
  if (const json* texts = top.get("texts")) {
    std::string e;
    if (!readTexts(*texts, file, script->texts, e)) problems.push_back(e);
  }
  top.finish();
  if (!problems.empty()) {
    error = problems.front();
    for (std::size_t i = 1; i < problems.size(); ++i)
      error += "\n  " + problems[i];
    return nullptr;
  }
  return script;
}

std::unique_ptr<Script> parseCommon(const std::string& file, const std::string& text,
                                    std::string& error) {
  json shared;
  if (!parseText(file, text, shared, error)) return nullptr;
  std::vector<std::string> problems;
  auto script = std::make_unique<Script>();
  plat::JsonReader top(shared, file, problems);
  if (const json* texts = top.need("texts"))
    if (!readTexts(*texts, file, script->texts, error)) return nullptr;
  top.finish();
  if (!problems.empty()) {
    error = problems.front();
    return nullptr;
  }
  return script;
}

// What each script file last parsed to, with the text it was parsed from: a scene's controller
// and its labels read the same script, every scene the shared texts, and a slow phone's page
// has no time to parse them again at each scene change. A file that reads otherwise is parsed
// anew.
struct Parsed {
  std::string text;
  std::unique_ptr<Script> script;  // null: it does not parse (`error` says why)
  std::string error;
};

template <class Parse>
std::unique_ptr<Script> parsedOnce(const std::string& file, const std::string& what,
                                   std::string& error, Parse parse) {
  static std::mutex guard;
  static std::map<std::string, Parsed> parsed;
  std::string text;
  if (!readText(file, text, error, what)) return nullptr;
  std::lock_guard<std::mutex> lock(guard);
  Parsed& p = parsed[file];
  if (p.text != text || (!p.script && p.error.empty())) {
    p.error.clear();
    p.script = parse(text, p.error);
    p.text = std::move(text);
  }
  if (!p.script) {
    error = p.error;
    return nullptr;
  }
  return std::make_unique<Script>(*p.script);
}

}  // namespace

std::string editionFile(const std::string& assets, std::string_view language,
                        std::string_view scene) {
  return assets + "/scripts/" +
         (language == kSourceLanguage ? std::string() : std::string(language) + "/") +
         (scene.empty() ? std::string("common") : std::string(scene)) + ".json";
}

std::unique_ptr<Script> loadEdition(const std::string& assets, std::string_view language,
                                    const std::string& scene, std::string& error) {
  const std::string common = editionFile(assets, language, "");
  if (scene.empty())
    return parsedOnce(
        common, "the shared texts", error,
        [&](const std::string& text, std::string& e) { return parseCommon(common, text, e); });
  const std::string file = editionFile(assets, language, scene);
  auto script = parsedOnce(
      file, "the story lines of \"" + scene + "\"", error,
      [&](const std::string& text, std::string& e) { return parseScript(file, scene, text, e); });
  if (!script) return nullptr;
  // The texts every scene shares (the save button's, the chapters' titles) come after its own.
  auto shared = loadEdition(assets, language, "", error);
  if (!shared) return nullptr;
  script->texts.merge(shared->texts);
  return script;
}

std::unique_ptr<Script> loadScript(const std::string& assets, const std::string& scene,
                                   std::string& error) {
  return loadEdition(assets, kSourceLanguage, scene, error);
}

std::unique_ptr<Script> loadCommonTexts(const std::string& assets, std::string& error) {
  return loadEdition(assets, kSourceLanguage, "", error);
}

const Script* TextBook::script(std::size_t lang, std::string_view scene) {
  auto& scripts = scripts_[lang];
  auto it = scripts.find(scene);
  if (it == scripts.end()) {
    // A page fetches a translation's scenes when it is chosen: until they are in, the source's
    // texts are shown, and they are looked for again.
    std::error_code ec;
    const std::string file = editionFile(assets_, kLanguages[lang], scene);
    if (lang != 0 && !std::filesystem::exists(file, ec) && plat::web::fetchLater()) return nullptr;
    std::string error;
    std::unique_ptr<Script> s = loadEdition(assets_, kLanguages[lang], std::string(scene), error);
    if (!s) errors_.push_back(error);
    it = scripts.emplace(std::string(scene), std::move(s)).first;
  }
  return it->second.get();
}

const std::string* TextBook::find(std::string_view key) {
  if (lang_ != 0)
    if (const std::string* t = findIn(lang_, key)) return t;
  return findIn(0, key);
}

const std::string* TextBook::findIn(std::size_t lang, std::string_view key) {
  const std::size_t slash = key.find('/');
  const Script* s =
      script(lang, slash == std::string_view::npos ? std::string_view() : key.substr(0, slash));
  if (!s) return nullptr;
  if (slash == std::string_view::npos) {
    auto it = s->texts.find(key);
    return it == s->texts.end() ? nullptr : &it->second;
  }
  const std::string_view rest = key.substr(slash + 1);
  // A story line: "page/line", both whole numbers.
  if (const std::size_t at = rest.find('/'); at != std::string_view::npos) {
    auto number = [](std::string_view n, std::size_t& out) {
      if (n.empty() || n.size() > 4) return false;
      out = 0;
      for (char c : n) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + static_cast<std::size_t>(c - '0');
      }
      return true;
    };
    std::size_t page = 0, line = 0;
    if (!number(rest.substr(0, at), page) || !number(rest.substr(at + 1), line)) return nullptr;
    if (page >= s->pages.size() || line >= s->pages[page].size()) return nullptr;
    return &s->pages[page][line];
  }
  auto it = s->texts.find(rest);
  return it == s->texts.end() ? nullptr : &it->second;
}

bool TextBook::setLanguage(std::string_view language) {
  for (std::size_t i = 0; i < kCount; ++i)
    if (kLanguages[i] == language) {
      lang_ = i;
      if (i != 0) {
        plat::web::fetchLater();  // a page's translated scenes, asked for at once
        index();
      }
      return true;
    }
  return false;
}

// Every text by position (story lines) and by name, in every language, as one entry.
void TextBook::index() {
  indexed_ = true;
  auto add = [&](std::array<const std::string*, kCount> e) {
    entries_.push_back(e);
    for (const std::string* t : e)
      if (t) byText_.emplace(*t, entries_.size() - 1);
  };
  std::vector<std::string> scenes{""};
  scenes.insert(scenes.end(), scenes_.begin(), scenes_.end());
  for (const std::string& scene : scenes) {
    // A scene without story lines (the menu) has no script to index.
    if (indexedScenes_.count(scene)) continue;
    std::error_code ec;
    if (!scene.empty() &&
        !std::filesystem::exists(editionFile(assets_, kSourceLanguage, scene), ec))
      continue;
    const Script* source = script(0, scene);
    if (!source) continue;
    std::array<const Script*, kCount> in{};
    bool all = true;
    for (std::size_t l = 0; l < kCount; ++l) {
      in[l] = l == 0 ? source : script(l, scene);
      all = all && in[l];
    }
    if (!all && plat::web::fetchLater()) continue;  // indexed once its translations are in
    indexedScenes_.insert(scene);
    for (std::size_t p = 0; p < source->pages.size(); ++p)
      for (std::size_t i = 0; i < source->pages[p].size(); ++i) {
        std::array<const std::string*, kCount> e{};
        for (std::size_t l = 0; l < kCount; ++l)
          if (in[l] && p < in[l]->pages.size() && i < in[l]->pages[p].size())
            e[l] = &in[l]->pages[p][i];
        add(e);
      }
    for (const auto& [key, text] : source->texts) {
      std::array<const std::string*, kCount> e{};
      for (std::size_t l = 0; l < kCount; ++l)
        if (in[l])
          if (auto it = in[l]->texts.find(key); it != in[l]->texts.end()) e[l] = &it->second;
      add(e);
    }
  }
}

std::string_view TextBook::as(std::string_view text, std::size_t lang) {
  if (!indexed_) return text;  // only the source was ever chosen: every text is its own
  auto it = byText_.find(text);
  if (it == byText_.end()) return text;
  const auto& e = entries_[it->second];
  return e[lang] ? *e[lang] : e[0] ? *e[0] : text;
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

std::vector<std::string> checkTranslation(const Script& source, const Script& translation,
                                          const std::string& file) {
  std::vector<std::string> out;
  if (translation.pages.size() != source.pages.size())
    out.push_back(file + ": " + std::to_string(translation.pages.size()) +
                  " pages, the source has " + std::to_string(source.pages.size()));
  for (std::size_t p = 0; p < std::min(source.pages.size(), translation.pages.size()); ++p) {
    const auto& want = source.pages[p];
    const auto& have = translation.pages[p];
    if (have.size() != want.size())
      out.push_back(file + ": page " + std::to_string(p) + " has " + std::to_string(have.size()) +
                    " lines, the source's has " + std::to_string(want.size()));
    for (std::size_t l = 0; l < std::min(want.size(), have.size()); ++l)
      if ((speakerTag(have[l]) > 0) != (speakerTag(want[l]) > 0))
        out.push_back(file + ": page " + std::to_string(p) + " line " + std::to_string(l) +
                      (speakerTag(want[l]) > 0 ? ": the source's line has a speaker, this one none"
                                               : ": this line has a speaker, the source's none"));
  }
  return out;
}

}  // namespace dialogue
