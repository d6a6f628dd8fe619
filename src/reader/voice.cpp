#include "reader/voice.hpp"

#include <filesystem>

#include <functional>
#include <utility>

#include "platform/runtime.hpp"
#include "platform/web/files.hpp"
#include "reader/cards.hpp"
#include "reader/drive.hpp"
#include "reader/overlay.hpp"
#include "reader/panel.hpp"
#include "reader/settings.hpp"

namespace reader {
namespace {

using V = Voice;
const plat::Field kFields[] = {OM_FIELD(V, cards, Object), OM_FIELD(V, drive, Object)};

constexpr float kRates[] = {0.75f, 1.0f, 1.35f};  // the speed setting's steps

// The texts an object shows, itself and what lies under it, in drawing order: active, not empty.
void textsUnder(const plat::Object& o, std::deque<std::string>& out) {
  if (!o.active) return;
  if (o.label && !o.label->shown().empty()) out.emplace_back(o.label->shown());
  for (const auto& c : o.children)
    textsUnder(*c, out);
}

// A button's caption: the first text it shows.
std::string captionOf(const plat::Object* o) {
  std::deque<std::string> texts;
  if (o) textsUnder(*o, texts);
  return texts.empty() ? std::string() : texts.front();
}

}  // namespace

const plat::ComponentType Voice::kType{
    "Voice", {}, kFields, {}, [] { return static_cast<plat::Component*>(new Voice); }};

// The readings are read the first time the setting is on: a start that never reads aloud (a
// phone's first screen most of all) parses none of them. Without them the voice reads every
// text as it stands, and says so once.
void Voice::loadOnce() {
  if (loaded_) return;
  // A page fetches them when they are first needed: looked for again at each text to say.
  std::error_code ec;
  if (!std::filesystem::exists(rt().assets() + "/" + kReadingsFile, ec) && plat::web::fetchLater())
    return;
  loaded_ = true;
  std::string error;
  if (!loadReadings(rt().assets(), readings_, error)) rt().error(error);
}

void Voice::onScene() {
  skipped_ = false;
  queue_.clear();
  fresh_ = false;
  line_.clear();
  card_ = nullptr;
  rt().mirror("");
  if (dialogue::PageController* story = storyOf(rt())) {
    story->lineShown.connect(*this, "line shown",
                             [this](const dialogue::LineShown& e) { shown(e); });
    story->choiceChanged.connect(*this, "choice",
                                 [this](const dialogue::ChoiceChanged& e) { choice(e); });
  }
}

std::string Voice::readingOf(const std::string& text) {
  loadOnce();
  if (const std::string* r = readings_.find(text)) return *r;
  if (!loaded_) return text;  // on its way
  if (told_.insert(text).second)
    rt().warn(std::string(kReadingsFile) + " has no reading of \"" + text +
              "\"; it is read as it stands");
  return text;
}

void Voice::shown(const dialogue::LineShown& e) {
  line_ = std::string(e.text);
  // A screen reader reads what is on display, in the language chosen.
  rt().mirror(rt().shown(line_));
  if (on_ && !line_.empty()) anew({line_});
}

void Voice::choice(const dialogue::ChoiceChanged& e) {
  if (!on_ || e.question.empty()) return;
  anew({std::string(e.question)});
  buttons_.assign(e.buttons.begin(), e.buttons.end());
}

void Voice::watchPanels() {
  const Panel* open = nullptr;
  if (const auto* comps = rt().overlayComponents())
    for (const auto& c : *comps)
      if (const auto* p = dynamic_cast<const Panel*>(c.get()); p && p->isOpen()) open = p;
  if (open == panel_) return;
  const bool closed = panel_ && !open;
  panel_ = open;
  if (!on_) return;
  if (open) {
    lineCut_ = lineCut_ || rt().speaking();
    const plat::Object* title = open->title();
    anew(title ? std::deque<std::string>{std::string(title->label->shown())}
               : std::deque<std::string>{});
  } else if (closed && lineCut_) {
    lineCut_ = false;
    again();
  }
}

void Voice::again() {
  const dialogue::PageController* story = storyOf(rt());
  if (story && story->text && story->text->label && story->text->label->text == line_ &&
      !line_.empty())
    anew({line_});
}

void Voice::watchCard() {
  const plat::Object* card = componentOn<Cards>(cards, "cards").card();
  if (card == card_) return;
  card_ = card;
  if (!on_ || !card) return;
  std::deque<std::string> said;
  textsUnder(*card, said);
  anew(std::move(said));
}

void Voice::watchNotices() {
  const auto& all = rt().notices();
  if (all.empty() || (all.back().at == noticeAt_ && all.back().text == notice_)) return;
  noticeAt_ = all.back().at;
  notice_ = all.back().text;
  if (on_) anew({notice_});
}

void Voice::anew(std::deque<std::string> texts) {
  queue_ = std::move(texts);
  buttons_.clear();
  fresh_ = true;
}

float Voice::volume() const {
  if (setting(store(), "mute") == 1) return 0;
  return float(setting(store(), "speechvolume")) / 100;
}

void Voice::sayNext() {
  if (queue_.empty()) {
    for (const std::string& b : buttons_)
      if (std::string c = captionOf(rt().find(b)); !c.empty()) queue_.push_back(std::move(c));
    buttons_.clear();
  }
  while (!queue_.empty()) {
    const std::string text = std::move(queue_.front());
    queue_.pop_front();
    if (text.empty()) continue;
    const auto rate = static_cast<std::size_t>(setting(store(), "speechrate"));
    rt().say(text, readingOf(text), kVoiceName, kRates[rate < std::size(kRates) ? rate : 1],
             volume());
    return;
  }
}

void Voice::onFrame(double) {
  const bool on = setting(store(), "speech") == 1;
  if (on != on_) {
    on_ = on;
    if (on) loadOnce();
    rt().enableSpeech(on);
    if (!on) {
      rt().hush();
      queue_.clear();
      buttons_.clear();
      fresh_ = false;
    }
  }
  watchPanels();
  watchCard();
  watchNotices();
  if (!on_) return;
  if (const int v = setting(store(), "speechvolume") + 1000 * setting(store(), "mute");
      v != volume_) {
    if (volume_ >= 0) rt().speechVolume(volume());
    volume_ = v;
  }
  if (componentOn<Drive>(drive, "drive").skipping()) {  // nothing is read in passing
    if (rt().speaking()) rt().hush();
    queue_.clear();
    buttons_.clear();
    fresh_ = false;
    skipped_ = true;
    return;
  }
  if (skipped_) {  // the line it stopped at
    skipped_ = false;
    again();
  }
  if (fresh_) {
    fresh_ = false;
    rt().hush();
    sayNext();
    return;
  }
  if (rt().pressSeen()) {  // a tap cuts it off, whatever it reached
    if (rt().speaking()) rt().hush();
    queue_.clear();
    buttons_.clear();
    return;
  }
  if ((!queue_.empty() || !buttons_.empty()) && !rt().speaking()) sayNext();
}

}  // namespace reader
