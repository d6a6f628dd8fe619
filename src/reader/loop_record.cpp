/*
 * Writes deaths and endings to the store as a scene plays, and fills the panel's entries from the
 * same table. A death takes two steps: its event only keeps the pointer, and onFrame() records it
 * once the card can be seen. The flags reset in onScene() limit a scene to one death counted and
 * one ending noted.
 */
#include "reader/loop_record.hpp"

#include <array>
#include <cstdlib>

#include "platform/runtime.hpp"
#include "reader/overlay.hpp"

namespace reader {
namespace {

using L = LoopRecord;
constexpr std::array kOps{OM_OP(L, openrecord), OM_OP(L, close)};
const plat::Field kFields[] = {OM_FIELD(L, recordsummary, Label), OM_LIST(L, deathcards),
                               OM_LIST(L, endingmarks)};

// What an entry of the panel stands for: its name after the prefix.
std::string_view after(const plat::Object& o, std::string_view prefix) {
  std::string_view n = o.name;
  return n.starts_with(prefix) ? n.substr(prefix.size()) : std::string_view();
}

// An entry shows its own parts once found, its lock (the parts named "…locked…") before.
void reveal(plat::Object& entry, bool found) {
  // A part is active when "is a lock" and "found" differ: once found, the lock gives false and the
  // other parts true.
  for (const auto& part : entry.children)
    part->active = (part->name.find("locked") != std::string::npos) != found;
}

}  // namespace

const plat::ComponentType LoopRecord::kType{
    "LoopRecord", kOps, kFields, {}, [] { return static_cast<plat::Component*>(new LoopRecord); }};

void LoopRecord::onScene() {
  // The override must still call the base, which closes a panel left open and so lifts its pause.
  Panel::onScene();
  death_ = nullptr;
  counted_ = endingNoted_ = false;
  dialogue::PageController* story = storyOf(rt());
  if (!story) return;
  story->deathComing.connect(*this, "death",
                             [this](const dialogue::DeathComing& e) { death_ = e.death; });
  story->endChanged.connect(*this, "ending", [this](const dialogue::EndChanged& e) {
    if (!e.reached || endingNoted_) return;
    endingNoted_ = true;
    if (e.routeEnds) store().put("record", "ending." + rt().sceneName(), "1");
  });
}

void LoopRecord::onFrame(double) {
  if (rt().paused() || !death_ || counted_) return;
  const auto found = rt().named(death_->card);
  // Half faded in counts as seen; a card absent or fainter than that is looked for again next
  // frame.
  if (found.empty() || found.front()->drawnOpacity() < 0.5f) return;
  counted_ = true;
  const auto& t = store().table("record");
  auto it = t.find("deaths");
  // No entry counts as 0, so the first death stores "1". Meeting the same death again raises this
  // number, while its "death." key stays a single entry.
  const int deaths = it == t.end() ? 0 : std::atoi(it->second.c_str());
  store().put("record", "deaths", std::to_string(deaths + 1));
  store().put("record", "death." + std::string(death_->card), "1");
}

void LoopRecord::openrecord() {
  open();
  show();
}

void LoopRecord::show() {
  const auto& t = store().table("record");
  // An entry named "deathcard_x" looks up "death.x", the key onFrame() writes for card "x".
  for (plat::Object* card : deathcards)
    reveal(*card, t.count("death." + std::string(after(*card, "deathcard_"))) > 0);
  for (plat::Object* mark : endingmarks)
    reveal(*mark, t.count("ending." + std::string(after(*mark, "endingmark_"))) > 0);
  auto it = t.find("deaths");
  const std::string count = it == t.end() ? "0" : it->second;
  std::string summary = textOf(rt(), "record.deaths");
  // A text without "{}" is shown as it is, without the number.
  if (auto at = summary.find("{}"); at != std::string::npos) summary.replace(at, 2, count);
  setText(recordsummary, summary);
}

}  // namespace reader
