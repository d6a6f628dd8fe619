#include "scenes/marro/marro_controlers.hpp"

#include "platform/runtime.hpp"
#include "platform/store.hpp"

namespace marro {
namespace {

using M = MarroGameControler;
constexpr std::array kOps =
    plat::join(dialogue::kPageOps, dialogue::kSaveOps,
               std::array{OM_OP(M, starttextshow), OM_OP(M, ButtonShow), OM_OP(M, Deadth1),
                          OM_OP(M, live), OM_OP(M, backstart), OM_OP(M, tomarro2)});
constexpr std::array kFields =
    plat::join(dialogue::kSaveFields, std::array{OM_LIST(M, images), OM_FIELD(M, ads, Sound)});
constexpr std::string_view kLookups[] = {
    "Text_0",      "Text_1",      "Text_2",      "Text_5",      "Text_9",      "Text_10",
    "Text_14",     "Text_18",     "Text_19",     "Text_22",     "Text_23",     "Text_24",
    "Black (1)",   "textimage1",  "textimage2",  "textimage5",  "textimage9",  "textimage10",
    "textimage14", "textimage18", "textimage19", "textimage22", "textimage23", "textimage24",
    "right",       "left",        "death1_1",    "death1_3",    "live1"};

// Where a resume on a picture-only page picks up: the page changes still to come, the page whose
// label and box come next, and when they are shown (seconds from the scene start).
struct Resume {
  int page;
  std::initializer_list<double> changes;
  int textPage;
  double showAt;
};
const Resume kResume[] = {
    {3, {1.0, 2.25}, 5, 4.5},    {4, {1.25}, 5, 3.5},   {6, {1.0, 2.5, 3.5}, 9, 5.0},
    {7, {1.5, 2.5}, 9, 3.0},     {8, {1.5}, 9, 3.0},    {11, {1.7, 2.75, 4.25}, 14, 6.5},
    {12, {0.75, 2.25}, 14, 4.5}, {13, {1.25}, 14, 3.5}, {15, {1.0, 2.5, 3.5}, 18, 5.0},
    {16, {1.5, 2.5}, 18, 4.0},   {17, {1.5}, 18, 3.0},  {20, {0.7, 1.75}, 22, 2.5},
    {21, {0.75}, 22, 1.5},
};

constexpr double kChoiceDelay = 1.75;  // from a choice to its page change

}  // namespace

const plat::ComponentType MarroGameControler::kType =
    dialogue::controllerType<M>("MarroGameControler", kOps, kFields, kLookups);

void MarroGameControler::textOf(int page) {
  text = labelNamed("Text_" + std::to_string(page));
  textimage = &need("textimage" + std::to_string(page));
}

void MarroGameControler::onStart() {
  store().setInt("Marro0", 1);
  if (store().getInt("saving") != 1) {
    nowimage = 0;
    nowtext = 0;
    show(plat::at(images, 0, "images"));
    text = labelNamed("Text_0");
    textimage = &need("Black (1)");
    schedule("starttextshow", 0.5);
    return;
  }
  // Resumed from the save slot: the saved page, its lines from the first again.
  nowimage = savedPage();
  nowtext = 0;
  show(plat::at(images, nowimage, "images"));
  if (nowimage >= 2 && !isPlaying(ads)) play(ads);
  if (!GetList(nowimage).empty()) {
    textOf(nowimage);
    show(text);
    show(textimage);
  } else if (nowimage == static_cast<int>(images.size()) - 1) {
    // The last picture, saved in the moment before the scene is left: go on to the next scene.
    schedule("tomarro2", 1.5);
  } else {
    for (const Resume& r : kResume) {
      if (r.page != nowimage) continue;
      for (double t : r.changes)
        schedule("ChangeImage", t);
      textOf(r.textPage);
      schedule("starttextshow", r.showAt);
    }
  }
  show(savebutton);
  store().setInt("saving", 0);
}

void MarroGameControler::reveal(std::initializer_list<double> changes, int textPage,
                                double showAt) {
  for (double t : changes)
    schedule("ChangeImage", t);
  textOf(textPage);
  nowtext = 0;
  schedule("starttextshow", showAt);
}

void MarroGameControler::Changing() {
  switch (nowimage) {
    case 0:
      hide(text);
      show(savebutton);
      ChangeImage();
      text = labelNamed("Text_1");  // the box "Black (1)" stays
      nowtext = 0;
      schedule("starttextshow", 1.5);
      break;
    case 1:
      hide(text);
      // The first pages' box goes too: left up, it would show through every reveal after them.
      hide("Black (1)");
      if (!isPlaying(ads)) play(ads);
      ChangeImage();
      reveal({}, 2, 1.5);
      break;
    case 2:
      texthide();
      reveal({0.5, 2.0, 3.25}, 5, 5.5);
      break;
    case 5:
      texthide();
      ChangeImage();
      reveal({2.0, 3.5, 4.5}, 9, 6.0);
      break;
    case 9:
      texthide();
      ChangeImage();
      reveal({}, 10, 1.0);
      break;
    case 10:
      texthide();
      ChangeImage();
      reveal({0.7, 1.75, 3.25}, 14, 5.5);
      break;
    case 14:
      texthide();
      ChangeImage();
      reveal({2.0, 3.5, 4.5}, 18, 6.0);
      break;
    case 18:
      texthide();
      ChangeImage();
      reveal({}, 19, 1.0);
      break;
    case 19:
      texthide();
      ChangeImage();
      reveal({0.7, 1.75}, 22, 2.5);
      break;
    case 22:
      texthide();
      schedule("ButtonShow", 1.5);
      break;
    case 23:  // the death
      show("death1_3");
      stop(ads);
      schedule("backstart", 1.5);
      break;
    case 24:
      texthide();
      ChangeImage();
      schedule("tomarro2", 1.5);
      break;
    default:
      break;
  }
}

void MarroGameControler::starttextshow() {
  show(text);
  show(textimage);
}

void MarroGameControler::ButtonShow() {
  show("right");
  show("left");
}

void MarroGameControler::Deadth1() {
  show("death1_1");
  schedule("ChangeImage", kChoiceDelay);
  nowtext = 0;
  textimage = &need("textimage23");
  text = labelNamed("Text_23");
  schedule("starttextshow", 2.5);
}

void MarroGameControler::live() {
  show("live1");
  nowimage = 23;  // page 23 is skipped: the change hides it unseen and shows page 24
  schedule("ChangeImage", kChoiceDelay);
  nowtext = 0;
  textimage = &need("textimage24");
  text = labelNamed("Text_24");
  schedule("starttextshow", 2.5);
}

// A page's line is written by the tap, so a line is "on display" once the page's label and box
// are up: not during a reveal, before the label and box are shown, while the choice is open (its
// label hidden), or once the scene is being left. (A tap between a choice and its page change would
// also write the old page's line into the new label.)
bool MarroGameControler::lineOnDisplay() const {
  if (!dialogue::readable(text)) return false;
  for (std::string_view op :
       {"ChangeImage", "starttextshow", "ButtonShow", "backstart", "tomarro2"})
    if (pending(op) > 0) return false;
  return true;
}

// Until the choice's page change, page 22 stays on display (after "live" the index already
// points at page 23, which is never shown): a save there offers the choice again.
int MarroGameControler::pageOnDisplay() const {
  return nowimage == 23 && pending("ChangeImage") > 0 ? 22 : nowimage;
}

std::vector<std::string_view> MarroGameControler::choiceButtons() const {
  if (nowimage != 22 || pending("ChangeImage") > 0) return {};  // not once a button was pressed
  return {"right", "left"};
}

void MarroGameControler::backstart() {
  load("Start");
}
void MarroGameControler::tomarro2() {
  load("Marro1");
}

}  // namespace marro
