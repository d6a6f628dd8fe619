#include "rounds/rounds.hpp"

#include "platform/runtime.hpp"
#include "scenes/marro/marro_controlers.hpp"

namespace rounds {
namespace {

marro::MarroControler1& controller() {
  if (!marro::MarroControler1::_instance)
    throw plat::Fault("no MarroControler1 has registered itself in this scene");
  return *marro::MarroControler1::_instance;
}

}  // namespace

template <class Self>
void Round<Self>::onCreate() {
  std::string error;
  script_ = dialogue::loadScript(rt().assets(), "Marro1", error);
  if (!script_) throw plat::Fault(error);
}

template <class Self>
void Round<Self>::onStart() {
  if (table().ownsLock) store().setInt("donttouch", 0);
  textimage = &need("alltextimage");
  text = &need("alltext");
  if (!text->label) throw plat::Fault("\"alltext\" has no text label");
}

template <class Self>
const std::string& Round<Self>::caption(std::string_view key) const {
  auto it = script_->texts.find(key);
  if (it == script_->texts.end())
    throw plat::Fault("the script has no text \"" + std::string(key) + "\"");
  return it->second;
}

template <class Self>
void Round<Self>::ButtonHide() {
  for (std::string_view b : table().buttons)
    hide(b);
}

template <class Self>
void Round<Self>::texthide() {
  hide(text);
  hide(textimage);
}

template <class Self>
void Round<Self>::showText(const std::string& s, double hideAfter) {
  setText(text, s);
  show(text);
  show(textimage);
  schedule("texthide", hideAfter);
}

template <class Self>
void Round<Self>::win() {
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

template <class Self>
void Round<Self>::lose(std::string_view textOp) {
  const Timings& t = table().t;
  if (table().ownsLock) store().setInt("donttouch", 1);
  ButtonHide();
  show(table().losePicture);
  schedule("dead2", t.dead2);
  if (t.dead3Loss >= 0) schedule("dead3", t.dead3Loss);
  schedule(textOp, t.deathText);
  schedule("deadtext", t.deadtext);
  schedule("backstart", t.backstart);
}

template <class Self>
void Round<Self>::deathText(std::string_view textOp) {
  showText(caption(std::string(table().name) + "." + std::string(textOp)), table().t.deathHide);
}

template <class Self>
void Round<Self>::live1() {
  show(table().live1Shows);
}

template <class Self>
void Round<Self>::dead2() {
  stop(controller().ads);
  show(table().dead2Shows);
}

template <class Self>
void Round<Self>::dead3() {
  show(table().dead3Shows);
}

template <class Self>
void Round<Self>::livetext() {
  showText(caption(std::string(table().name) + ".livetext"), table().t.captionHide);
  controller().nowtext = 0;
}

template <class Self>
void Round<Self>::livechange() {
  controller().ChangeImage();
  controller().ChangeText();
}

template <class Self>
void Round<Self>::livetextshow() {
  controller().textshow();
  store().setInt("donttouch", 0);
}

template <class Self>
void Round<Self>::deadtext() {
  showText(caption("deadtext"), 1.5);
}

template <class Self>
void Round<Self>::backstart() {
  store().setInt("donttouch", 0);
  load("Start");
}

// The tables ------------------------------------------------------------------------------------

namespace {

constexpr Timings kEarlyRounds{1, 2, 3, 0.85, 5, 6.5, 1, 2, 3, 1.5, 5.5, 8.5};
constexpr Timings kRoundThree{1, -1, 3, 0.85, 5, 6.5, 1, 2, 3, 2, 6, 8.5};
constexpr Timings kMiddleRounds{-1, -1, 2, 0.85, 4, 5.5, 1, -1, 2, 2, 5, 7.5};
constexpr Timings kLateRounds{-1, -1, 2, 1.5, 4.85, 6, 1, -1, 2, 2, 5, 7.5};

using namespace marro;  // the item buttons of each round

// What each round finds by name while it plays.
constexpr std::string_view kLook1[] = {"alltext", "alltextimage", "dead1",
                                       "live1",   "dead2",        "dead3"};
constexpr std::string_view kLook2[] = {"alltext", "alltextimage", "dead4",
                                       "live2",   "dead5",        "dead6"};
constexpr std::string_view kLook3[] = {"alltext", "alltextimage", "dead7",
                                       "live3",   "dead8",        "dead9"};
constexpr std::string_view kLook4[] = {"alltext", "alltextimage", "live4", "dead10", "dead11"};
constexpr std::string_view kLook5[] = {"alltext", "alltextimage", "live5", "dead12", "dead13"};
constexpr std::string_view kLook6[] = {"alltext", "alltextimage", "live6", "dead14", "dead15"};
constexpr std::string_view kLook7[] = {"alltext", "alltextimage", "live7", "dead16", "dead17"};

template <class T>
plat::Component* make() {
  return new T;
}

// The delayed steps every round has, and the two only the first three rounds have.
#define ROUND_STEPS(C)                                                                  \
  OM_OP(C, texthide), OM_OP(C, livetext), OM_OP(C, livechange), OM_OP(C, livetextshow), \
      OM_OP(C, dead2), OM_OP(C, deadtext), OM_OP(C, backstart)
#define ROUND_PICTURES(C) OM_OP(C, live1), OM_OP(C, dead3)

const plat::Operation kOps1[] = {
    OM_OP(roundone, shield),     OM_OP(roundone, umbrella), OM_OP(roundone, mirror),
    OM_OP(roundone, mask),       OM_OP(roundone, glasses),  OM_OP(roundone, umbrelladeadtext),
    OM_OP(roundone, mirrortext), OM_OP(roundone, masktext), OM_OP(roundone, glassestext),
    ROUND_STEPS(roundone),       ROUND_PICTURES(roundone)};
const plat::Operation kOps2[] = {
    OM_OP(roundtwo, umbrella),   OM_OP(roundtwo, medicine), OM_OP(roundtwo, mirror),
    OM_OP(roundtwo, mask),       OM_OP(roundtwo, glasses),  OM_OP(roundtwo, medicinetext),
    OM_OP(roundtwo, mirrortext), OM_OP(roundtwo, masktext), OM_OP(roundtwo, glassestext),
    ROUND_STEPS(roundtwo),       ROUND_PICTURES(roundtwo)};
const plat::Operation kOps3[] = {OM_OP(roundthree, medicine), OM_OP(roundthree, mirror),
                                 OM_OP(roundthree, mirrortext), ROUND_STEPS(roundthree),
                                 ROUND_PICTURES(roundthree)};
const plat::Operation kOps4[] = {OM_OP(roundfour, mirror), OM_OP(roundfour, mask),
                                 OM_OP(roundfour, mirrortext), ROUND_STEPS(roundfour)};
const plat::Operation kOps5[] = {OM_OP(roundfive, mask), OM_OP(roundfive, glasses),
                                 OM_OP(roundfive, mirrortext), ROUND_STEPS(roundfive)};
const plat::Operation kOps6[] = {OM_OP(roundsix, reason), OM_OP(roundsix, glasses),
                                 OM_OP(roundsix, mirrortext), ROUND_STEPS(roundsix)};
const plat::Operation kOps7[] = {OM_OP(roundseven, glasses), OM_OP(roundseven, nothing),
                                 OM_OP(roundseven, mirrortext), ROUND_STEPS(roundseven)};

}  // namespace

const RoundTable roundone::kTable{"roundone", kRoundButtons1, "dead1", "dead1",     "live1",
                                  "dead2",    "dead3",        true,    kEarlyRounds};
const RoundTable roundtwo::kTable{"roundtwo", kRoundButtons2, "dead4", "dead4",     "live2",
                                  "dead5",    "dead6",        false,   kEarlyRounds};
const RoundTable roundthree::kTable{"roundthree", kRoundButtons3, "dead7", "dead7",    "live3",
                                    "dead8",      "dead9",        false,   kRoundThree};
const RoundTable roundfour::kTable{"roundfour", kRoundButtons4, "live4", "dead10", "", "dead11", "",
                                   false,       kMiddleRounds};
const RoundTable roundfive::kTable{"roundfive", kRoundButtons5, "live5", "dead12", "", "dead13", "",
                                   false,       kMiddleRounds};
const RoundTable roundsix::kTable{"roundsix", kRoundButtons6, "live6",    "dead14", "", "dead15",
                                  "",         false,          kLateRounds};
const RoundTable roundseven::kTable{
    "roundseven", kRoundButtons7, "live7", "dead16", "", "dead17", "", false, kLateRounds};

const plat::ComponentType roundone::kType{"roundone", kOps1, {}, kLook1, make<roundone>};
const plat::ComponentType roundtwo::kType{"roundtwo", kOps2, {}, kLook2, make<roundtwo>};
const plat::ComponentType roundthree::kType{"roundthree", kOps3, {}, kLook3, make<roundthree>};
const plat::ComponentType roundfour::kType{"roundfour", kOps4, {}, kLook4, make<roundfour>};
const plat::ComponentType roundfive::kType{"roundfive", kOps5, {}, kLook5, make<roundfive>};
const plat::ComponentType roundsix::kType{"roundsix", kOps6, {}, kLook6, make<roundsix>};
const plat::ComponentType roundseven::kType{"roundseven", kOps7, {}, kLook7, make<roundseven>};

template class Round<roundone>;
template class Round<roundtwo>;
template class Round<roundthree>;
template class Round<roundfour>;
template class Round<roundfive>;
template class Round<roundsix>;
template class Round<roundseven>;

}  // namespace rounds
