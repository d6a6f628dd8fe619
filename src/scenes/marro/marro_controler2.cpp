/*
 * Drives a scene of 37 pages, 0 to 36, with two maze choices, a wire-cutting sequence and two
 * timed endings. Changing picks the end of each page from nowimage, and nearly all that follows is
 * a chain of operations scheduled by name: hide the text, turn the page, write the line, show it.
 * Choices stop that chain until a button's operation starts it again. The input lock and the set
 * of pending operations together keep a tap from starting a chain twice, so a new delayed step has
 * to fit into one of the two.
 */
#include "scenes/marro/marro_controlers.hpp"

#include "platform/runtime.hpp"
#include "platform/store.hpp"

namespace marro {
namespace {

using M = MarroControler2;

// "endingshow1" … "endingshow9": each shows the picture of the first ending with its number.
template <std::size_t I>
constexpr std::array<char, 12> kEndingShowName = {'e', 'n', 'd', 'i', 'n',          'g',
                                                  's', 'h', 'o', 'w', char('0' + I)};
// Builds one table entry per index, so the nine picture operations need no methods of their own.
// Index 0 becomes "endingshow1". The view covers 11 characters, ten letters and one digit, and
// leaves out the zero that fills the twelfth place. With a single digit, the numbering cannot go
// past 9.
template <std::size_t... I>
constexpr std::array<plat::Operation, sizeof...(I)> endingShows(std::index_sequence<I...>) {
  return {plat::Operation{std::string_view(kEndingShowName<I + 1>.data(), 11),
                          [](plat::Component& c, const std::string&) {
                            // The number is a template argument, not a capture, so the lambda
                            // needs no state: the entry "endingshow4" calls endingshow(4).
                            static_cast<M&>(c).endingshow(static_cast<int>(I + 1));
                          }}...};
}

// Whatever is passed to schedule by name in this scene has to be found in this joined table,
// including the names in ending1's plan and the relabel and next arguments of cutFirst and blast.
constexpr std::array kOps = plat::join(dialogue::kPageOps, dialogue::kSaveOps,
                                       std::array{OM_OP(M, startimageshow),
                                                  OM_OP(M, startblackhide),
                                                  OM_OP(M, musicplay),
                                                  OM_OP(M, veskdiehide),
                                                  OM_OP(M, monthshow),
                                                  OM_OP(M, monthhide),
                                                  OM_OP(M, loadingshow),
                                                  OM_OP(M, loadingshow2),
                                                  OM_OP(M, loadingblack),
                                                  OM_OP(M, loadingblack2),
                                                  OM_OP(M, cut2),
                                                  OM_OP(M, cut3),
                                                  OM_OP(M, ButtonShow),
                                                  OM_OP(M, ButtonHide),
                                                  OM_OP(M, left),
                                                  OM_OP(M, front),
                                                  OM_OP(M, die),
                                                  OM_OP(M, red1),
                                                  OM_OP(M, green1),
                                                  OM_OP(M, blue1),
                                                  OM_OP(M, redtext),
                                                  OM_OP(M, greentext),
                                                  OM_OP(M, endtext),
                                                  OM_OP(M, boom1),
                                                  OM_OP(M, boom2),
                                                  OM_OP(M, boom3),
                                                  OM_OP(M, boom4),
                                                  OM_OP(M, greenend),
                                                  OM_OP(M, greenend2),
                                                  OM_OP(M, greenend3),
                                                  OM_OP(M, backstart),
                                                  OM_OP(M, ending1),
                                                  OM_OP(M, ending2),
                                                  OM_OP(M, endchanging),
                                                  OM_OP(M, endingmusicplay),
                                                  OM_OP(M, blackfrondshow),
                                                  OM_OP(M, endloadingshow),
                                                  OM_OP(M, blackallshow),
                                                  OM_OP(M, blackhide),
                                                  OM_OP(M, endingtextshow),
                                                  OM_OP(M, endinghide)},
                                       endingShows(std::make_index_sequence<9>{}));

constexpr std::array kFields = plat::join(
    std::array{OM_LIST(M, images), OM_LIST(M, endimages), OM_FIELD(M, redText, Label),
               OM_FIELD(M, greenText, Label), OM_FIELD(M, blueText, Label),
               OM_FIELD(M, loading, Picture), OM_FIELD(M, loading2, Picture),
               OM_FIELD(M, blackfrond, Object), OM_FIELD(M, endloading, Object),
               OM_FIELD(M, blackall, Object), OM_FIELD(M, endingtext, Object)},
    dialogue::kSaveFields,
    std::array{OM_FIELD(M, ads, Sound), OM_FIELD(M, ads2, Sound), OM_FIELD(M, ads3, Sound),
               OM_FIELD(M, ads4, Sound), OM_FIELD(M, cars, Sound)});

// The objects reached by name. loading, loading2, the ending's covers and the button labels are
// fields instead and so are absent here.
constexpr std::string_view kLookups[] = {
    "alltext", "alltextimage", "startimage",   "startblack",    "black2", "black3", "veskdie",
    "months",  "cut",          "loadingblack", "loadingblack2", "boom1",  "boom2",  "boom3",
    "boom4",   "boom5",        "boom6",        "boom7",         "die",    "front",  "back",
    "left",    "right",        "front2",       "left2",         "red",    "green",  "blue"};

// Page 7. Page 8 below shares "back" and "right" with it but has its own "front2" and "left2".
constexpr std::string_view kMaze1[] = {"front", "back", "left", "right"};
constexpr std::string_view kMaze2[] = {"front2", "back", "left2", "right"};
// Pages 24, 26 and 29 offer three, two and one wire buttons. "blue" drops out after the first cut
// whichever wire was chosen, which is why redtext and greentext change captions.
constexpr std::string_view kWires3[] = {"red", "green", "blue"};
constexpr std::string_view kWires2[] = {"red", "green"};
constexpr std::string_view kWires1[] = {"green"};

}  // namespace

const plat::ComponentType MarroControler2::kType =
    dialogue::controllerType<M>("MarroControler2", kOps, kFields, kLookups);

// The first ending shows ten pictures, by index.
void MarroControler2::checkFields(const MarroControler2& c, const plat::CheckContext& ctx) {
  // ending1 shows index 0 itself, and "endingshow1" to "endingshow9" show indices 1 to 9, which
  // makes ten.
  if (c.endimages.size() != 10)
    ctx.error(ctx.where + ": field \"endimages\" lists " + std::to_string(c.endimages.size()) +
              " pictures, the first ending shows 10");
}

// Start ----------------------------------------------------------------------------------------

void MarroControler2::onStart() {
  lock(0);
  store().setInt("Marro2", 1);
  text = labelNamed("alltext");
  if (store().getInt("saving") != 1) {
    nowimage = 0;
    nowtext = 0;
    show("startimage");
    schedule("startimageshow", 1.5);
    // The line goes into the label before textshow is due at 2.5, by which time startimageshow has
    // replaced the opening picture at 1.5.
    setText(text, line(GetList(0), 0));
    textimage = &need("alltextimage");
    schedule("textshow", 2.5);
    return;
  }
  show("startblack");
  nowimage = savedPage();
  show(plat::at(images, nowimage, "images"));
  // Changing starts the sounds on the way through the pages, so a resumed visit has to start them
  // itself. The ranges do not overlap, so at most one plays; pages 0, 12 to 14, 18 and 30 to 32
  // start none.
  if (nowimage >= 1 && nowimage <= 11) play(ads);
  if (nowimage >= 15 && nowimage <= 17) play(ads2);
  if (nowimage >= 19 && nowimage <= 29) play(ads3);
  if (nowimage >= 33) play(ads4);
  restoreLine();
  textimage = &need("alltextimage");
  schedule("startblackhide", 0.5);
  schedule("textshow", 1.5);
}

void MarroControler2::startimageshow() {
  hide("startimage");
  show(plat::at(images, nowimage, "images"));
  show(savebutton);
}

void MarroControler2::startblackhide() {
  hide("startblack");
  show(savebutton);
  // onStart has already read the flag; clearing it here ends the resume, and a later visit starts
  // at page 0.
  store().setInt("saving", 0);
}

// A tap taken while a page change, a line write or a choice is still pending would act on the
// page of the moment: write a line of the new page too early, or run the page's dispatch a
// second time, which skips the page after it, shows a choice's buttons again after the choice
// was made (a wire button left up over the last wire hides it, and the bomb can no longer be
// defused) or starts an ending twice. Such taps are refused.
bool MarroControler2::lineOnDisplay() const {
  // The four names are this scene's own waits on top of the base class's test. Once ending1 or
  // ending2 has started it is no longer pending, and from there the lock it takes does the
  // refusing.
  if (!PageController::lineOnDisplay()) return false;
  for (std::string_view op : {"ButtonShow", "ending1", "ending2", "backstart"})
    if (pending(op) > 0) return false;
  return true;
}

// Both delays count from the call. Callers keep changeText 0.1 ahead of textshowAt, so the new
// line is in the label before it is shown, and both later than the page change.
void MarroControler2::textLater(double changeText, double textshowAt) {
  schedule("ChangeText", changeText);
  schedule("textshow", textshowAt);
}

// The ordinary step to the next page.
void MarroControler2::step() {
  // The page turns at once here. Cases that show something in between schedule ChangeImage instead
  // and move the two text delays back to match.
  texthide();
  ChangeImage();
  nowtext = 0;
  textLater(1.9, 2.0);
}

// Pages ----------------------------------------------------------------------------------------

void MarroControler2::Changing() {
  // Pages with a case of their own need a cover, a sound, a choice or an ending; the rest fall
  // through to step.
  const int p = nowimage;
  switch (p) {
    case 0:
      // Released by textshow at 3.5, since this scene's variant frees the lock before showing the
      // text. The page turns at 2.0, while black2 is up.
      lock(1);
      texthide();
      show("black2");
      nowtext = 0;
      schedule("ChangeImage", 2.0);
      schedule("musicplay", 2.0);
      textLater(3.4, 3.5);
      return;
    case 7:
    case 8:
      // No ChangeImage here: the page stays until a button's operation runs, because buttonSet
      // finds the buttons by the current page.
      texthide();
      schedule("ButtonShow", 1.0);
      return;
    case 12:
      texthide();
      stop(ads);
      show("black3");
      nowtext = 0;
      schedule("ChangeImage", 2.0);
      textLater(3.4, 3.5);
      return;
    case 15:
      texthide();
      play(ads2);
      show("veskdie");
      nowtext = 0;
      schedule("ChangeImage", 2.0);
      textLater(3.4, 3.5);
      // Gone at 3.4, just before the text of the new page appears at 3.5.
      schedule("veskdiehide", 3.4);
      return;
    case 18:
      texthide();
      stop(ads2);
      nowtext = 0;
      // The months picture is up from 2.0 to 5.5, and the page turns at 3.5 while it is showing.
      schedule("monthshow", 2.0);
      schedule("ChangeImage", 3.5);
      textLater(5.5, 5.6);
      schedule("monthhide", 5.5);
      return;
    case 19:
      texthide();
      // The timing of step, with ads3 started as well; it plays through the wire pages until
      // greenend or page 30 stops it.
      ChangeImage();
      play(ads3);
      nowtext = 0;
      textLater(1.9, 2.0);
      return;
    case 24:
      show("cut");
      texthide();
      schedule("ButtonShow", 2.0);
      return;
    case 25:
      texthide();
      nowtext = 0;
      // loading appears at 1.5 and loadingblack at 2.5, the page turns at 4.0, cut2 blackens
      // loading at 4.5 and the text follows at 5.1. Page 27 runs the same timetable with the
      // second pair of objects.
      schedule("loadingshow", 1.5);
      schedule("loadingblack", 2.5);
      schedule("ChangeImage", 4.0);
      schedule("cut2", 4.5);
      textLater(5.0, 5.1);
      return;
    case 26:
    case 29:
      texthide();
      schedule("ButtonShow", 1.5);
      return;
    case 27:
      texthide();
      nowtext = 0;
      schedule("loadingshow2", 1.5);
      schedule("loadingblack2", 2.5);
      schedule("ChangeImage", 4.0);
      schedule("cut3", 4.5);
      textLater(5.0, 5.1);
      return;
    case 30:
      stop(ads3);
      step();
      return;
    case 32:
      texthide();
      // Until 0.5 the pending operation keeps taps out, then the lock taken in ending1 does.
      schedule("ending1", 0.5);
      return;
    case 33:
      texthide();
      schedule("ending2", 0.5);
      return;
    case 36:  // the end of the route
      // Both values are stored before the load, so they are in place when "Start" opens.
      store().setInt("marropass", 1);
      store().setString("VeskScenes", "Vesk");
      load("Start");
      return;
    default:
      // The range test keeps a page number outside the scene from turning the page.
      if (p >= 1 && p <= 35) step();
      return;
  }
}

void MarroControler2::musicplay() {
  // Leaves a sound that is already running alone instead of starting it again.
  if (!isPlaying(ads)) play(ads);
}
void MarroControler2::veskdiehide() {
  hide("veskdie");
}
void MarroControler2::monthshow() {
  show("months");
}
void MarroControler2::monthhide() {
  hide("months");
}
void MarroControler2::loadingshow() {
  show(loading);
}
void MarroControler2::loadingshow2() {
  show(loading2);
}
void MarroControler2::loadingblack() {
  show("loadingblack");
}
void MarroControler2::loadingblack2() {
  show("loadingblack2");
}
void MarroControler2::cut2() {
  // Black at full opacity: the picture stays shown but is painted over.
  rt().setTint(loading, plat::Color{0, 0, 0, 1});
}
void MarroControler2::cut3() {
  rt().setTint(loading2, plat::Color{0, 0, 0, 1});
}
void MarroControler2::backstart() {
  load("Start");
}

// Choices --------------------------------------------------------------------------------------

std::vector<std::string_view> MarroControler2::buttonSet() const {
  // ButtonShow, ButtonHide and choiceButtons share this one answer, so what is shown is also what
  // is hidden. On a page without a choice the result is empty and their loops do nothing.
  std::span<const std::string_view> set;
  switch (nowimage) {
    case 7:
      set = kMaze1;
      break;
    case 8:
      set = kMaze2;
      break;
    case 24:
      set = kWires3;
      break;
    case 26:
      set = kWires2;
      break;
    case 29:
      set = kWires1;
      break;
    default:
      break;
  }
  return {set.begin(), set.end()};
}

void MarroControler2::ButtonShow() {
  for (std::string_view b : buttonSet()) {
    show(b);
    // Inside the loop, so a page without buttons is not locked.
    lock(1);
  }
}

void MarroControler2::ButtonHide() {
  // Does not touch the lock: left releases it itself, while after a cut it holds until textshow.
  for (std::string_view b : buttonSet())
    hide(b);
}

void MarroControler2::left() {
  // Has to come before ChangeImage, since the buttons are found by nowimage. Turning from page 7
  // to 8 first would hide "front2" and "left2" and leave "front" and "left" on screen.
  ButtonHide();
  ChangeImage();
  nowtext = 0;
  textLater(1.9, 2.0);
  lock(0);
}

void MarroControler2::front() {
  // Both ways lead on to the next page with the same timing.
  left();
}

void MarroControler2::die() {
  stop(ads);
  // The lock is not released here, and the pending backstart makes lineOnDisplay refuse taps until
  // the scene is left at 1.5.
  show("die");
  schedule("backstart", 1.5);
}

// relabel names the operation that changes a caption. Counted from the tap, boom1 comes at 1.0,
// the caption at 1.5, boom2 at 3.0 and the page turn at 4.5, so the button has its new caption
// well before page 26 offers it.
void MarroControler2::cutFirst(const char* relabel) {
  ButtonHide();
  schedule("boom1", 1.0);
  schedule(relabel, 1.5);
}

void MarroControler2::red1() {
  const int p = nowimage;
  // One operation serves the same button on several pages, so the page decides which cut this is.
  if (p == 24) {
    cutFirst("redtext");
  } else if (p == 26) {
    secondCut();
  } else {
    ButtonHide();
  }
}

void MarroControler2::green1() {
  const int p = nowimage;
  if (p == 24) {
    cutFirst("greentext");
  } else if (p == 26) {
    secondCut();
  } else if (p == 29) {
    // The last wire. From the tap, greenend runs at 1.0, greenend2 at 2.0, greenend3 at 4.0 and
    // boom2 at 6.0, and the page turns at 7.5.
    ButtonHide();
    schedule("greenend", 1.0);
  } else {
    ButtonHide();
  }
}

// Either wire on page 26 sets off the second blast; the green button is the last wire after it.
void MarroControler2::secondCut() {
  // endtext changes the green caption at 1.5, before page 29 shows that button alone.
  ButtonHide();
  schedule("boom3", 1.0);
  schedule("endtext", 1.5);
}

void MarroControler2::blue1() {
  // Needs no page test, as blue is offered on page 24 only, and no new caption: the wires left are
  // red and green, just as the two buttons of page 26 say.
  ButtonHide();
  schedule("boom1", 1.0);
}

void MarroControler2::redtext() {
  // With red cut, the wires left are blue and green, but page 26 offers the red and green buttons.
  // The red one therefore takes the blue caption; greentext does the same when green was cut.
  setText(redText, caption("wire.blue"));
}
void MarroControler2::greentext() {
  setText(greenText, caption("wire.blue"));
}
void MarroControler2::endtext() {
  // Page 29 offers the green button alone, so its label is the one to change, whichever wire was
  // cut before.
  setText(greenText, caption("wire.last"));
}

void MarroControler2::blast(const char* picture, const char* next) {
  // next is an operation name, not a picture, although the two often read alike: boom1 shows
  // "boom1" and then schedules the operation boom2.
  show(picture);
  schedule(next, 2.0);
}

void MarroControler2::boom1() {
  blast("boom1", "boom2");
}
void MarroControler2::boom3() {
  blast("boom3", "boom4");
}

void MarroControler2::boom2() {
  show("boom2");
  // Also the tail of the greenend chain, so a change to these delays affects both the first cut
  // and the last one.
  schedule("ChangeImage", 1.5);
  nowtext = 0;
  textLater(3.0, 3.1);
}

void MarroControler2::boom4() {
  show("boom4");
  schedule("ChangeImage", 1.5);
  nowtext = 0;
  textLater(3.0, 3.1);
}

void MarroControler2::greenend() {
  // Stops the sound of the wire pages as the final chain begins.
  show("boom5");
  stop(ads3);
  schedule("greenend2", 1.0);
}
void MarroControler2::greenend2() {
  show("boom6");
  schedule("greenend3", 2.0);
}
void MarroControler2::greenend3() {
  show("boom7");
  schedule("boom2", 2.0);
}

// Endings --------------------------------------------------------------------------------------

void MarroControler2::ending1() {
  // Held for the whole sequence, until endchanging releases it at 25.5.
  lock(1);
  show(plat::at(endimages, 0, "endimages"));
  play(cars);
  // t counts from the start of the ending, not from the entry before, so moving one entry leaves
  // the others where they are.
  struct At {
    double t;
    const char* op;
  } const plan[] = {
      {1.5, "endingshow1"},    {2.5, "endingshow2"},     {3.1, "endingshow3"},
      {4.5, "endingshow4"},    {6.0, "endingmusicplay"}, {6.0, "blackfrondshow"},
      {7.0, "endloadingshow"}, {7.0, "endinghide"},      {8.0, "blackallshow"},
      {8.0, "endingshow2"},    {9.0, "blackhide"},       {10.1, "endingshow3"},
      {11.0, "endingshow5"},   {12.0, "blackfrondshow"}, {13.0, "endloadingshow"},
      {14.0, "endinghide"},    {15.0, "blackallshow"},   {15.0, "endingshow3"},
      {16.0, "blackhide"},     {17.0, "endingshow4"},    {17.5, "endingtextshow"},
      {18.0, "endingshow5"},   {19.0, "endingshow6"},    {21.0, "endingshow7"},
      {22.5, "endingshow8"},   {24.0, "endingshow9"},    {25.0, "blackfrondshow"},
      {25.5, "endchanging"},
  };
  // Schedules the whole sequence at once. Pictures pile up, since endingshow hides none, until
  // endinghide clears them at 7.0 and 14.0; that lets picture 2 return at 8.0 after picture 4 was
  // shown at 4.5.
  for (const At& a : plan)
    schedule(a.op, a.t);
}

void MarroControler2::endchanging() {
  // Shared by both endings: it turns page 32 to 33 after the first and page 33 to 34 after the
  // second.
  ChangeImage();
  nowtext = 0;
  textLater(1.9, 2.0);
  lock(0);
}

void MarroControler2::ending2() {
  // A short version of the first ending's close: endloading at 1.0, blackall in its place at 2.0
  // and the page turn at 3.0.
  lock(1);
  schedule("endloadingshow", 1.0);
  schedule("blackallshow", 2.0);
  schedule("endchanging", 3.0);
}

void MarroControler2::endingmusicplay() {
  // Nothing in this scene stops ads4 again, and onStart starts it for a visit resumed at page 33
  // or later.
  play(ads4);
}
void MarroControler2::endingshow(int picture) {
  // picture is used as the index unchanged, so 1 is the second entry of endimages.
  show(plat::at(endimages, picture, "endimages"));
}
void MarroControler2::blackfrondshow() {
  show(blackfrond);
}
void MarroControler2::endloadingshow() {
  show(endloading);
}
void MarroControler2::blackallshow() {
  show(blackall);
  // endloading gives way as soon as the full cover is up, so blackhide can later reveal the
  // picture beneath without it.
  hide(endloading);
}
void MarroControler2::blackhide() {
  hide(blackfrond);
  hide(endloading);
  hide(blackall);
}
void MarroControler2::endingtextshow() {
  show(endingtext);
}
void MarroControler2::endinghide() {
  // Includes index 0, the picture ending1 put up itself.
  for (plat::Object* o : endimages)
    hide(o);
}

}  // namespace marro
