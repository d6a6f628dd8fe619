// The page dialogue shared by every story controller: pages shown one over another, a text label
// that shows a page's lines one tap at a time, and the ordinary page transition. Each controller
// class derives from PageController (or SavingController, with the save slot), names its scene,
// its line table and its variant, and writes its own page dispatch `Changing`.
#pragma once

#include <array>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialogue/script.hpp"
#include "dialogue/story_events.hpp"
#include "platform/component.hpp"
#include "platform/signal.hpp"
#include "platform/store.hpp"

namespace dialogue {

// Calls of textshow and cantouch left over from before a page dispatch are cancelled, so that a
// dispatch that runs early cannot have its lock released by the previous page's calls: after
// every dispatch, or only after one that starts a locked sequence.
enum class Leftovers { Kept, DroppedBySequences, DroppedByDispatch };

// What textshow does with the input lock.
enum class TextshowLock {
  Leaves,         // nothing
  Releases,       // releases it after showing the text
  ReleasesFirst,  // releases it before showing the text
  ViaCantouch,    // releases it through cantouch, 0.5 s later
};

// How one controller's copy of the mechanism differs from the others.
struct Variant {
  bool honoursLock = true;      // the tap check refuses taps while "donttouch" is 1
  bool pinWhileSaving = false;  // tap timer held at -1 while "saving" is 1
  bool showThenStep = false;    // write the line, then count it (the first tap writes line 0)
  bool texthideLocks = false;   // texthide stores the lock
  TextshowLock textshow = TextshowLock::Releases;
  bool changeTextReleases = false;  // ChangeText releases the lock first
  bool changeTextResets = true;     // ChangeText starts the page's lines again
  bool changeImageHides = false;    // ChangeImage hides the page it leaves
  Leftovers leftovers = Leftovers::Kept;
};

inline constexpr double kCooldownSlack = 1e-6;  // frame times add up to 0.8 s only roughly
inline constexpr float kReadable = 0.5f;  // how far a line's label has faded in to count as shown
// A player's tap takes a line away only once it has been readable this long, whatever ended the
// page before it: the cooldown alone counts from the tap that ended the previous page, so a
// steady tapper's next tap came 0.4 s after a new page's first line faded in.
inline constexpr double kTimeToRead = 0.8;

// Whether a label is up and readable.
bool readable(const plat::Object* label);

// One step of a timed sequence: an operation and its delay in seconds.
using Step = std::pair<std::string_view, double>;

class PageController : public plat::Component {
 public:
  std::vector<plat::Object*> images;
  int nowimage = 0;
  int nowtext = 0;
  float putTime = 0.8f;
  double putTimer = 0;
  plat::Object* text = nullptr;
  plat::Object* textimage = nullptr;

  // What each controller says of itself.
  virtual std::string_view scene() const = 0;
  virtual const Variant& variant() const = 0;
  virtual void Changing() = 0;  // the page dispatch

  // What it says of the story, once each frame's steps and calls have run (story_events.hpp).
  plat::Signal<LineShown> lineShown;
  plat::Signal<ChoiceChanged> choiceChanged;
  plat::Signal<EndChanged> endChanged;
  plat::Signal<DeathComing> deathComing;

  bool wantsFrames() const override { return true; }
  bool wantsAfterFrame() const override { return true; }
  void onCreate() override;
  void onFrame(double dt) override;
  void afterFrame() override;

  // Reads on as a tap in the next frame would (fast-forward, auto-advance): traced as the tap at
  // the canvas's centre it stands for, and taken if the page would read on then.
  void readOn() { readOn_ = true; }
  // The scene's deaths, and whether its end is the end of a route.
  virtual std::span<const Death> deaths() const { return {}; }
  virtual bool endsRoute() const { return false; }

  // Whether the page would read on now: the cooldown, the lock, the resume hand-off, and a line of
  // the current page on display. Fast-forward and auto-advance read on at this.
  bool acceptsReadOn() const;
  // Whether a player's tap now would be taken: that, and the line on display has been readable
  // for the time to read it. The continue marker shows exactly this.
  bool acceptsTap() const;
  // While a choice is open (its buttons up, or about to come) and the page's text has gone, the
  // question it answers: the page's last line that is not a hint. Empty otherwise.
  std::string question() const;
  // The choice's buttons are still to come.
  bool choiceOnItsWay() const { return choiceComing(); }
  // The buttons of the current page's choice, if it has one (up or still to come).
  virtual std::vector<std::string_view> choiceButtons() const { return {}; }
  // The page a save returns to: the one on display.
  virtual int pageOnDisplay() const { return nowimage; }

