#include "scenes/vesk/vesk_controlers.hpp"

namespace vesk {
namespace {

template <class T>
plat::Component* make() {
  return new T;
}

}  // namespace

// Vesk ------------------------------------------------------------------------------------------

namespace {
using V0 = VeskControler;
const plat::Operation kOps0[] = {OM_OP(V0, ChangeText), OM_OP(V0, ChangeImage),
                                 OM_OP(V0, textshow),   OM_OP(V0, NormalChaning),
                                 OM_OP(V0, boomshow),   OM_OP(V0, die1show)};
const plat::Field kFields0[] = {OM_LIST(V0, images), OM_FIELD(V0, ads, Sound)};
constexpr std::string_view kLookups0[] = {"starttext", "alltext", "alltextimage", "die1", "die2"};
}  // namespace
const plat::ComponentType VeskControler::kType{"VeskControler", kOps0,    kFields0,
                                               kLookups0,       make<V0>, &V0::checkScene};

void VeskControler::onStart() {
  beginChapter("Vesk0");
  // On the title page the tap prompt is label and box at once.
  text = labelNamed("starttext");
  show(text);
  textimage = &need("starttext");
}

void VeskControler::Changing() {
  switch (nowimage) {
    case 0:  // from the title page to the shared text box
      hide(text);
      text = labelNamed("alltext");
      textimage = &need("alltextimage");
      ChangeImage();
      nowtext = 0;
      schedule("ChangeText", 1.9);
      schedule("textshow", 2.0);
      break;
    case 1:
      play(ads);
      NormalChaning();
      break;
    case 2:  // the crash
      lockedSequence({{"boomshow", 1.0},
                      {"die1show", 1.6},
                      {"ChangeImage", 2.6},
                      {"ChangeText", 4.0},
                      {"textshow", 4.1}});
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

void VeskControler::boomshow() {
  show("die1");
}
void VeskControler::die1show() {
  show("die2");
  stop(ads);
}

// Vesk1 -----------------------------------------------------------------------------------------

namespace {
using V1 = VeskControler1;
const plat::Operation kOps1[] = {OM_OP(V1, ChangeText), OM_OP(V1, ChangeImage),
                                 OM_OP(V1, textshow),   OM_OP(V1, NormalChaning),
                                 OM_OP(V1, boomshow),   OM_OP(V1, die1show)};
const plat::Field kFields1[] = {OM_LIST(V1, images), OM_FIELD(V1, ads, Sound)};
constexpr std::string_view kLookups1[] = {"alltext", "alltextimage", "die1", "die2"};
}  // namespace
const plat::ComponentType VeskControler1::kType{"VeskControler1", kOps1,    kFields1,
                                                kLookups1,        make<V1>, &V1::checkScene};

void VeskControler1::onStart() {
  beginChapter("Vesk1");
  sharedText(false);  // the box first appears with page 1's text
}

void VeskControler1::Changing() {
  switch (nowimage) {
    case 0:
      NormalChaning();
      play(ads);
      break;
    case 1:
    case 3:
      NormalChaning();
      break;
    case 2:  // the crash, as in the first chapter
      lockedSequence({{"boomshow", 1.0},
                      {"die1show", 1.6},
                      {"ChangeImage", 2.6},
                      {"ChangeText", 4.0},
                      {"textshow", 4.1}});
      break;
    case 4:
      nextChapter("Vesk2");
      break;
    default:
      break;
  }
}

void VeskControler1::boomshow() {
  show("die1");
}
void VeskControler1::die1show() {
  show("die2");
  stop(ads);
}

// Vesk2 -----------------------------------------------------------------------------------------

namespace {
using V2 = VeskControler2;
const plat::Operation kOps2[] = {
    OM_OP(V2, ChangeText), OM_OP(V2, ChangeImage), OM_OP(V2, textshow), OM_OP(V2, NormalChaning),
    OM_OP(V2, boomshow),   OM_OP(V2, die1show),    OM_OP(V2, die2show)};
const plat::Field kFields2[] = {OM_LIST(V2, images), OM_FIELD(V2, ads, Sound)};
constexpr std::string_view kLookups2[] = {"alltext", "alltextimage", "die1", "die2", "die3"};
}  // namespace
const plat::ComponentType VeskControler2::kType{"VeskControler2", kOps2,    kFields2,
                                                kLookups2,        make<V2>, &V2::checkScene};

void VeskControler2::onStart() {
  beginChapter("Vesk2");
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
const plat::Operation kOps3[] = {OM_OP(V3, ChangeText), OM_OP(V3, ChangeImage),
                                 OM_OP(V3, textshow),   OM_OP(V3, NormalChaning),
                                 OM_OP(V3, cantouch),   OM_OP(V3, boomshow)};
const plat::Field kFields3[] = {OM_LIST(V3, images), OM_FIELD(V3, ads, Sound),
                                OM_FIELD(V3, ads2, Sound)};
constexpr std::string_view kLookups3[] = {"alltext", "alltextimage", "die1"};
}  // namespace
const plat::ComponentType VeskControler3::kType{"VeskControler3", kOps3,    kFields3,
                                                kLookups3,        make<V3>, &V3::checkScene};

void VeskControler3::onStart() {
  beginChapter("Vesk3");
  sharedText(true);
}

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
      lock(1);
      texthide();
      schedule("boomshow", 1.0);
      schedule("NormalChaning", 2.2);
      break;
    case 11:
      nextChapter("Vesk4");
      break;
    default:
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
const plat::Operation kOps4[] = {OM_OP(V4, ChangeText), OM_OP(V4, ChangeImage), OM_OP(V4, textshow),
                                 OM_OP(V4, NormalChaning), OM_OP(V4, cantouch)};
const plat::Field kFields4[] = {OM_LIST(V4, images)};
constexpr std::string_view kLookups4[] = {"alltext", "alltextimage"};
}  // namespace
const plat::ComponentType VeskControler4::kType{"VeskControler4", kOps4,    kFields4,
                                                kLookups4,        make<V4>, &V4::checkScene};

void VeskControler4::onStart() {
  beginChapter("Vesk4");
  sharedText(true);
}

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
const plat::Operation kOps5[] = {
    OM_OP(V5, ChangeText), OM_OP(V5, ChangeImage), OM_OP(V5, textshow), OM_OP(V5, NormalChaning),
    OM_OP(V5, cantouch),   OM_OP(V5, run),         OM_OP(V5, wait),     OM_OP(V5, tovesk6),
    OM_OP(V5, end1show),   OM_OP(V5, end2show),    OM_OP(V5, end3show), OM_OP(V5, end4show)};
const plat::Field kFields5[] = {OM_LIST(V5, images), OM_FIELD(V5, ads, Sound),
                                OM_FIELD(V5, ads2, Sound), OM_FIELD(V5, ads3, Sound),
                                OM_FIELD(V5, cars, Sound)};
constexpr std::string_view kLookups5[] = {"alltext", "alltextimage", "die1", "black2",
                                          "loading", "end1",         "end2", "end3",
                                          "end4",    "end6",         "run",  "wait"};
}  // namespace
const plat::ComponentType VeskControler5::kType{"VeskControler5", kOps5,    kFields5,
                                                kLookups5,        make<V5>, &V5::checkScene};

void VeskControler5::onStart() {
  beginChapter("Vesk5");
  sharedText(true);
}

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
      lock(1);
      show("run");
      show("wait");
      break;
    case 24:  // the jump
      texthide();
      show("loading");
      schedule("NormalChaning", 3.0);
      break;
    case 25:  // the pictures of the new world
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
      store().setString("VeskScenes", "Vesk");
      store().setInt("nomore", 1);
      load("Start");
      break;
    default:
      if ((nowimage >= 1 && nowimage <= 22)) NormalChaning();
      break;
  }
}

void VeskControler5::run() {
  show("die1");
  schedule("ChangeImage", 2.0);
  schedule("ChangeText", 3.0);
  scheduleTextshow(3.0);
}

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
const plat::Operation kOps6[] = {OM_OP(V6, ChangeText)};
const plat::Field kFields6[] = {OM_LIST(V6, images)};
constexpr std::string_view kLookups6[] = {"alltext", "alltextimage"};
}  // namespace
const plat::ComponentType VeskControler6::kType{"VeskControler6", kOps6,    kFields6,
                                                kLookups6,        make<V6>, &V6::checkScene};

void VeskControler6::onStart() {
  beginChapter("Vesk6");
  sharedText(true);
}

void VeskControler6::Changing() {
  if (nowimage == 0) load("Start");
}

}  // namespace vesk
