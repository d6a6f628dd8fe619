// The page dialogue shared by every story controller: pages shown one over another, a text label
// that shows a page's lines one tap at a time, and the ordinary page transition. Each controller
// class derives from PageController<Itself>, names its scene, its line table and its variant, and
// writes its own page dispatch `Changing`.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialogue/script.hpp"
#include "platform/component.hpp"
#include "platform/runtime.hpp"
#include "platform/store.hpp"

namespace dialogue {

enum class Leftovers { Kept, DroppedBySequences, DroppedByDispatch };

// How one controller's copy of the mechanism differs from the others.
struct Variant {
  bool honoursLock = true;       // the tap check refuses taps while "donttouch" is 1
  bool pinWhileSaving = false;   // tap timer held at -1 while "saving" is 1
  bool showThenStep = false;     // write the line, then count it (the first tap writes line 0)
  bool texthideLocks = false;    // texthide stores the lock
  bool textshowReleases = true;  // textshow releases the lock after showing
  bool textshowReleasesFirst = false;  // ... or before showing
  bool textshowViaCantouch = false;    // ... or through cantouch 0.5 s later
  bool changeTextReleases = false;     // ChangeText releases the lock first
  bool changeTextResets = true;        // ChangeText starts the page's lines again
  bool changeImageHides = false;       // ChangeImage hides the page it leaves
  // Calls of textshow and cantouch left over from before a page dispatch do nothing, so a
  // dispatch that runs early cannot have its lock released by the previous page's calls:
  // after every dispatch, or only after one that starts a locked sequence.
  Leftovers leftovers = Leftovers::Kept;
};

inline constexpr double kCooldownSlack = 1e-6;  // frame times add up to 0.8 s only roughly

template <class Self>
class PageController : public plat::Component {
 public:
  std::vector<plat::Object*> images;
  int nowimage = 0;
  int nowtext = 0;
  float putTime = 0.8f;
  double putTimer = 0;
  plat::Object* text = nullptr;
  plat::Object* textimage = nullptr;

  static void checkScene(const plat::CheckContext& ctx) { checkScript(ctx, Self::kShape); }

  bool wantsFrames() const override { return true; }

  void onCreate() override {
    std::string error;
    script_ = loadScript(rt().assets(), std::string(Self::kScene), error);
    if (!script_) throw plat::Fault(error);
  }

  void onFrame(double dt) override {
    constexpr const Variant& v = Self::kVariant;
    putTimer += dt;
    if (v.pinWhileSaving && store().getInt("saving") == 1) {
      putTimer = -1;
      return;
    }
    if (v.honoursLock && store().getInt("donttouch") == 1) return;
    if (putTimer + kCooldownSlack < putTime) return;
    if (!rt().pointerDown() || rt().focusHeld()) return;
    if (self().tapRefused()) return;
    putTimer = 0;
    self().putbuttondown();
  }

  // The lines of a page, a fresh list on every call; empty outside the script.
  std::vector<std::string> GetList(int page) const {
    if (!script_ || page < 0 || static_cast<std::size_t>(page) >= script_->pages.size()) return {};
    return script_->pages[static_cast<std::size_t>(page)];
  }

  void putbuttondown() {
    std::vector<std::string> lines = GetList(nowimage);
    if (Self::kVariant.showThenStep) {
      if (nowtext >= static_cast<int>(lines.size())) {
        dispatch();
        return;
      }
      setText(text, line(lines, nowtext));
      show(text);
      show(textimage);
      ++nowtext;
      return;
    }
    ++nowtext;
    if (nowtext >= static_cast<int>(lines.size())) {
      dispatch();
      return;
    }
    setText(text, line(lines, nowtext));
    show(text);
    show(textimage);
  }

  void ChangeText() {
    if (Self::kVariant.changeTextReleases) lock(0);
    if (Self::kVariant.changeTextResets) nowtext = 0;
    setText(text, line(GetList(nowimage), nowtext));
  }

  void ChangeImage() {
    if (Self::kVariant.changeImageHides) hide(plat::at(images, nowimage, "images"));
    ++nowimage;
    show(plat::at(images, nowimage, "images"));
  }

  void textshow() {
    constexpr const Variant& v = Self::kVariant;
    if (v.leftovers != Leftovers::Kept) {
      --pendingShows_;
      if (staleShows_ > 0) {
        --staleShows_;
        return;
      }
    }
    if (v.textshowReleasesFirst) lock(0);
    show(text);
    show(textimage);
    if (v.textshowViaCantouch) {
      schedule("cantouch", 0.5);
    } else if (v.textshowReleases) {
      lock(0);
    }
  }

  void texthide() {
    hide(text);
    hide(textimage);
    if (Self::kVariant.texthideLocks) lock(1);
  }

  void cantouch() {
    if (Self::kVariant.leftovers != Leftovers::Kept) {
      --pendingTouches_;
      if (staleTouches_ > 0) {
        --staleTouches_;
        return;
      }
    }
    lock(0);
  }

  // The ordinary transition: text out, next page in, its first line written once the old text
  // has faded and shown just after.
  void NormalChaning() { transition(1.9, 2.0); }