  // The lines of a page, a fresh list on every call; empty outside the script.
  std::vector<std::string> GetList(int page) const;
  void putbuttondown();
  void ChangeText();
  void ChangeImage();
  void textshow();
  void texthide();
  void cantouch();
  // The ordinary transition: text out, next page in, its first line written once the old text
  // has faded and shown just after.
  void NormalChaning();

 protected:
  // Whether the current line of the current page is on display: its label shown and at least
  // halfway faded in, and nothing of the page's text still to come (a page change, the new
  // page's first line written or shown later), so that a tap can never pass over a line or show
  // one out of order.
  virtual bool lineOnDisplay() const;
  // A controller's own reason to refuse a tap that passed the checks.
  virtual bool tapRefused() const { return false; }
  virtual bool choiceComing() const { return false; }

  void transition(double changeTextAt, double textshowAt);
  // Notes since when the line on display has been readable.
  void noteReading();
  bool readLongEnough() const;
  // Runs the scene's page dispatch.
  void dispatch();
  void dropLeftovers();
  void lock(int v);
  int savedPage();
  void restoreLine();
  void sharedText(bool showBox);
  // Each operation scheduled after its delay, in the order given.
  void sequence(std::span<const Step> steps);
  void sequence(std::initializer_list<Step> steps) { sequence({steps.begin(), steps.size()}); }
  // A timed sequence as a page dispatch starts one: text out, taps locked, then its steps.
  void lockedSequence(std::span<const Step> steps);
  void lockedSequence(std::initializer_list<Step> steps) {
    lockedSequence({steps.begin(), steps.size()});
  }
  void nextChapter(std::string_view next);
  void beginChapter(std::string_view flag);
  static const std::string& line(const std::vector<std::string>& lines, int i);
  // A named text of the script (captions that are not page lines).
  const std::string& caption(std::string_view name) const;
  // The label of an object found by name.
  plat::Object* labelNamed(std::string_view name) const;

 private:
  void watchLine(const std::string& text);
  void watchEnd();
  void watchDeaths();
  // The page's lines: the one on display, or -1 when the label shows something else.
  int lineOf(const std::string& text) const;

  std::unique_ptr<Script> script_;
  bool readOn_ = false;
  // What the last watch after a frame saw, to say what changed.
  std::string seenText_, seenQuestion_;
  bool seenEnd_ = false, seenDeath_ = false;
  const plat::Object* watched_ = nullptr;  // the label, and its text's revision, being read
  unsigned watchedRevision_ = 0;
  double lineSince_ = -1;  // clock time it became readable; -1 while no line is on display
};

// A story controller with the save button (`savebutton`, `savebuttontext`) and the save slot.
class SavingController : public PageController {
 public:
  plat::Object* savebutton = nullptr;
  plat::Object* savebuttontext = nullptr;

  void SaveGame();
  void SaveGamewait();
  // Where the store keeps its file only later (a browser), the caption waits for the slot to be
  // kept: asked once a frame.
  void SaveGamekept();

 private:
  void saveSaid(bool kept);
  plat::Store::Mark slot_ = 0;  // the writes up to the last save
};

// The texts of the save button.
inline constexpr std::string_view kSaveTexts[] = {"save.idle", "save.saving", "save.done",
                                                  "save.failed"};

// The shared operations, declared once: a controller's table is these joined with its own.
inline constexpr std::array kPageOps{
    OM_OP(PageController, ChangeText), OM_OP(PageController, ChangeImage),
    OM_OP(PageController, textshow), OM_OP(PageController, NormalChaning),
    OM_OP(PageController, cantouch)};
inline constexpr std::array kSaveOps{OM_OP(SavingController, SaveGame),
                                     OM_OP(SavingController, SaveGamewait),
                                     OM_OP(SavingController, SaveGamekept)};
inline constexpr std::array kSaveFields{OM_FIELD(SavingController, savebutton, Object),
                                        OM_FIELD(SavingController, savebuttontext, Label)};

// What the scene data must give a controller: its script has the controller's pages and lines,
// and `images` lists one page for each of them.
void checkController(const PageController& c, const plat::CheckContext& ctx,
                     const ScriptShape& shape);

// The component type of a story controller `C`, with its table of lines `C::kShape` and, where it
// has one, its own check of its fields (`C::checkFields`).
template <class C>
plat::ComponentType controllerType(std::string_view name, std::span<const plat::Operation> ops,
                                   std::span<const plat::Field> fields,
                                   std::span<const std::string_view> lookups) {
  return {name,
          ops,
          fields,
          lookups,
          []() -> plat::Component* { return new C; },
          [](const plat::Component& c, const plat::CheckContext& ctx) {
            checkController(static_cast<const PageController&>(c), ctx, C::kShape);
            if constexpr (requires { C::checkFields(static_cast<const C&>(c), ctx); })
              C::checkFields(static_cast<const C&>(c), ctx);
          }};
}

}  // namespace dialogue
