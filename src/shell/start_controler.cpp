#include "shell/start_controler.hpp"

#include "platform/runtime.hpp"
#include "shell/keys.hpp"

namespace shell {
namespace {
using S = StartControler;
const plat::Operation kOps[] = {OM_OP(S, StartGame),
                                OM_OP(S, LoadGame),
                                OM_OP(S, ExitGame),
                                OM_OP(S, vesk),
                                OM_OP_ARG(S, loadingPolitscence),
                                OM_OP(S, changescence),
                                OM_OP(S, loadingscence),
                                OM_OP(S, nosavehide)};
const plat::Field kFields[] = {OM_FIELD(S, black, Object),        OM_FIELD(S, changing, Object),
                               OM_FIELD(S, start2, Object),       OM_FIELD(S, start3, Object),
                               OM_FIELD(S, start2button, Object), OM_FIELD(S, ads, Sound),
                               OM_FIELD(S, ads2, Sound),          OM_LIST(S, poltButton)};

plat::Object* set(plat::Object* o, const char* field) {
  if (!o) throw plat::Fault(std::string("field ") + field + " is not set");
  return o;
}
}  // namespace

constexpr std::string_view kLookups[] = {"nosave"};
const plat::ComponentType StartControler::kType{
    "StartControler", kOps, kFields, kLookups, [] { return static_cast<plat::Component*>(new S); }};

void StartControler::onStart() {
  store().setInt("donttouch", 0);
  if (store().getInt("marropass") == 1) {
    rt().setOpacity(set(start2, "start2"), 1);
    rt().setOpacity(set(start2button, "start2button"), 1);
  }
  if (store().getInt("nomore") == 1) rt().setOpacity(set(start3, "start3"), 1);
  for (std::size_t i = 0; i < kChapterFlags.size(); ++i)
    if (store().getInt(kChapterFlags[i]) == 1)
      rt().activate(plat::at(poltButton, static_cast<int>(i), "poltButton"));
}

// The scene new game, load or the Vesk route asked for did not load: the covers go, the hand-off
// flag too (else the next Marro scene would resume), and the menu takes presses again.
void StartControler::onLoadFailed(std::string_view /*scene*/) {
  if (store().getInt("saving") == 1) store().setInt("saving", 0);
  if (black) hide(black);
  if (changing) hide(changing);
}

void StartControler::StartGame() {
  show(black);
  schedule("changescence", 0.8);
}

void StartControler::LoadGame() {
  // Only a scene the game itself saves counts as a saved game; anything else in the slot is
  // refused here, before the cover and the hand-off flag would leave the menu stuck.
  std::string saved = store().has("Scenes") ? store().getString("Scenes") : std::string();
  if (!store().has("Scenes") || !oneOf(saved, kSaveScenes)) {
    if (store().has("Scenes"))
      rt().error("the save slot names " + plat::quote(saved) +
                 ", which is not a saved scene; ignored");
    play(ads2);
    // Said on screen as well: on a muted phone the sound alone tells nothing.
    show("nosave");
    schedule("nosavehide", 1.5);
    return;
  }
  store().setInt("saving", 1);
  show(changing);
  play(ads);
  schedule("loadingscence", 1.5);
}

void StartControler::nosavehide() {
  hide("nosave");
}

void StartControler::ExitGame() {
  rt().quit();
}

void StartControler::vesk() {
  if (!store().has("VeskScenes")) return;
  std::string next = store().getString("VeskScenes");
  if (!oneOf(next, kVeskRouteScenes)) {
    rt().error("\"VeskScenes\" names " + plat::quote(next) +
               ", which is not a Vesk chapter; ignored");
    return;
  }
  load(next);
}

void StartControler::loadingPolitscence(const std::string& name) {
  load(name);
}

void StartControler::changescence() {
  load("Marro");
}

void StartControler::loadingscence() {
  std::string saved = store().getString("Scenes");
  if (!oneOf(saved, kSaveScenes)) throw plat::Fault("the save slot names " + plat::quote(saved));
  load(saved);
}

}  // namespace shell
