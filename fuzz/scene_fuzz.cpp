// Fuzz target: bytes as a scene file (assets/scenes/Fuzz.json in a private assets folder) through
// the game's real loader, component registry and script checks; a scene that loads is then played
// for ten simulated seconds with taps and button presses.
//
// The story lines the controllers' checks read for "Fuzz" are those of the first controller type
// the file names (a copy of the shipped assets/scripts/<its scene>.json), so a shipped scene file
// loads cleanly and its mutants reach past the checks. An optional top-level "store" object seeds
// the progress store before the scene starts, e.g. {"saving": 1, "image": 20, "text": 3}.
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/game.hpp"
#include "platform/audio.hpp"
#include "platform/runtime.hpp"
#include "platform/trace.hpp"
#include "shell/keys.hpp"
#include "support.hpp"

namespace {

struct Setup {
  fuzz::fs::path dir = fuzz::privateDir("fuzz-scene");
  std::FILE* devnull = std::fopen("/dev/null", "w");
  std::string script;  // the shipped script now copied to scripts/Fuzz.json
  Setup() {
    fuzz::fs::create_directories(dir / "scenes");
    fuzz::fs::copy(FUZZ_SOURCE_ASSETS "/scripts", dir / "scripts");
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// The scene whose story lines belong to the first controller type named in the file.
std::string scriptFor(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kOwners = {{
      {"\"MarroGameControler\"", "Marro"},
      {"\"MarroControler1\"", "Marro1"},
      {"\"MarroControler2\"", "Marro2"},
      {"\"VeskControler\"", "Vesk"},
      {"\"VeskControler1\"", "Vesk1"},
      {"\"VeskControler2\"", "Vesk2"},
      {"\"VeskControler3\"", "Vesk3"},
      {"\"VeskControler4\"", "Vesk4"},
      {"\"VeskControler5\"", "Vesk5"},
      {"\"VeskControler6\"", "Vesk6"},
  }};
  std::size_t best = std::string_view::npos;
  std::string_view owner;
  for (const auto& [type, scene] : kOwners) {
    std::size_t at = text.find(type);
    if (at < best) {
      best = at;
      owner = scene;
    }
  }
  return std::string(owner);
}

void useScript(Setup& s, const std::string& scene) {
  if (scene == s.script) return;
  std::error_code ec;
  fuzz::fs::path target = s.dir / "scripts" / "Fuzz.json";
  if (scene.empty())
    fuzz::fs::remove(target, ec);
  else
    fuzz::fs::copy_file(s.dir / "scripts" / (scene + ".json"), target,
                        fuzz::fs::copy_options::overwrite_existing, ec);
  if (ec) fuzz::broken("cannot prepare the script of " + scene + ": " + ec.message());
  s.script = scene;
}

// The values of the optional top-level "store" object that have the kind the game gives the key.
void seedStore(std::string_view text, plat::Store& store) {
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("store")) return;
  const auto& seed = doc["store"];
  if (!seed.is_object()) return;
  for (auto it = seed.begin(); it != seed.end(); ++it) {
    auto kind = shell::keyKind(it.key());
    if (it->is_number_integer() && kind != plat::Store::Kind::String) {
      auto v = it->get<std::int64_t>();
      if (v >= INT32_MIN && v <= INT32_MAX) store.setInt(it.key(), static_cast<std::int32_t>(v));
    } else if (it->is_string() && kind != plat::Store::Kind::Int) {
      store.setString(it.key(), it->get<std::string>());
    }
  }
}

void collectButtons(const plat::Object& o, std::vector<const plat::Object*>& out) {
  if (!o.active) return;
  if (o.button) out.push_back(&o);
  for (const auto& c : o.children)
    collectButtons(*c, out);
}

void play(Setup& s, std::string_view text) {
  auto store = plat::Store::memory();
  seedStore(text, *store);
  plat::SilentAudio audio;
  plat::Trace trace(s.devnull);  // the trace is written, so its formatting runs on fuzzed text
  plat::Runtime rt(
      {s.dir.string(), {"Fuzz"}, "", &game::types(), store.get(), &audio, &trace, nullptr});
  if (!rt.start("Fuzz")) return;
  std::size_t press = 0;
  std::vector<const plat::Object*> buttons;
  for (int frame = 0; frame < 600 && !rt.quitting(); ++frame) {
    plat::PointerInput in;
    if (frame % 24 == 23) {
      buttons.clear();
      if (rt.root()) collectButtons(*rt.root(), buttons);
      std::size_t pick = press++ % (buttons.size() + 1);
      in = {true, 540, 960};
      if (pick < buttons.size()) {
        const plat::Rect& r = buttons[pick]->rect;
        in = {true, r.x + r.w / 2, r.y + r.h / 2};
      }
    }
    rt.frame(1.0 / 60, in);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setup& s = setup();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz::writeFile(s.dir / "scenes" / "Fuzz.json", data, size);
  useScript(s, scriptFor(text));

  std::vector<std::string> errors;
  auto scene = plat::buildScene("Fuzz", s.dir.string(), game::types(), errors);
  if (scene ? !errors.empty() : errors.empty())
    fuzz::broken("a scene loads with errors, or fails without saying why");
  for (const std::string& e : errors)
    if (e.find("Fuzz") == std::string::npos)
      fuzz::broken("an error that does not name the file: " + e);
  if (scene) {
    scene.reset();
    play(s, text);
  }
  return 0;
}