  // The save slot, for controllers with a save button (`savebutton`, `savebuttontext`).
  void SaveGame() {
    plat::Store::Batch slot(store());  // the three keys of the slot reach the file together
    store().setString("Scenes", Self::kScene);
    store().setInt("image", nowimage);
    store().setInt("text", nowtext);
    setText(self().savebuttontext, slot.commit() ? "保存成功" : "保存失败");
    schedule("SaveGamewait", 1.5);
  }
  void SaveGamewait() { setText(self().savebuttontext, "存档"); }

 protected:
  // Default: every tap that passes the checks is taken.
  bool tapRefused() const { return false; }

  void transition(double changeTextAt, double textshowAt) {
    self().texthide();
    ChangeImage();
    nowtext = 0;
    schedule("ChangeText", changeTextAt);
    scheduleTextshow(textshowAt);
  }

  void scheduleTextshow(double delay) { schedule("textshow", delay); }

  // Every delayed call of the controller goes through here, so that pending textshow and
  // cantouch calls are counted wherever they are scheduled.
  void schedule(std::string_view op, double delay) {
    plat::Component::schedule(op, delay);
    if (Self::kVariant.leftovers != Leftovers::Kept) {
      if (op == "textshow") ++pendingShows_;
      if (op == "cantouch") ++pendingTouches_;
    }
  }

  // Runs the scene's page dispatch.
  void dispatch() {
    if (Self::kVariant.leftovers == Leftovers::DroppedByDispatch) dropLeftovers();
    self().Changing();
  }

  void dropLeftovers() {
    staleShows_ = pendingShows_;
    staleTouches_ = pendingTouches_;
  }

  void lock(int v) { store().setInt("donttouch", v); }

  // The page a resume returns to. A saved index outside the scene's pages (a damaged or edited
  // store) falls back to the first page, so the hand-off still ends on something valid.
  int savedPage() {
    int page = store().getInt("image");
    if (page < 0 || static_cast<std::size_t>(page) >= images.size()) {
      rt().error(std::string(Self::kScene) + ": saved page " + std::to_string(page) +
                 " is not one of the scene's pages; resuming on page 0");
      page = 0;
    }
    return page;
  }

  // Puts the saved line of the current page back into the label: the line on display at the save,
  // or the page's last line when the save came after it. Lines past the end or before the start
  // (a damaged store) are brought into the page; a page without lines writes nothing.
  void restoreLine() {
    std::vector<std::string> lines = GetList(nowimage);
    nowtext = store().getInt("text");
    int count = static_cast<int>(lines.size());
    if (nowtext >= count) nowtext = count - 1;
    if (nowtext < 0) nowtext = 0;
    if (count > 0) setText(text, line(lines, nowtext));
  }

  // Takes the shared label "alltext" and box "alltextimage", writes the page's first line into
  // the label and shows it, and the box too when `showBox`.
  void sharedText(bool showBox) {
    text = labelNamed("alltext");
    ChangeText();
    show(text);
    textimage = &need("alltextimage");
    if (showBox) show(textimage);
  }

  using Steps = std::initializer_list<std::pair<std::string_view, double>>;

  // Each operation scheduled after its delay, in the order given.
  void sequence(Steps steps) {
    for (const auto& [op, delay] : steps)
      self().schedule(op, delay);
  }

  // A timed sequence as a page dispatch starts one: text out, taps locked, then its steps.
  void lockedSequence(Steps steps) {
    if (Self::kVariant.leftovers != Leftovers::Kept) dropLeftovers();
    self().texthide();
    lock(1);
    sequence(steps);
  }

  // The end of a Vesk chapter: the route goes on with `next`, back in the start menu.
  void nextChapter(std::string_view next) {
    store().setString("VeskScenes", next);
    load("Start");
  }

  // The start every Vesk scene shares: the lock released, the chapter flag stored, page 0 shown.
  void beginChapter(std::string_view flag) {
    lock(0);
    store().setInt(flag, 1);
    nowimage = 0;
    nowtext = 0;
    show(plat::at(images, 0, "images"));
  }

  static const std::string& line(const std::vector<std::string>& lines, int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= lines.size())
      throw plat::Fault("line " + std::to_string(i) + " is out of range (the page has " +
                        std::to_string(lines.size()) + ")");
    return lines[static_cast<std::size_t>(i)];
  }

  // A named text of the script (captions that are not page lines).
  const std::string& caption(std::string_view name) const {
    auto it = script_->texts.find(name);
    if (it == script_->texts.end())
      throw plat::Fault("the script has no text \"" + std::string(name) + "\"");
    return it->second;
  }

  // The label of an object found by name.
  plat::Object* labelNamed(std::string_view name) const {
    plat::Object& o = need(name);
    if (!o.label) throw plat::Fault("\"" + std::string(name) + "\" has no text label");
    return &o;
  }

  Self& self() { return static_cast<Self&>(*this); }
  const Self& self() const { return static_cast<const Self&>(*this); }

 private:
  std::unique_ptr<Script> script_;
  int pendingShows_ = 0, staleShows_ = 0, pendingTouches_ = 0, staleTouches_ = 0;
};

}  // namespace dialogue
