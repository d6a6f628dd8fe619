/*
 * Plays one scene as twelve numbered pages, 0 to 11. onStart either opens page 0 or, when the
 * stored saving flag is 1, rebuilds the saved page under a black cover. From then on Changing
 * decides by nowimage how a page ends: with a plain transition, a round's item buttons, the four
 * direction buttons, or the closing picture and the next scene. Delayed steps are scheduled by
 * operation name, and lineOnDisplay asks which of them are still pending before a tap may count.
 */
#include "scenes/marro/marro_controlers.hpp"

#include "platform/runtime.hpp"
#include "platform/store.hpp"

namespace marro {
namespace {

using M = MarroControler1;
// schedule takes an operation's name, so startimage, blackhide, ButtonShow and next need their
// entries here. rondshow has none because onStart calls it directly; ChangeText and textshow come
// from the shared tables joined in front.
constexpr std::array kOps =
    plat::join(dialogue::kPageOps, dialogue::kSaveOps,
               std::array{OM_OP(M, gun), OM_OP(M, musicstop), OM_OP(M, startimage),
                          OM_OP(M, blackhide), OM_OP(M, ButtonShow), OM_OP(M, next)});
constexpr std::array kFields = plat::join(std::array{OM_LIST(M, images)}, dialogue::kSaveFields,
                                          std::array{OM_FIELD(M, ads, Sound)});

// The choice of page 9, shown by ButtonShow and reported by choiceButtons.
constexpr std::string_view kDirections[] = {"qian", "hou", "left", "right"};

// Page 2 gives index 0, kRoundButtons1, and page 8 gives index 6, kRoundButtons7. Other pages get
// an empty span, so callers can loop over the result without testing the page first.
std::span<const ItemButton> roundButtons(int page) {
  static constexpr std::span<const ItemButton> kByPage[] = {
      kRoundButtons1, kRoundButtons2, kRoundButtons3, kRoundButtons4,
      kRoundButtons5, kRoundButtons6, kRoundButtons7};
  if (page < 2 || page > 8) return {};
  return kByPage[page - 2];
}

// Repeats the names in the round tables, kRoundPanels and kDirections, so a button renamed there
// has to be renamed here as well.
constexpr std::string_view kLookups[] = {
    "starttext", "alltext",  "alltextimage", "black",     "round",    "round2",   "round3",
    "round4",    "round5",   "round6",       "round7",    "umbrella", "shield",   "mirror",
    "mask",      "glasses",  "umbrella2",    "medicine",  "mirror2",  "mask2",    "glasses2",
    "mirror3",   "mask3",    "glasses3",     "medicine2", "nothing",  "mirror4",  "mask4",
    "glasses4",  "reason",   "nothing4",     "glasses5",  "mask5",    "dance",    "reason5",
    "nothing5",  "glasses6", "reason6",      "nothing6",  "glasses7", "nothing7", "qian",
    "hou",       "left",     "right"};

}  // namespace

// The captions of the seven item rounds live in this scene's script beside its pages.
const std::string_view MarroControler1::kTexts[] = {"roundone.livetext",
                                                    "roundone.umbrelladeadtext",
                                                    "roundone.mirrortext",
                                                    "roundone.masktext",
                                                    "roundone.glassestext",
                                                    "roundtwo.livetext",
                                                    "roundtwo.medicinetext",
                                                    "roundtwo.mirrortext",
                                                    "roundtwo.masktext",
                                                    "roundtwo.glassestext",
                                                    "roundthree.livetext",
                                                    "roundthree.mirrortext",
                                                    "roundfour.livetext",
                                                    "roundfour.mirrortext",
                                                    "roundfive.livetext",
                                                    "roundfive.mirrortext",
                                                    "roundsix.livetext",
                                                    "roundsix.mirrortext",
                                                    "roundseven.livetext",
                                                    "roundseven.mirrortext",
                                                    "deadtext",
                                                    "save.idle",
                                                    "save.saving",
                                                    "save.done",
                                                    "save.failed"};
// The header declares kTexts without a bound, so its length is known only after the definition
// above; kShape has to follow it.
const dialogue::ScriptShape MarroControler1::kShape{MarroControler1::kLines,
                                                    MarroControler1::kTexts};

const plat::ComponentType MarroControler1::kType =
    dialogue::controllerType<M>("MarroControler1", kOps, kFields, kLookups);

MarroControler1* MarroControler1::_instance = nullptr;

// The comparison matters when a newer controller has already registered itself in onCreate:
// clearing without it would wipe the newer one's pointer.
MarroControler1::~MarroControler1() {
  // The rounds never outlive their scene; this only keeps the pointer from dangling.
  if (_instance == this) _instance = nullptr;
}

void MarroControler1::onCreate() {
  SavingController::onCreate();
  _instance = this;
}

void MarroControler1::onStart() {
  store().setInt("Marro1", 1);
  // A resumed visit puts the cover up first. nowimage must be read back before the picture and the
  // round panel are looked up with it.
  if (store().getInt("saving") == 1) {
    show("black");
    if (!isPlaying(ads)) play(ads);
    nowimage = savedPage();
    show(plat::at(images, nowimage, "images"));
    if (nowimage >= 2 && nowimage <= 8) rondshow();
    text = labelNamed("alltext");
    restoreLine();
    textimage = &need("alltextimage");
    schedule("blackhide", 0.5);
    if (nowimage == static_cast<int>(images.size()) - 1) {
      // The closing picture, saved in the moment before the scene is left: no text to bring
      // back, and its dispatch has already run, so go on to the next scene as it would have.
      schedule("next", 2.0);
      return;
    }
    // Later than blackhide at 0.5, so the text comes up on an uncovered page.
    schedule("textshow", 1.5);
    return;
  }
  nowimage = 0;
  nowtext = 0;
  show("starttext");
  text = labelNamed("alltext");
  // Written while starttext is still up, so the label already holds the first line of page 0 when
  // textshow runs at 2.5.
  setText(text, line(GetList(0), 0));
  textimage = &need("alltextimage");
  schedule("startimage", 1.0);
  schedule("textshow", 2.5);
}

void MarroControler1::startimage() {
  show(plat::at(images, nowimage, "images"));
  hide("starttext");
  show(savebutton);
  if (!isPlaying(ads)) play(ads);
}

void MarroControler1::blackhide() {
  hide("black");
  show(savebutton);
  // Stays 1 until the cover is lifted; with it cleared, a later visit takes the fresh start in
  // onStart.
  store().setInt("saving", 0);
}

void MarroControler1::rondshow() {
  // kRoundPanels has seven entries, and this guard keeps the index within 0 to 6: page 5, for
  // instance, gives index 3, "round4".
  if (nowimage < 2 || nowimage > 8) return;
  nowround = &need(kRoundPanels[nowimage - 2]);
  show(nowround);
}

void MarroControler1::Changing() {
  // Pages 2 to 9 leave nowimage alone and wait for a choice. Page 11 matches no branch, so a call
  // there does nothing.
  if (nowimage == 0 || nowimage == 1) {
    transition(1.5, 2.0);
  } else if (nowimage >= 2 && nowimage <= 8) {
    texthide();
    show(kRoundPanels[nowimage - 2]);
    schedule("ButtonShow", 1.5);
  } else if (nowimage == 9) {
    texthide();
    schedule("ButtonShow", 1.5);
  } else if (nowimage == 10) {
    texthide();
    ++nowimage;  // page 10 stays under the closing picture
    show(plat::at(images, nowimage, "images"));
    nowtext = 0;
    schedule("next", 2.0);
  }
}

// While a choice is still to be offered, a tap would run the page's dispatch again and offer the
// buttons a second time, after the first choice was already made; and once the scene is being
// left no line is on display.
bool MarroControler1::lineOnDisplay() const {
  return PageController::lineOnDisplay() && pending("ButtonShow") == 0 && pending("next") == 0;
}

std::vector<std::string_view> MarroControler1::choiceButtons() const {
  std::vector<std::string_view> out;
  for (const ItemButton& b : roundButtons(nowimage))
    out.push_back(b.name);
  if (nowimage == 9) out.assign(std::begin(kDirections), std::end(kDirections));
  return out;
}

void MarroControler1::ButtonShow() {
  for (const ItemButton& b : roundButtons(nowimage)) {
    show(b.name);
    // Taken inside the loop, so a page without buttons never gets a lock that no choice would
    // release.
    lock(1);
  }
  if (nowimage == 9)
    for (std::string_view b : kDirections) {
      show(b);
      lock(1);
    }
}

void MarroControler1::gun() {
  // Moves on after a choice and releases the lock ButtonShow took. nowtext has to be 0 before
  // ChangeText runs at 0.5, because this scene's variant writes the current line without resetting
  // it.
  ChangeImage();
  nowtext = 0;
  schedule("ChangeText", 0.5);
  schedule("textshow", 2.0);
  lock(0);
}

void MarroControler1::next() {
  load("Marro2");
}
void MarroControler1::musicstop() {
  stop(ads);
}

}  // namespace marro
