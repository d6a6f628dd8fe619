/*
 * Plays one item round from the press on an item to its outcome. A press lands in choose, which
 * branches to win or lose; each shows a picture at once and schedules the remaining steps by
 * operation name, so a step runs only if its name is in the round's operation list built near the
 * end. The rounds share this code and differ in their tables of pictures, items and delays. The
 * store's "donttouch" value is the lock shared across steps, and both outcomes end by setting it
 * to 0. A winning round hands over to the scene's MarroControler1, a losing one loads "Start".
 * checkRound compares each table with the scene's buttons at load time.
 */
#include "rounds/rounds.hpp"

#include <functional>

#include "platform/runtime.hpp"
#include "platform/store.hpp"
#include "scenes/marro/marro_controlers.hpp"

namespace rounds {
namespace {

// Looked up afresh on each use, so a step that needs the controller throws when it runs, not when
// the round is created.
marro::MarroControler1& controller() {
  if (!marro::MarroControler1::_instance)
    throw plat::Fault("no MarroControler1 has registered itself in this scene");
  return *marro::MarroControler1::_instance;
}

}  // namespace

// Each round object loads and owns its own script. A null result is turned into a Fault carrying
// the loader's message, so later steps can use script_ without testing it.
void Round::onCreate() {
  std::string error;
  script_ = dialogue::loadScript(rt().assets(), "Marro1", error);
  if (!script_) throw plat::Fault(error);
}

void Round::onStart() {
  if (table().ownsLock) store().setInt("donttouch", 0);
  textimage = &need("alltextimage");
  text = &need("alltext");
  if (!text->label) throw plat::Fault("\"alltext\" has no text label");
}

// The reference points into script_'s own map, so it holds while the round keeps its script. A
// missing key throws at the moment the caption is due, which may be seconds after the press.
const std::string& Round::caption(std::string_view key) const {
  auto it = script_->texts.find(key);
  if (it == script_->texts.end())
    throw plat::Fault("the script has no text \"" + std::string(key) + "\"");
  return it->second;
}

// The index is fixed at compile time by itemOps, one instantiation per entry of the round's items,
// so it stays in range as long as the operations and the table are built from the same array.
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

// The hide is a separate scheduled step, not tied to this caption: texthide hides whatever text is
// up when it fires. Captions must therefore be spaced wider than their hide time.
void Round::showText(const std::string& s, double hideAfter) {
  setText(text, s);
  show(text);
  show(textimage);
  schedule("texthide", hideAfter);
}

// Delays count from the press. In round one live1 comes at 1, dead3 at 2, the caption from 3 to
// 3.85, the controller's change at 5 and its text at 6.5.
void Round::win() {
  const Timings& t = table().t;
  ButtonHide();
  if (table().ownsLock) store().setInt("donttouch", 1);
  show(table().winPicture);
  // Only live1 and the two dead3 times are tested for a negative value; the other steps are
  // scheduled unconditionally and need real times.
  if (t.live1 >= 0) schedule("live1", t.live1);
  if (t.dead3Win >= 0) schedule("dead3", t.dead3Win);
  schedule("livetext", t.livetext);
  schedule("livechange", t.livechange);
  schedule("livetextshow", t.livetextshow);
}

// In round one dead2 comes at 1, dead3 at 2, the item's death text from 3 to 4.5, the shared
// caption from 5.5 to 7 and the return to "Start" at 8.5.
void Round::lose(const Item& item) {
  const Timings& t = table().t;
  if (table().ownsLock) store().setInt("donttouch", 1);
  ButtonHide();
  show(table().losePicture);
  schedule("dead2", t.dead2);
  if (t.dead3Loss >= 0) schedule("dead3", t.dead3Loss);
  // The table's string doubles as an operation name, which itemOps has bound to deathText with
  // this item's index.
  schedule(item.deathText, t.deathText);
  schedule("deadtext", t.deadtext);
  schedule("backstart", t.backstart);
}

// The round's name prefixes the key, so the "mirrortext" of round four reads
// "roundfour.mirrortext" and that of round five "roundfive.mirrortext".
void Round::deathText(std::size_t item) {
  const RoundTable& r = table();
  showText(caption(std::string(r.name) + "." + std::string(r.items[item].deathText)),
           r.t.deathHide);
}

void Round::live1() {
  show(table().live1Shows);
}

void Round::dead2() {
  stop(controller().ads);
  show(table().dead2Shows);
}

void Round::dead3() {
  show(table().dead3Shows);
}

// nowtext is reset before livechange and livetextshow call the controller. Every timing set keeps
// that order, for example 2, 4 and 5.5 in the middle rounds.
void Round::livetext() {
  showText(caption(std::string(table().name) + ".livetext"), table().t.captionHide);
  controller().nowtext = 0;
}

void Round::livechange() {
  controller().ChangeImage();
  controller().ChangeText();
}

// Last step of a win. The lock is cleared in every round, not just in the one that sets it.
void Round::livetextshow() {
  controller().textshow();
  store().setInt("donttouch", 0);
}

// This key has no round prefix, so all rounds share the caption. Its 1.5 seconds run out before
// backstart in every timing set, the closest being 5 + 1.5 = 6.5 against 7.5.
void Round::deadtext() {
  showText(caption("deadtext"), 1.5);
  show(table().gameover);
}

void Round::backstart() {
  store().setInt("donttouch", 0);
  load("Start");
}

// The load-time check --------------------------------------------------------------------------

void checkRound(const plat::Component& c, const plat::CheckContext& ctx) {
  // The cast relies on this check being registered only with the round types below.
  const RoundTable& r = static_cast<const Round&>(c).table();
  const auto& panels = marro::kRoundPanels;
  // Tables are matched by address, and the position in all() picks the expected panel name, so the
  // two lists must keep the same order.
  std::size_t index = 0;
  while (index < all().size() && all()[index] != &r)
    ++index;
  if (index < std::size(panels) && c.object().name != panels[index])
    ctx.error(ctx.where + ": " + std::string(r.name) + " belongs on the panel \"" +
              std::string(panels[index]) + "\"");
  // Buttons may sit anywhere in the hierarchy, so the search starts from its topmost object.
  const plat::Object* root = &c.object();
  while (root->parent)
    root = root->parent;
  // First direction, scene to table: a button that targets this round must be listed under its
  // object name and run the listed operation.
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
  // Second direction, table to scene: each listed button must name an existing operation and be
  // present in the hierarchy.
  int winners = 0;
  for (const marro::ItemButton& b : r.buttons) {
    if (c.type().findOp(b.op) < 0)
      ctx.error(ctx.where + ": the table of " + std::string(r.name) + " binds \"" +
                std::string(b.name) + "\" to " + std::string(b.op) + ", which it does not have");
    // Counts buttons, not items: two buttons bound to the saving operation give 2 and fail, as
    // does a table that binds none.
    if (b.op == r.winner()) ++winners;
    bool found = false;
    std::function<void(const plat::Object&)> find = [&](const plat::Object& o) {
      // The operation is not compared here, since a button with the wrong one has already been
      // reported by the first pass.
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

constexpr Timings kEarlyRounds{1, 2, 3, 0.85, 5, 6.5, 1, 2, 3, 1.5, 5.5, 8.5};
// Unlike the early rounds, dead3 is left out of a win, and the death text stays for 2 seconds,
// from 3 to 5, with the shared caption moved to 6.
constexpr Timings kRoundThree{1, -1, 3, 0.85, 5, 6.5, 1, 2, 3, 2, 6, 8.5};
// Without live1 and dead3, rounds using this set or the next can leave kPictureSteps out of their
// operations.
constexpr Timings kMiddleRounds{-1, -1, 2, 0.85, 4, 5.5, 1, -1, 2, 2, 5, 7.5};
constexpr Timings kLateRounds{-1, -1, 2, 1.5, 4.85, 6, 1, -1, 2, 2, 5, 7.5};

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
// A death text need not be named after its item: here "mask" leads to "mirrortext". Within a round
// it must differ from the other operation names, because steps are scheduled by name.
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
// Round one gets 5 item operations, 4 death texts, 7 common steps and 2 picture steps, 18 in all;
// round four gets 2 + 1 + 7 = 10.
constexpr std::array kOps1 = join(itemOps<kItems1>(), kRoundSteps, kPictureSteps);
constexpr std::array kOps2 = join(itemOps<kItems2>(), kRoundSteps, kPictureSteps);
constexpr std::array kOps3 = join(itemOps<kItems3>(), kRoundSteps, kPictureSteps);
constexpr std::array kOps4 = join(itemOps<kItems4>(), kRoundSteps);
constexpr std::array kOps5 = join(itemOps<kItems5>(), kRoundSteps);
constexpr std::array kOps6 = join(itemOps<kItems6>(), kRoundSteps);
constexpr std::array kOps7 = join(itemOps<kItems7>(), kRoundSteps);

// One plain function per class, so each type entry below can hold its own factory.
template <class T>
plat::Component* make() {
  return new T;
}

}  // namespace

// The win and lose pictures are the same in the first three rounds, so the outcome first shows a
// second later, through live1 or dead2.
const RoundTable roundone::kTable{
    "roundone", marro::kRoundButtons1, kItems1, "dead1",     "dead1", "live1", "dead2",
    "dead3",    "gameover1",           true,    kEarlyRounds};
const RoundTable roundtwo::kTable{
    "roundtwo", marro::kRoundButtons2, kItems2, "dead4",     "dead4", "live2", "dead5",
    "dead6",    "gameover2",           false,   kEarlyRounds};
const RoundTable roundthree::kTable{
    "roundthree", marro::kRoundButtons3, kItems3, "dead7",    "dead7", "live3", "dead8",
    "dead9",      "gameover3",           false,   kRoundThree};
// From here on the pictures at the press already differ. The empty names are never shown, because
// the matching times are negative.
const RoundTable roundfour::kTable{
    "roundfour", marro::kRoundButtons4, kItems4, "live4",      "dead10", "", "dead11",
    "",          "gameover4",           false,   kMiddleRounds};
const RoundTable roundfive::kTable{
    "roundfive", marro::kRoundButtons5, kItems5, "live5",      "dead12", "", "dead13",
    "",          "gameover5",           false,   kMiddleRounds};
const RoundTable roundsix::kTable{
    "roundsix", marro::kRoundButtons6, kItems6, "live6",    "dead14", "", "dead15",
    "",         "gameover6",           false,   kLateRounds};
const RoundTable roundseven::kTable{
    "roundseven", marro::kRoundButtons7, kItems7, "live7",    "dead16", "", "dead17",
    "",           "gameover7",           false,   kLateRounds};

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

// The static array outlives the call, so the returned span stays valid.
std::span<const RoundTable* const> all() {
  static const RoundTable* const tables[] = {
      &roundone::kTable,  &roundtwo::kTable, &roundthree::kTable, &roundfour::kTable,
      &roundfive::kTable, &roundsix::kTable, &roundseven::kTable};
  return tables;
}

}  // namespace rounds
