#include "reader/reader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/runtime.hpp"
#include "platform/store.hpp"
#include "shell/alpha.hpp"

namespace reader {
namespace {

constexpr std::string_view kColon = "：";

// Characters in a UTF-8 string.
int characters(std::string_view s) {
  int n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

namespace {

using R = Reader;
constexpr std::array kOps{
    OM_OP(R, skip),       OM_OP(R, autoplay),     OM_OP(R, log),        OM_OP(R, logup),
    OM_OP(R, logdown),    OM_OP(R, opensettings), OM_OP(R, openrecord), OM_OP(R, close),
    OM_OP(R, musicdown),  OM_OP(R, musicup),      OM_OP(R, sounddown),  OM_OP(R, soundup),
    OM_OP(R, mutetoggle), OM_OP(R, sizetoggle),   OM_OP(R, autospeed),  OM_OP(R, unreadtoggle),
    OM_OP(R, totitle),    OM_OP(R, totitleyes),   OM_OP(R, totitleno)};
const plat::Field kFields[] = {OM_FIELD(R, nextmark, Object),    OM_FIELD(R, nexthint, Label),
                               OM_FIELD(R, plate, Object),       OM_FIELD(R, platetext, Label),
                               OM_FIELD(R, question, Object),    OM_FIELD(R, questiontext, Label),
                               OM_FIELD(R, endcard, Object),     OM_FIELD(R, endtitle, Label),
                               OM_FIELD(R, endcredits, Label),   OM_FIELD(R, storybar, Object),
                               OM_FIELD(R, skipmark, Object),    OM_FIELD(R, automark, Object),
                               OM_FIELD(R, menubar, Object),     OM_FIELD(R, backlog, Object),
                               OM_FIELD(R, backlogtext, Label),  OM_FIELD(R, settings, Object),
                               OM_FIELD(R, record, Object),      OM_FIELD(R, recordsummary, Label),
                               OM_LIST(R, settingvalues),        OM_LIST(R, deathcards),
                               OM_LIST(R, endingmarks),          OM_FIELD(R, notice, Object),
                               OM_FIELD(R, noticetext, Label),   OM_FIELD(R, titlebutton, Object),
                               OM_FIELD(R, titleconfirm, Object)};

constexpr double kFast = 6;            // fast-forward: frames run for each one shown
constexpr double kAutoBase = 1.2;      // auto-advance: seconds a line stays at the least…
constexpr double kAutoPerChar = 0.08;  // …and per character of it
constexpr double kAutoFactor[] = {1.5, 1.0, 0.6};

// The deaths of the loop record, by the name of their game-over card, with the picture that
// shows the death; and the route endings by the scene that ends them.
struct Death {
  std::string_view card, picture;
};
constexpr Death kDeaths[] = {
    {"gameover_marro", "death1_3"}, {"gameover1", "dead2"},  {"gameover2", "dead5"},
    {"gameover3", "dead8"},         {"gameover4", "dead11"}, {"gameover5", "dead13"},
    {"gameover6", "dead15"},        {"gameover7", "dead17"}, {"gameover_maze", "die"}};
constexpr std::string_view kEndings[] = {"Marro2", "Vesk5", "Vesk6"};
// A card stays at least this long once fully shown, and then until a tap.
constexpr double kCardRead = 1.5;
constexpr float kFull = 0.99f;  // a fade panel snaps to 1 from here

int toInt(const std::string* s, int fallback, int lo, int hi) {
  if (!s || s->empty() || s->size() > 4) return fallback;
  int v = 0;
  for (char c : *s) {
    if (c < '0' || c > '9') return fallback;
    v = v * 10 + (c - '0');
  }
  return v < lo || v > hi ? fallback : v;
}

}  // namespace

const plat::ComponentType Reader::kType{
    "Reader", kOps, kFields, {}, [] { return static_cast<plat::Component*>(new Reader); }};

void Reader::onCreate() {
  std::string error;
  texts_ = dialogue::loadCommonTexts(rt().assets(), error);
  if (!texts_) throw plat::Fault(error);
  if (!loadLayout(rt().assets(), layout_, error)) throw plat::Fault(error);
}

void Reader::onStart() {
  // The settings as the store keeps them; a damaged value falls back to its default.
  const auto& t = store().table("settings");
  auto get = [&](const char* key) -> const std::string* {
    auto it = t.find(key);
    return it == t.end() ? nullptr : &it->second;
  };
  const Settings d;
  settings_.music = toInt(get("music"), d.music, 0, 100);
  settings_.sound = toInt(get("sound"), d.sound, 0, 100);
  settings_.mute = toInt(get("mute"), 0, 0, 1) == 1;
  settings_.size = toInt(get("size"), d.size, 0, 2);
  settings_.autoSpeed = toInt(get("autospeed"), d.autoSpeed, 0, 2);
  settings_.unread = toInt(get("unread"), 0, 0, 1) == 1;
  applySettings();
}

const std::string* Reader::text(const std::string& key) const {
  auto it = texts_->texts.find(key);
  return it == texts_->texts.end() ? nullptr : &it->second;
}

void Reader::onScene() {
  story_ = nullptr;
  if (const auto* comps = rt().sceneComponents())
    for (const auto& c : *comps)
      if (auto* p = dynamic_cast<dialogue::PageController*>(c.get())) {
        story_ = p;
        break;
      }
  question_.clear();
  endReached_ = false;
  death_ = nullptr;
  if (story_) {
    story_->lineShown.connect(*this, "line shown", [this](const auto& e) { lineShown(e); });
    story_->choiceChanged.connect(*this, "choice", [this](const dialogue::ChoiceChanged& e) {
      question_ = std::string(e.question);
      choiceButtons_ = e.buttons;
    });
    story_->endChanged.connect(*this, "end", [this](const dialogue::EndChanged& e) {
      endReached_ = e.reached;
      routeEnds_ = e.routeEnds;
    });
    story_->deathComing.connect(*this, "death", [this](const dialogue::DeathComing& e) {
      death_ = e.death;
    });
  }
  plateFor_ = nullptr;
  setSkip(false);
  setAuto(false);
  if (panel_) close();
  backlog_.clear();
  scroll_ = 0;
  deathsSeen_.clear();
  endingNoted_ = false;
  choice_.clear();
  dying_ = false;
  card_ = nullptr;
  cardFullAt_ = -1;
  cardReleased_ = false;
  // The card of the scene left is gone before anything of the new one shows.
  toggle(endcard, endShown_, false);
  if (endcard->group) endcard->group->opacity = 0;
  // The bar of a story scene, the loop record's button on the menu: shown without a message,
  // as part of the scene.
  storybar->active = story_ != nullptr;
  menubar->active = rt().sceneName() == "Start";
  titlebutton->active = story_ != nullptr;  // on the menu there is no title to go back to
  risen_ = 0;  // the new scene's objects stand where its data puts them
  applySettings();
  bars();  // as the scene's first frame will be drawn
}

void Reader::toggle(plat::Object* o, bool& state, bool want) {
  if (state == want) return;
  state = want;
  if (want)
    show(o);
  else
    hide(o);
}

void Reader::onFrame(double dt) {
  notices();
  if (panel_) return;  // the game stands still behind a panel
  applySize();
  deaths();
  ending();
  gameOver();
  cards();
  bars();
  hint();
  plates();
  choiceAnswered();
  choice();
  marker();
  drive(dt);
}

// The bars come and go with the scene beneath them: under a cover, a title card, a death's
// picture or a caption that comes over one of their buttons they are hidden and take no tap.
void Reader::bars() {
  const plat::Object* below = story_ ? story_->textimage : nullptr;
  if (!story_) {
    auto menu = rt().named("menu");
    if (!menu.empty()) below = menu.front();
  }
  // A death, a game-over card or an end card is the end of that play: nothing to skip or read
  // back.
  float card = dying_ ? 1 : endcard->drawnOpacity();
  for (plat::Object* bar : {storybar, menubar}) {
    if (!bar->active || !bar->group) continue;
    // What comes over a button counts from the page on display up (a caption, a panel), text
    // box or not.
    const plat::Object* page = below;
    if (story_ && story_->nowimage >= 0 &&
        static_cast<std::size_t>(story_->nowimage) < story_->images.size())
      page = story_->images[static_cast<std::size_t>(story_->nowimage)];
    float over = card;
    for (const auto& button : bar->children)
      if (button->button && button->active)
        over = std::max(over, shell::overlappedBy(rt().root(), page, button->rect, 0.25f));
    const float shown = std::min(1 - shell::hiddenBy(rt().root(), below, bar->rect), 1 - over);
    bar->group->opacity = shown;
    bar->group->pointer = shown > 0.5f;
  }
}

// What the game had to tell the player (a store that cannot write, a scene that cannot load): a
// short line at the top of the screen, the newest for a few seconds.
void Reader::notices() {
  constexpr double kShownFor = 4.0;
  const auto& all = rt().notices();
  if (!all.empty() && (all.back().at != lastNoticeAt_ || all.back().text != lastNotice_)) {
    lastNoticeAt_ = all.back().at;
    lastNotice_ = all.back().text;
    setText(noticetext, all.back().text);
    show(notice);
    notice->group->pointer = false;  // read, not pressed: the buttons beneath stay in reach
    noticeUntil_ = rt().clock() + kShownFor;
  } else if (noticeUntil_ >= 0 && rt().clock() >= noticeUntil_) {
    hide(notice);
    noticeUntil_ = -1;
  }
}

// The line on display, noted as it comes: in the backlog and among the read marks, with
// whether it had been read before.
void Reader::lineShown(const dialogue::LineShown& e) {
  waited_ = 0;
  lineWasRead_ = false;
  if (e.text.empty() || e.line < 0) return;  // a box waiting for its line, a round's caption
  backlog_.emplace_back(e.text);
  const std::string key = lineKey(e.page, e.line);
  lineWasRead_ = store().table("read").count(key) > 0;
  store().put("read", key, "1");
}

std::string Reader::lineKey(int page, int line) const {
  return rt().sceneName() + "/" + std::to_string(page) + "/" + std::to_string(line);
}

// Fast-forward and auto-advance tap for the player at the moments a tap would be taken.
void Reader::drive(double dt) {
  const bool held = rt().hurryHeld();
  if (held != hurried_) {
    hurried_ = held;
    setSkip(held);
  }
  if (!story_ || (!skip_ && !auto_)) return;
  if (card_ || dying_) {  // a death or a card: the player's to see and to let go
    setSkip(false);
    setAuto(false);
    return;
  }
  if (!question_.empty()) {  // a choice, an item round: the player's own
    // Fast-forward runs on until its buttons are up: there is nothing to read on the way.
    if (skip_ && story_->choiceOnItsWay()) return;
    setSkip(false);
    setAuto(false);
    return;
  }
  if (!story_->acceptsReadOn()) return;
  const plat::Object* label = story_->text;
  const bool empty = label && label->label && label->label->text.empty();
  if (skip_) {
    // Only what was read before, unless the settings say otherwise; a box still waiting for
    // its first line goes on when that line was read.
    bool read = lineWasRead_;
    if (empty) {
      const int next = story_->nowtext;
      read = next >= 0 && next < static_cast<int>(story_->GetList(story_->nowimage).size()) &&
             store().table("read").count(lineKey(story_->nowimage, next)) > 0;
    }
    if (!read && !settings_.unread) {
      setSkip(false);
      return;
    }
    story_->readOn();
    return;
  }
  waited_ += dt;
  const std::string_view shown = label && label->label ? label->label->shown() : std::string_view();
  const double wait =
      (kAutoBase + kAutoPerChar * characters(shown)) * kAutoFactor[settings_.autoSpeed];
  if (waited_ + 1e-9 >= wait) {
    waited_ = 0;
    story_->readOn();
  }
}

void Reader::setSkip(bool on) {
  skip_ = on && story_ != nullptr;
  rt().setSpeed(skip_ ? static_cast<int>(kFast) : 1);
  if (skipmark) skipmark->active = skip_;
  if (skip_) setAuto(false);
}

void Reader::setAuto(bool on) {
  auto_ = on && story_ != nullptr;
  if (automark) automark->active = auto_;
  if (auto_ && skip_) setSkip(false);
  waited_ = 0;
}

void Reader::skip() {
  setSkip(!skip_);
}
void Reader::autoplay() {
  setAuto(!auto_);
}

// Panels ---------------------------------------------------------------------------------------

void Reader::open(plat::Object* panel) {
  if (panel_) close();
  panel_ = panel;
  setSkip(false);
  setAuto(false);
  rt().setPaused(true);
  panel->active = true;
}

void Reader::close() {
  if (!panel_) return;
  titleconfirm->active = false;
  panel_->active = false;
  panel_ = nullptr;
  rt().setPaused(false);
}

void Reader::log() {
  if (!story_) return;
  if (panel_ == backlog) {
    close();
    return;
  }
  scroll_ = 0;
  open(backlog);
  showBacklog();
}

void Reader::logup() {
  ++scroll_;  // brought back into range by the pages there are
  showBacklog();
}
void Reader::logdown() {
  if (scroll_ > 0) --scroll_;
  showBacklog();
}

namespace {

// The rows a line takes in a label `width` wide at `size` px, a little over rather than under:
// a wide character is a square, anything else about half of one.
int rowsOf(std::string_view line, float width, float size) {
  int rows = 0;
  for (std::size_t from = 0; from <= line.size();) {
    std::size_t nl = line.find('\n', from);
    if (nl == std::string_view::npos) nl = line.size();
    float ems = 0;
    for (std::size_t i = from; i < nl; ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      if (c < 0x80)
        ems += 0.56f;
      else if (c >= 0xC0)
        ems += 1;  // the first byte of a character of two bytes or more
    }
    rows += std::max(1, static_cast<int>(std::ceil(ems * size / width)));
    from = nl + 1;
  }
  return rows;
}

}  // namespace

// The lines read in this scene, a screen at a time from the top of the panel: page 0 holds the
// newest lines, each page up the screenful before it.
void Reader::showBacklog() {
  const plat::Label& l = *backlogtext->label;
  const int screen = std::max(
      1, static_cast<int>((backlogtext->rect.h - l.size * 1.2f) / (l.size * l.lineSpacing)) + 1);
  std::vector<std::size_t> starts;  // the first line of each page, newest page first
  for (std::size_t end = backlog_.size(); end > 0;) {
    std::size_t begin = end;
    int rows = 0;
    while (begin > 0) {
      const int r = rowsOf(backlog_[begin - 1], backlogtext->rect.w, l.size);
      if (rows + r > screen && begin < end) break;
      rows += r;
      --begin;
    }
    starts.push_back(begin);
    end = begin;
  }
  if (starts.empty()) {
    scroll_ = 0;
    setText(backlogtext, *text("reader.lognothing"));
    return;
  }
  scroll_ = std::min(scroll_, starts.size() - 1);
  const std::size_t end = scroll_ == 0 ? backlog_.size() : starts[scroll_ - 1];
  std::string out;
  for (std::size_t i = starts[scroll_]; i < end; ++i)
    out += (out.empty() ? "" : "\n") + backlog_[i];
  setText(backlogtext, out);
}

void Reader::opensettings() {
  if (panel_ == settings) {
    close();
    return;
  }
  open(settings);
  showSettings();
}

void Reader::openrecord() {
  open(record);
  showRecord();
}

void Reader::showSettings() {
  const auto onoff = [&](bool v) { return *text(v ? "settings.on" : "settings.off"); };
  const std::string values[] = {std::to_string(settings_.music),
                                std::to_string(settings_.sound),
                                onoff(settings_.mute),
                                *text("settings.size" + std::to_string(settings_.size)),
                                *text("settings.auto" + std::to_string(settings_.autoSpeed)),
                                onoff(settings_.unread)};
  for (std::size_t i = 0; i < settingvalues.size() && i < std::size(values); ++i)
    if (settingvalues[i]->label->text != values[i]) setText(settingvalues[i], values[i]);
}

void Reader::musicdown() {
  settings_.music = std::max(0, settings_.music - 10);
  saveSettings();
}
void Reader::musicup() {
  settings_.music = std::min(100, settings_.music + 10);
  saveSettings();
}
void Reader::sounddown() {
  settings_.sound = std::max(0, settings_.sound - 10);
  saveSettings();
}
void Reader::soundup() {
  settings_.sound = std::min(100, settings_.sound + 10);
  saveSettings();
}
void Reader::mutetoggle() {
  settings_.mute = !settings_.mute;
  saveSettings();
}
void Reader::sizetoggle() {
  settings_.size = (settings_.size + 1) % 3;
  saveSettings();
}
void Reader::autospeed() {
  settings_.autoSpeed = (settings_.autoSpeed + 1) % 3;
  saveSettings();
}
void Reader::unreadtoggle() {
  settings_.unread = !settings_.unread;
  saveSettings();
}

void Reader::totitle() {
  titleconfirm->active = true;
}

void Reader::totitleno() {
  titleconfirm->active = false;
}

// Back to the menu, whatever holds the scene (a card, fast-forward).
void Reader::totitleyes() {
  close();
  card_ = nullptr;
  rt().holdLoads(false);
  rt().holdSceneInput(-1);
  load("Start");
}

void Reader::saveSettings() {
  store().put("settings", "music", std::to_string(settings_.music));
  store().put("settings", "sound", std::to_string(settings_.sound));
  store().put("settings", "mute", settings_.mute ? "1" : "0");
  store().put("settings", "size", std::to_string(settings_.size));
  store().put("settings", "autospeed", std::to_string(settings_.autoSpeed));
  store().put("settings", "unread", settings_.unread ? "1" : "0");
  applySettings();
  showSettings();
}

// Applied at once: the volumes, and the story text's size.
void Reader::applySettings() {
  const float m = settings_.mute ? 0 : float(settings_.music) / 100;
  const float e = settings_.mute ? 0 : float(settings_.sound) / 100;
  rt().setVolumes(m, e);
  applySize();
}

// The story text at the size the settings ask for, as the layout has it: the label and its box
// (which stands on the strip of controls and grows upwards), the question's box the same, and the
// scene's choice objects risen with the box's top so that it never covers them. Asked every
// frame: in "Marro" each page has a label and box of its own.
void Reader::applySize() {
  if (layout_.textSizes.empty()) return;
  const TextSize& t = layout_.textSizes[static_cast<std::size_t>(settings_.size)];
  auto same = [](const plat::Rect& a, const plat::Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
  };
  auto fit = [&](plat::Object* label, plat::Object* box) {
    if (!label || !label->label || !box || label == box) return;
    if (label->label->size != t.size) label->label->size = t.size;
    if (!same(label->rect, t.text)) label->rect = t.text;
    if (!same(box->rect, t.box)) box->rect = t.box;
  };
  if (story_) fit(story_->text, story_->textimage);
  fit(questiontext, question);
  const float rise = layout_.textSizes.front().box.y - t.box.y;
  if (rise != risen_) {
    for (plat::Object* o : rt().withRole("choice"))
      plat::moveTo(*o, o->rect.x, o->rect.y - (rise - risen_));
    risen_ = rise;
  }
}

// The loop record ------------------------------------------------------------------------------

void Reader::showRecord() {
  const auto& t = store().table("record");
  for (std::size_t i = 0; i < deathcards.size() && i < std::size(kDeaths); ++i) {
    const bool found = t.count("death." + std::string(kDeaths[i].card)) > 0;
    // A card's picture and title, or its lock while the death is still to be found.
    for (const auto& part : deathcards[i]->children)
      part->active = (part->name.find("locked") != std::string::npos) != found;
  }
  for (std::size_t i = 0; i < endingmarks.size() && i < std::size(kEndings); ++i)
    for (const auto& part : endingmarks[i]->children)
      part->active = (part->name.find("locked") != std::string::npos) !=
                     (t.count("ending." + std::string(kEndings[i])) > 0);
  auto it = t.find("deaths");
  const std::string count = it == t.end() ? "0" : it->second;
  std::string summary = *text("record.deaths");
  if (auto at = summary.find("{}"); at != std::string::npos) summary.replace(at, 2, count);
  setText(recordsummary, summary);
}

void Reader::choice() {
  const std::string& q = question_;
  if (!q.empty()) {
    if (questiontext->label->text != q) setText(questiontext, q);
    if (const plat::Object* box = story_->textimage)
      plat::moveTo(*question, box->rect.x, box->rect.y);
  }
  toggle(question, questionShown_, !q.empty());
}

// A chapter's end (its end marker, or its closing picture): the chapter's title comes up, with
// the credits at a route's end, and a route's end is an ending reached.
void Reader::ending() {
  const bool end = endReached_;
  if (end && !endShown_) {
    const std::string scene = rt().sceneName();
    const std::string* title = text("end." + scene + ".title");
    if (!title) title = text("chapter." + scene);
    const std::string* credits = text("end." + scene + ".credits");
    setText(endtitle, title ? *title : scene);
    setText(endcredits, credits ? *credits : std::string());
  }
  toggle(endcard, endShown_, end);
  if (end && !endingNoted_) {
    endingNoted_ = true;
    if (routeEnds_) store().put("record", "ending." + rt().sceneName(), "1");
  }
}

// A game-over card says how to try again when there is a save to try from; once it is seen,
// the death counts in the loop record.
void Reader::gameOver() {
  if (!death_) return;
  const bool saved = store().has("Scenes");
  for (plat::Object* hint : rt().named("gameoverhint"))
    hint->active = saved;
  const std::string_view card = death_->card;
  const auto found = rt().named(card);
  if (found.empty() || found.front()->drawnOpacity() < 0.5f) return;
  if (std::find(deathsSeen_.begin(), deathsSeen_.end(), card) != deathsSeen_.end()) return;
  deathsSeen_.emplace_back(card);
  const auto& t = store().table("record");
  auto it = t.find("deaths");
  const int deaths = it == t.end() ? 0 : std::atoi(it->second.c_str());
  store().put("record", "deaths", std::to_string(deaths + 1));
  store().put("record", "death." + std::string(card), "1");
}

void Reader::marker() {
  // On a card once a tap lets it go, else in the text box while a tap would be taken.
  const bool onCard = card_ && !cardReleased_;
  const bool want = onCard ? cardFullAt_ >= 0 && rt().clock() + 1e-9 >= cardFullAt_ + kCardRead
                           : story_ && story_->acceptsTap();
  toggle(nextmark, markShown_, want);
  if (!story_ && !onCard) return;
  const plat::Object* box = onCard ? card_ : story_->textimage ? story_->textimage : story_->text;
  if (!box) return;
  // A small bob, in a few steps a second, so that an idle page still draws rarely.
  static constexpr float kBob[] = {0, 3, 6, 3};
  const auto step = static_cast<std::size_t>(std::fmod(rt().clock() * 6, 4.0));
  const plat::Rect& r = nextmark->rect;
  plat::moveTo(*nextmark, box->rect.x + box->rect.w - r.w - 34,
               box->rect.y + box->rect.h - r.h - 30 + kBob[step]);
}

void Reader::hint() {
  const plat::Object* label = story_ ? story_->text : nullptr;
  const plat::Object* box = story_ ? story_->textimage : nullptr;
  const bool want = label && label->label && label->label->text.empty() && box &&
                    shell::shown(box) && story_->acceptsTap();
  toggle(nexthint, hintShown_, want);
  // The line takes its place at once: the hint does not fade out under it.
  if (!want && nexthint->group) nexthint->group->opacity = 0;
  if (box) {
    nexthint->rect.w = box->rect.w;
    plat::moveTo(*nexthint, box->rect.x, box->rect.y + (box->rect.h - nexthint->rect.h) / 2);
  }
}

void Reader::plates() {
  plat::Object* label = story_ ? story_->text : nullptr;
  std::size_t tag = 0;
  if (label && label->label) {
    tag = dialogue::speakerTag(label->label->text);
    label->label->shownFrom = tag;
    if (tag > 0 && (label != plateFor_ || label->label->revision != plateRevision_)) {
      plateFor_ = label;
      plateRevision_ = label->label->revision;
      std::string_view name = std::string_view(label->label->text).substr(0, tag - kColon.size());
      if (platetext->label->text != name) setText(platetext, name);
    }
  }
  const plat::Object* box = story_ ? story_->textimage : nullptr;
  if (box && tag > 0) plat::moveTo(*plate, box->rect.x + 34, box->rect.y - plate->rect.h + 18);
  // The plate comes and goes with its line, and is hidden with it.
  if (plate->group)
    plate->group->opacity =
        tag > 0 ? label->drawnOpacity() * (1 - shell::hiddenBy(rt().root(), label, plate->rect))
                : 0;
}

// Once one of a choice's buttons is pressed, the choice is over: its buttons and its question
// vanish at once rather than fade under what the answer brings (a death's picture, most of all).
void Reader::choiceAnswered() {
  if (!story_) {
    choice_.clear();
    return;
  }
  if (rt().focusHeld() && !choice_.empty()) {
    bool answered = false;
    for (std::string_view name : choice_)
      if (const plat::Object* o = rt().find(name); o && o->button && o->button->pressed)
        answered = true;
    if (answered) {
      for (std::string_view name : choice_)
        shell::vanish(rt().find(name));
      shell::vanish(question);
      questionShown_ = false;
      question_.clear();
    }
  }
  choice_ = question_.empty() ? std::vector<std::string_view>{} : choiceButtons_;
}

// A death's picture (or its game-over card) has begun to come: the save button, the bars and the
// question go before it is up, so nothing of them shows through it.
void Reader::deaths() {
  if (dying_ || !death_) return;
  dying_ = true;
  if (const auto* saving = dynamic_cast<const dialogue::SavingController*>(story_))
    shell::vanish(saving->savebutton);
  shell::vanish(question);
  questionShown_ = false;
  question_.clear();
}

// A card (a game-over card, or the end card of a chapter or a route) stays until the player lets
// it go: a tap no sooner than kCardRead after it is fully shown. Until then the scene's next load
// waits and taps do not reach the scene; the tap that lets it go reaches it (the one that ends a
// chapter on its end marker) and the load it asked for, or asks for later, goes ahead.
void Reader::cards() {
  const plat::Object* card = endShown_ ? endcard : nullptr;
  if (death_)
    for (const plat::Object* o : rt().named(death_->card))
      if (o->drawnOpacity() > 0) card = o;
  if (!card) {
    if (card_ && !cardReleased_) {
      rt().holdLoads(false);
      rt().holdSceneInput(-1);
    }
    card_ = nullptr;
    return;
  }
  if (card != card_) {
    card_ = card;
    cardFullAt_ = -1;
    cardReleased_ = false;
  }
  if (cardReleased_) return;
  if (cardFullAt_ < 0 && card->drawnOpacity() >= kFull) cardFullAt_ = rt().clock();
  const double releaseAt =
      cardFullAt_ < 0 ? std::numeric_limits<double>::infinity() : cardFullAt_ + kCardRead;
  if (rt().pressSeen() && rt().clock() + 1e-9 >= releaseAt) {
    cardReleased_ = true;
    rt().holdLoads(false);
    rt().holdSceneInput(-1);
    return;
  }
  rt().holdLoads(true);
  rt().holdSceneInput(releaseAt);
}

}  // namespace reader
