/*
 * Runs the scenes of one story route page by page. An onStart begins its chapter and sets up the
 * text; after that Changing looks at nowimage and decides how the current page is left: by an
 * ordinary NormalChaning, a timed sequence, a choice or the load of another scene. Timed steps are
 * strings that name entries of the operation lists, and they run after Changing has returned,
 * working on the same inherited page index, label and box.
 */
#include "scenes/vesk/vesk_controlers.hpp"

#include "platform/runtime.hpp"
#include "platform/store.hpp"

namespace vesk {

using dialogue::controllerType;
using dialogue::kPageOps;
using plat::join;

// The crash of the first two chapters --------------------------------------------------------

namespace {
constexpr dialogue::Step kCrash[] = {{"boomshow", 1.0},
                                     {"die1show", 1.6},
                                     {"ChangeImage", 2.6},
                                     {"ChangeText", 4.0},
                                     {"textshow", 4.1}};
}  // namespace

// Takes the place of NormalChaning on the crash page. The sequence has its own ChangeImage step,
// so an ordinary change beside it would move the page index twice.
void CrashChapter::crash() {
  lockedSequence(kCrash);
}
void CrashChapter::boomshow() {
  show("die1");
}
// The operation names lag one behind the pictures: boomshow puts up die1, and this one die2.
void CrashChapter::die1show() {
  show("die2");
  stop(ads);
}

// Vesk ------------------------------------------------------------------------------------------

namespace {
using V0 = VeskControler;
// The first two chapters have the same fields.
constexpr std::array kCrashOps01 = join(kPageOps, kCrashOps);
// Uses only members that CrashChapter has, so one table serves both controllers; a field that only
// one of them has would need a separate table.
const plat::Field kFields01[] = {OM_LIST(CrashChapter, images), OM_FIELD(CrashChapter, ads, Sound)};
constexpr std::string_view kLookups0[] = {"starttext", "alltext", "alltextimage", "die1", "die2"};
}  // namespace
const plat::ComponentType VeskControler::kType =
    controllerType<V0>("VeskControler", kCrashOps01, kFields01, kLookups0);

void VeskControler::onStart() {
  // The chapter name differs from scene(), which answers "Vesk"; the later chapters use one name
  // for both.
  beginChapter("Vesk0");
  // On the title page the tap prompt is label and box at once.
  text = labelNamed("starttext");
  show(text);
  textimage = &need("starttext");
}

void VeskControler::Changing() {
  switch (nowimage) {
    case 0:  // from the title page to the shared text box
      // Must come before text is pointed at the new label, or the title prompt would stay up and
      // "alltext" be hidden instead.
      hide(text);
      text = labelNamed("alltext");
      textimage = &need("alltextimage");
      ChangeImage();
      nowtext = 0;
      // The picture has already changed by now; the line is written 0.1 s before it is shown, so
      // the box comes up with the new text in it.
      schedule("ChangeText", 1.9);
      schedule("textshow", 2.0);
      break;
    case 1:
      // The sound starts as page 1 is left and is stopped by die1show, 1.6 s into the crash on
      // page 2.
      play(ads);
      NormalChaning();
      break;
    case 2:
      crash();
      break;
    case 3:
      NormalChaning();
      break;
    case 4:
      nextChapter("Vesk1");
      break;
    default:
      break;
  }
}

// Vesk1 -----------------------------------------------------------------------------------------

namespace {
constexpr std::string_view kLookups1[] = {"alltext", "alltextimage", "die1", "die2"};
}  // namespace
const plat::ComponentType VeskControler1::kType =
    controllerType<VeskControler1>("VeskControler1", kCrashOps01, kFields01, kLookups1);

void VeskControler1::onStart() {
  beginChapter("Vesk1");
  sharedText(false);  // the box first appears with page 1's text
}

void VeskControler1::Changing() {
  switch (nowimage) {
    case 0:
      NormalChaning();
      // One page earlier than in the first chapter; the crash on page 2 stops this sound too.
      play(ads);
      break;
    case 1:
    case 3:
      NormalChaning();
      break;
    case 2:  // the crash, as in the first chapter
      crash();
      break;
    case 4:
      nextChapter("Vesk2");
      break;
    default:
      break;
  }
}

// Vesk2 -----------------------------------------------------------------------------------------

namespace {
using V2 = VeskControler2;
// This class is no CrashChapter and has its own boomshow and die1show. Its die1show leaves the
// sound playing, so kCrashOps cannot be used here.
constexpr std::array kOps2 =
    join(kPageOps, std::array{OM_OP(V2, boomshow), OM_OP(V2, die1show), OM_OP(V2, die2show)});
const plat::Field kFields2[] = {OM_LIST(V2, images), OM_FIELD(V2, ads, Sound)};
constexpr std::string_view kLookups2[] = {"alltext", "alltextimage", "die1", "die2", "die3"};
}  // namespace
const plat::ComponentType VeskControler2::kType =
    controllerType<V2>("VeskControler2", kOps2, kFields2, kLookups2);

void VeskControler2::onStart() {
  beginChapter("Vesk2");
  // As in Vesk1, the box stays away until page 1's text.
  sharedText(false);
}

void VeskControler2::Changing() {
  switch (nowimage) {
    case 0:
      NormalChaning();
      play(ads);
      break;
    case 1:
    case 4:
    case 5:
      NormalChaning();
      break;
    case 2:  // the near miss
      // With a third picture the page change waits until 4.0, 1.4 s after die3. No step stops ads,
      // which is stopped only when page 3 is left.
      lockedSequence({{"boomshow", 1.0},
                      {"die1show", 1.6},
                      {"die2show", 2.6},
                      {"ChangeImage", 4.0},
                      {"ChangeText", 5.6},
                      {"textshow", 5.6}});
      break;
    case 3:
      NormalChaning();
      stop(ads);
      break;
    case 6:
      nextChapter("Vesk3");
      break;
    default:
      break;
  }
}

void VeskControler2::boomshow() {
  show("die1");
}
void VeskControler2::die1show() {
  show("die2");
}
void VeskControler2::die2show() {
  show("die3");
}

// Vesk3 -----------------------------------------------------------------------------------------

namespace {
using V3 = VeskControler3;
constexpr std::array kOps3 = join(kPageOps, std::array{OM_OP(V3, boomshow)});
const plat::Field kFields3[] = {OM_LIST(V3, images), OM_FIELD(V3, ads, Sound),
                                OM_FIELD(V3, ads2, Sound)};
constexpr std::string_view kLookups3[] = {"alltext", "alltextimage", "die1"};
}  // namespace
const plat::ComponentType VeskControler3::kType =
    controllerType<V3>("VeskControler3", kOps3, kFields3, kLookups3);

void VeskControler3::onStart() {
  beginChapter("Vesk3");
  sharedText(true);
}

// The sounds are tied to leaving a page: ads starts on leaving page 0 and stops on leaving page 2;
// ads2 starts on leaving page 4 and stops in boomshow, during the death on page 10.
void VeskControler3::Changing() {
  switch (nowimage) {
    case 0:
      play(ads);
      NormalChaning();
      break;
    case 2:
      NormalChaning();
      stop(ads);
      break;
    case 4:
      play(ads2);
      NormalChaning();
      break;
    case 10:  // the death in the maze
      // Locked before the delays start, so that a tap during the 2.2 s does not run this case
      // again. The picture comes at 1.0 and stands for 1.2 s before the page changes.
      lock(1);
      texthide();
      schedule("boomshow", 1.0);
      schedule("NormalChaning", 2.2);
      break;
    case 11:
      nextChapter("Vesk4");
      break;
    default:
      // Takes the pages without a case of their own, 1, 3 and 5 to 9. An index outside the
      // chapter, such as 12, changes nothing.
      if (nowimage >= 1 && nowimage <= 9) NormalChaning();
      break;
  }
}

void VeskControler3::boomshow() {
  show("die1");
  stop(ads2);
}

// Vesk4 -----------------------------------------------------------------------------------------

namespace {
using V4 = VeskControler4;

const plat::Field kFields4[] = {OM_LIST(V4, images)};
constexpr std::string_view kLookups4[] = {"alltext", "alltextimage"};
}  // namespace
const plat::ComponentType VeskControler4::kType =
    controllerType<V4>("VeskControler4", kPageOps, kFields4, kLookups4);

void VeskControler4::onStart() {
  beginChapter("Vesk4");
  sharedText(true);
}

// Pages 0 to 9 change in the ordinary way and page 10 is the last; any other index is ignored.
void VeskControler4::Changing() {
  if (nowimage >= 0 && nowimage <= 9) {
    NormalChaning();
  } else if (nowimage == 10) {
    nextChapter("Vesk5");
  }
}

// Vesk5 -----------------------------------------------------------------------------------------

namespace {
using V5 = VeskControler5;
// end6show is not listed because Changing calls it directly instead of scheduling it by name.
constexpr std::array kOps5 = join(
    kPageOps, std::array{OM_OP(V5, run), OM_OP(V5, wait), OM_OP(V5, tovesk6), OM_OP(V5, end1show),
                         OM_OP(V5, end2show), OM_OP(V5, end3show), OM_OP(V5, end4show)});
const plat::Field kFields5[] = {OM_LIST(V5, images), OM_FIELD(V5, ads, Sound),
                                OM_FIELD(V5, ads2, Sound), OM_FIELD(V5, ads3, Sound),
                                OM_FIELD(V5, cars, Sound)};
constexpr std::string_view kLookups5[] = {"alltext", "alltextimage", "die1", "black2",
                                          "loading", "end1",         "end2", "end3",
                                          "end4",    "end6",         "run",  "wait"};
}  // namespace
const plat::ComponentType VeskControler5::kType =
    controllerType<V5>("VeskControler5", kOps5, kFields5, kLookups5);

void VeskControler5::onStart() {
  beginChapter("Vesk5");
  sharedText(true);
}

// ads plays from leaving page 0 to leaving page 11, ads2 from leaving 18 to leaving 21, and ads3
// starts on leaving 26. Pages 23 to 28 each leave in their own way.
void VeskControler5::Changing() {
  switch (nowimage) {
    case 0:
      play(ads);
      NormalChaning();
      break;
    case 11:
      stop(ads);
      NormalChaning();
      break;
    case 18:
      play(ads2);
      NormalChaning();
      break;
    case 21:
      stop(ads2);
      NormalChaning();
      break;
    case 23:  // the choice: wait for "run" or "wait"
      texthide();
      // Nothing is scheduled here, so the scene rests on page 23 until run or wait is called.
      lock(1);
      show("run");
      show("wait");
      break;
    case 24:  // the jump
      // In this variant texthide takes the lock itself, which covers the 3 s of loading.
      texthide();
      show("loading");
      schedule("NormalChaning", 3.0);
      break;
    case 25:  // the pictures of the new world
      // The page change is the last step, 1.2 s after end4, so the index stays at 25 while the
      // pictures come up.
      lockedSequence({{"end1show", 0.5},
                      {"end2show", 2.0},
                      {"end3show", 3.5},
                      {"end4show", 4.3},
                      {"NormalChaning", 5.5}});
      break;
    case 26:
      play(ads3);
      NormalChaning();
      break;
    case 27:  // the last picture
      texthide();
      lock(1);
      end6show();
      schedule("NormalChaning", 2.0);
      break;
    case 28:
      // Both values are written before the load, so they are in the store when "Start" begins. The
      // ending through wait makes no such writes in tovesk6 or in VeskControler6::Changing.
      store().setString("VeskScenes", "Vesk");
      store().setInt("nomore", 1);
      load("Start");
      break;
    default:
      if ((nowimage >= 1 && nowimage <= 22)) NormalChaning();
      break;
  }
}

// The choice of page 23, until a button's sequence begins.
std::vector<std::string_view> VeskControler5::choiceButtons() const {
  // After run, ChangeImage is pending for 2.0 s and then the index is 24; after wait, tovesk6 is
  // pending until the scene is left. Either way the list is empty from the press on.
  if (nowimage != 23 || pending("ChangeImage") > 0 || pending("tovesk6") > 0) return {};
  return {"run", "wait"};
}

// Goes on to page 24. The lock taken by the choice is released by ChangeText at 3.0, as this
// scene's variant sets.
void VeskControler5::run() {
  show("die1");
  schedule("ChangeImage", 2.0);
  schedule("ChangeText", 3.0);
  schedule("textshow", 3.0);
}

// Leaves the route's main line: the index stays at 23 and the scene is replaced after 1.5 s.
void VeskControler5::wait() {
  show("black2");
  schedule("tovesk6", 1.5);
}

void VeskControler5::tovesk6() {
  load("Vesk6");
}
void VeskControler5::end1show() {
  show("end1");
}
void VeskControler5::end2show() {
  play(cars);
  show("end2");
}
void VeskControler5::end3show() {
  show("end3");
}
void VeskControler5::end4show() {
  show("end4");
}
void VeskControler5::end6show() {
  show("end6");
}

// Vesk6 -----------------------------------------------------------------------------------------

namespace {
using V6 = VeskControler6;

const plat::Field kFields6[] = {OM_LIST(V6, images)};
constexpr std::string_view kLookups6[] = {"alltext", "alltextimage"};
}  // namespace
const plat::ComponentType VeskControler6::kType =
    controllerType<V6>("VeskControler6", kPageOps, kFields6, kLookups6);

void VeskControler6::onStart() {
  beginChapter("Vesk6");
  sharedText(true);
}

// The chapter has a single page, so its end leads straight back to "Start".
void VeskControler6::Changing() {
  if (nowimage == 0) load("Start");
}

}  // namespace vesk
