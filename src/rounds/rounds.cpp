/*
 * Plays a round in which one item saves the player and the others do not, with pictures, captions
 * and times taken from a RoundTable. An item's button leads to choose, which calls win or lose;
 * these act at once, then schedule the later steps by operation name. A win ends by handing over
 * to the MarroControler1, a loss by loading "Start". The store's "donttouch" is raised only where
 * the table has ownsLock, but the last step clears it in every round. checkRound compares a
 * scene's buttons with the same tables.
 */
#include "rounds/rounds.hpp"

#include <functional>

#include "platform/runtime.hpp"
#include "platform/store.hpp"
#include "scenes/marro/marro_controlers.hpp"

namespace rounds {
namespace {

marro::MarroControler1& controller() {
  if (!marro::MarroControler1::_instance)
    throw plat::Fault("no MarroControler1 has registered itself in this scene");
  return *marro::MarroControler1::_instance;
}

}  // namespace

void Round::onCreate() {
  std::string error;
  script_ = dialogue::loadScript(rt().assets(), "Marro1", error);
  if (!script_) throw plat::Fault(error);
}

// Clears a "donttouch" that an earlier play may have left at 1, but only for the round that owns
// the lock. The label is tested here because showText writes to it later, from a scheduled step.
void Round::onStart() {
  if (table().ownsLock) store().setInt("donttouch", 0);
  textimage = &need("alltextimage");
  text = &need("alltext");
  if (!text->label) throw plat::Fault("\"alltext\" has no text label");
}

// The reference points into script_ and lives as long as it does. A key is the round's name, a dot
// and a text name, as in "roundone.livetext"; "deadtext" alone has no round in front.
const std::string& Round::caption(std::string_view key) const {
  auto it = script_->texts.find(key);
  if (it == script_->texts.end())
    throw plat::Fault("the script has no text \"" + std::string(key) + "\"");
  return it->second;
}

// An empty deathText marks the saving item: in roundtwo choose(0), the umbrella, wins and
// choose(2), the mirror, loses. The index is not checked, so it must be below the number of items
// in the table.
void Round::choose(std::size_t item) {
  const Item& i = table().items[item];
  if (i.deathText.empty()) {
    win();
  } else {
    lose(i);
  }
}

void Round::ButtonHide() {
  for (const marro::ItemButton& b : table().buttons)
    hide(b.name);
}

void Round::texthide() {
  hide(text);
  hide(textimage);
}

// The hiding is itself a scheduled step, so hideAfter must run out before the next caption is due,
// or it would take that one away. In the first two rounds a death caption comes at 3 and goes at 3
// + 1.5 = 4.5, ahead of deadtext at 5.5.
void Round::showText(const std::string& s, double hideAfter) {
  setText(text, s);
  show(text);
  show(textimage);
  schedule("texthide", hideAfter);
}

// Every delay counts from this call, not from the step before. With kEarlyRounds, live1 comes at
// 1, dead3 at 2, the caption from 3 to 3.85, the controller's change at 5 and its text at 6.5.
// live1 and dead3 are optional: a negative time leaves them out.
void Round::win() {
  const Timings& t = table().t;
  ButtonHide();
  if (table().ownsLock) store().setInt("donttouch", 1);
  show(table().winPicture);
  if (t.live1 >= 0) schedule("live1", t.live1);
  if (t.dead3Win >= 0) schedule("dead3", t.dead3Win);
  schedule("livetext", t.livetext);
  schedule("livechange", t.livechange);
  schedule("livetextshow", t.livetextshow);
}

void Round::lose(const Item& item) {
  const Timings& t = table().t;
  if (table().ownsLock) store().setInt("donttouch", 1);
  ButtonHide();
  show(table().losePicture);
  schedule("dead2", t.dead2);
  if (t.dead3Loss >= 0) schedule("dead3", t.dead3Loss);
  // The item's deathText does double duty: it is the operation scheduled here and, behind the
  // round's name, the caption's key in deathText. A losing item therefore needs an operation of
  // that very name in its round's list.
  schedule(item.deathText, t.deathText);
  schedule("deadtext", t.deadtext);
  schedule("backstart", t.backstart);
}

void Round::deathText(std::size_t item) {
  const RoundTable& r = table();
  showText(caption(std::string(r.name) + "." + std::string(r.items[item].deathText)),
           r.t.deathHide);
}

void Round::live1() {
  show(table().live1Shows);
}

// Only lose schedules this, so the controller's ads is stopped after a wrong item, while win does
// not touch it.
void Round::dead2() {
  stop(controller().ads);
  show(table().dead2Shows);
}

void Round::dead3() {
  show(table().dead3Shows);
}

void Round::livetext() {
  showText(caption(std::string(table().name) + ".livetext"), table().t.captionHide);
  controller().nowtext = 0;
}

void Round::livechange() {
  controller().ChangeImage();
  controller().ChangeText();
}

// Clears the lock whether or not this round owns it; in roundone this is what undoes the 1 set by
// win.
void Round::livetextshow() {
  controller().textshow();
  store().setInt("donttouch", 0);
}

// The caption is shared by the rounds and has a fixed 1.5 instead of a time from the table. It is
// gone before backstart: 5.5 + 1.5 = 7 against 8.5 in the early rounds. Nothing here hides the
// game-over object again.
void Round::deadtext() {
  showText(caption("deadtext"), 1.5);
  show(table().gameover);
}

void Round::backstart() {
  // Cleared before the load, or the 1 set by lose would still be in the store when "Start" comes
  // up.
  store().setInt("donttouch", 0);
  load("Start");
}

// The load-time check --------------------------------------------------------------------------

void checkRound(const plat::Component& c, const plat::CheckContext& ctx) {
  // Works in two passes over the whole scene. The first goes from the buttons to the table and
  // finds extra or wrongly bound ones; the second goes from the table to the buttons and finds
  // missing ones. c must be a Round, as the cast is unchecked.
  const RoundTable& r = static_cast<const Round&>(c).table();
  const auto& panels = marro::kRoundPanels;
  // The round's place in all() is its panel's place in kRoundPanels. A table absent from all()
  // leaves index at all().size(), and an index past the panels skips the name check.
  std::size_t index = 0;
  while (index < all().size() && all()[index] != &r)
    ++index;
  if (index < std::size(panels) && c.object().name != panels[index])
    ctx.error(ctx.where + ": " + std::string(r.name) + " belongs on the panel \"" +
              std::string(panels[index]) + "\"");
  const plat::Object* root = &c.object();
  while (root->parent)
    root = root->parent;
  std::function<void(const plat::Object&)> visit = [&](const plat::Object& o) {
    if (o.button && o.button->target == &c) {
      const std::string_view op = c.type().ops[static_cast<std::size_t>(o.button->op)].name;
      const marro::ItemButton* listed = nullptr;
      for (const marro::ItemButton& b : r.buttons)
        if (b.name == o.name) listed = &b;
      if (!listed)
        ctx.error(ctx.where + ": the button \"" + o.path() + "\" runs " + std::string(r.name) +
                  "." + std::string(op) + " but is not one of the round's item buttons");
      else if (listed->op != op)
        ctx.error(ctx.where + ": the button \"" + o.path() + "\" runs " + std::string(r.name) +
                  "." + std::string(op) + "; the round's table binds it to " +
                  std::string(listed->op));
    }
    for (const auto& child : o.children)
      visit(*child);
  };
  visit(*root);
  int winners = 0;
  for (const marro::ItemButton& b : r.buttons) {
    if (c.type().findOp(b.op) < 0)
      ctx.error(ctx.where + ": the table of " + std::string(r.name) + " binds \"" +
                std::string(b.name) + "\" to " + std::string(b.op) + ", which it does not have");
    // Counted by operation, not by item: two buttons bound to the winning operation make 2, none
    // makes 0, and both are reported below.
    if (b.op == r.winner()) ++winners;
    bool found = false;
    std::function<void(const plat::Object&)> find = [&](const plat::Object& o) {
      if (o.name == b.name && o.button && o.button->target == &c) found = true;
      for (const auto& child : o.children)
        find(*child);
    };
    find(*root);
    if (!found)
      ctx.error(ctx.where + ": " + std::string(r.name) + " needs the button \"" +
                std::string(b.name) + "\" bound to its operation " + std::string(b.op));
  }
  if (winners != 1)
    ctx.error(ctx.where + ": " + std::string(r.name) + " must offer exactly one saving item, not " +
              std::to_string(winners));
}

// The tables ------------------------------------------------------------------------------------

namespace {

// Rounds one and two. On a loss dead2 comes at 1, dead3 at 2, the death caption from 3 to 4.5,
// deadtext from 5.5 to 7, and the load at 8.5.
constexpr Timings kEarlyRounds{.live1 = 1,
                               .dead3Win = 2,
                               .livetext = 3,
                               .captionHide = 0.85,
                               .livechange = 5,
                               .livetextshow = 6.5,
                               .dead2 = 1,
                               .dead3Loss = 2,
                               .deathText = 3,
                               .deathHide = 1.5,
                               .deadtext = 5.5,
                               .backstart = 8.5};
// The death caption stays longer than in the early rounds, until 3 + 2 = 5, and deadtext moves
// from 5.5 to 6 to follow it. dead3Win is not set and keeps its default.
constexpr Timings kRoundThree{.live1 = 1,
                              .livetext = 3,
                              .captionHide = 0.85,
                              .livechange = 5,
                              .livetextshow = 6.5,
                              .dead2 = 1,
                              .dead3Loss = 2,
                              .deathText = 3,
                              .deathHide = 2,
                              .deadtext = 6,
                              .backstart = 8.5};
// Rounds four and five run faster: a loss shows its caption from 2 to 4, deadtext from 5 to 6.5,
// and loads at 7.5. live1, dead3Win and dead3Loss keep their defaults, which have to be negative
// for those steps to be left out.
constexpr Timings kMiddleRounds{.livetext = 2,
                                .captionHide = 0.85,
                                .livechange = 4,
                                .livetextshow = 5.5,
                                .dead2 = 1,
                                .deathText = 2,
                                .deathHide = 2,
                                .deadtext = 5,
                                .backstart = 7.5};
constexpr Timings kLateRounds{.livetext = 2,
                              .captionHide = 1.5,
                              .livechange = 4.85,
                              .livetextshow = 6,
                              .dead2 = 1,
                              .deathText = 2,
                              .deathHide = 2,
                              .deadtext = 5,
                              .backstart = 7.5};

// The items of each round: the saving one first.
constexpr Item kItems1[] = {{"shield", ""},
                            {"umbrella", "umbrelladeadtext"},
                            {"mirror", "mirrortext"},
                            {"mask", "masktext"},
                            {"glasses", "glassestext"}};
constexpr Item kItems2[] = {{"umbrella", ""},
                            {"medicine", "medicinetext"},
                            {"mirror", "mirrortext"},
                            {"mask", "masktext"},
                            {"glasses", "glassestext"}};
constexpr Item kItems3[] = {{"medicine", ""}, {"mirror", "mirrortext"}};
// From here on the text name no longer follows the item: choosing the mask runs mirrortext and
// shows "roundfour.mirrortext".
constexpr Item kItems4[] = {{"mirror", ""}, {"mask", "mirrortext"}};
constexpr Item kItems5[] = {{"mask", ""}, {"glasses", "mirrortext"}};
constexpr Item kItems6[] = {{"reason", ""}, {"glasses", "mirrortext"}};
constexpr Item kItems7[] = {{"glasses", ""}, {"nothing", "mirrortext"}};

// What each round finds by name while it plays.
constexpr std::string_view kLook1[] = {"alltext", "alltextimage", "dead1",    "live1",
                                       "dead2",   "dead3",        "gameover1"};
constexpr std::string_view kLook2[] = {"alltext", "alltextimage", "dead4",    "live2",
                                       "dead5",   "dead6",        "gameover2"};
constexpr std::string_view kLook3[] = {"alltext", "alltextimage", "dead7",    "live3",
                                       "dead8",   "dead9",        "gameover3"};
constexpr std::string_view kLook4[] = {"alltext", "alltextimage", "live4",
                                       "dead10",  "dead11",       "gameover4"};
constexpr std::string_view kLook5[] = {"alltext", "alltextimage", "live5",
                                       "dead12",  "dead13",       "gameover5"};
constexpr std::string_view kLook6[] = {"alltext", "alltextimage", "live6",
                                       "dead14",  "dead15",       "gameover6"};
constexpr std::string_view kLook7[] = {"alltext", "alltextimage", "live7",
                                       "dead16",  "dead17",       "gameover7"};

using plat::join;
// Steps are scheduled by name, so those a round uses have to be among its operations. The first
// three rounds add kPictureSteps; the later ones, whose tables name nothing for live1 and dead3 to
// show, do without.
constexpr std::array kOps1 = join(itemOps<kItems1>(), kRoundSteps, kPictureSteps);
constexpr std::array kOps2 = join(itemOps<kItems2>(), kRoundSteps, kPictureSteps);
constexpr std::array kOps3 = join(itemOps<kItems3>(), kRoundSteps, kPictureSteps);
constexpr std::array kOps4 = join(itemOps<kItems4>(), kRoundSteps);
constexpr std::array kOps5 = join(itemOps<kItems5>(), kRoundSteps);
constexpr std::array kOps6 = join(itemOps<kItems6>(), kRoundSteps);
constexpr std::array kOps7 = join(itemOps<kItems7>(), kRoundSteps);

template <class T>
plat::Component* make() {
  return new T;
}

}  // namespace

// A win and a loss open with the same picture, dead1, and part only at 1, when live1 or dead2 is
// shown. Of the seven tables this one alone has ownsLock, so only this round sets "donttouch" to
// 1.
const RoundTable roundone::kTable{.name = "roundone",
                                  .buttons = marro::kRoundButtons1,
                                  .items = kItems1,
                                  .winPicture = "dead1",
                                  .losePicture = "dead1",
                                  .live1Shows = "live1",
                                  .dead2Shows = "dead2",
                                  .dead3Shows = "dead3",
                                  .gameover = "gameover1",
                                  .ownsLock = true,
                                  .t = kEarlyRounds};
const RoundTable roundtwo::kTable{.name = "roundtwo",
                                  .buttons = marro::kRoundButtons2,
                                  .items = kItems2,
                                  .winPicture = "dead4",
                                  .losePicture = "dead4",
                                  .live1Shows = "live2",
                                  .dead2Shows = "dead5",
                                  .dead3Shows = "dead6",
                                  .gameover = "gameover2",
                                  .ownsLock = false,
                                  .t = kEarlyRounds};
const RoundTable roundthree::kTable{.name = "roundthree",
                                    .buttons = marro::kRoundButtons3,
                                    .items = kItems3,
                                    .winPicture = "dead7",
                                    .losePicture = "dead7",
                                    .live1Shows = "live3",
                                    .dead2Shows = "dead8",
                                    .dead3Shows = "dead9",
                                    .gameover = "gameover3",
                                    .ownsLock = false,
                                    .t = kRoundThree};
// Here the first picture already tells the outcome: live4 for a win, dead10 for a loss.
const RoundTable roundfour::kTable{.name = "roundfour",
                                   .buttons = marro::kRoundButtons4,
                                   .items = kItems4,
                                   .winPicture = "live4",
                                   .losePicture = "dead10",
                                   .dead2Shows = "dead11",
                                   .gameover = "gameover4",
                                   .ownsLock = false,
                                   .t = kMiddleRounds};
const RoundTable roundfive::kTable{.name = "roundfive",
                                   .buttons = marro::kRoundButtons5,
                                   .items = kItems5,
                                   .winPicture = "live5",
                                   .losePicture = "dead12",
                                   .dead2Shows = "dead13",
                                   .gameover = "gameover5",
                                   .ownsLock = false,
                                   .t = kMiddleRounds};
const RoundTable roundsix::kTable{.name = "roundsix",
                                  .buttons = marro::kRoundButtons6,
                                  .items = kItems6,
                                  .winPicture = "live6",
                                  .losePicture = "dead14",
                                  .dead2Shows = "dead15",
                                  .gameover = "gameover6",
                                  .ownsLock = false,
                                  .t = kLateRounds};
const RoundTable roundseven::kTable{.name = "roundseven",
                                    .buttons = marro::kRoundButtons7,
                                    .items = kItems7,
                                    .winPicture = "live7",
                                    .losePicture = "dead16",
                                    .dead2Shows = "dead17",
                                    .gameover = "gameover7",
                                    .ownsLock = false,
                                    .t = kLateRounds};

const plat::ComponentType roundone::kType{"roundone", kOps1,          {},
                                          kLook1,     make<roundone>, checkRound};
const plat::ComponentType roundtwo::kType{"roundtwo", kOps2,          {},
                                          kLook2,     make<roundtwo>, checkRound};
const plat::ComponentType roundthree::kType{"roundthree",     kOps3,     {}, kLook3,
                                            make<roundthree>, checkRound};
const plat::ComponentType roundfour::kType{"roundfour", kOps4,           {},
                                           kLook4,      make<roundfour>, checkRound};
const plat::ComponentType roundfive::kType{"roundfive", kOps5,           {},
                                           kLook5,      make<roundfive>, checkRound};
const plat::ComponentType roundsix::kType{"roundsix", kOps6,          {},
                                          kLook6,     make<roundsix>, checkRound};
const plat::ComponentType roundseven::kType{"roundseven",     kOps7,     {}, kLook7,
                                            make<roundseven>, checkRound};

// The order is a rule: checkRound takes a round's position here as the index of its panel in
// kRoundPanels. The array is static, so the span stays valid after the return.
std::span<const RoundTable* const> all() {
  static const RoundTable* const tables[] = {
      &roundone::kTable,  &roundtwo::kTable, &roundthree::kTable, &roundfour::kTable,
      &roundfive::kTable, &roundsix::kTable, &roundseven::kTable};
  return tables;
}

}  // namespace rounds
