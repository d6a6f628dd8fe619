#include "dialogue/page_controller.hpp"

#include "platform/runtime.hpp"
#include "platform/store.hpp"
#include "shell/alpha.hpp"

namespace dialogue {

void PageController::onCreate() {
  std::string error;
  script_ = loadScript(rt().assets(), std::string(scene()), error);
  if (!script_) throw plat::Fault(error);
}

void PageController::onFrame(double dt) {
  putTimer += dt;
  noteReading();
  // A read-on asked for by a comfort stands for a tap at the canvas's centre, as a finger's
  // would be traced; a finger's tap in the same frame comes first.
  const bool driven = readOn_ && !rt().pressSeen();
  if (driven) rt().traceTap(540, 960);
  readOn_ = false;
  if (variant().pinWhileSaving && store().getInt("saving") == 1) {
    putTimer = -1;
    return;
  }
  if (!driven && (!rt().pointerDown() || rt().focusHeld())) return;
  // Fast-forward and auto-advance keep their own pacing; a finger waits for the line to be read.
  if (!(driven ? acceptsReadOn() : acceptsTap())) return;
  putTimer = 0;
  putbuttondown();
  noteReading();  // a line the tap wrote is read from this frame on
}

void PageController::noteReading() {
  const bool on = text && text->label && !text->label->text.empty() && lineOnDisplay();
  if (!on) {
    watched_ = nullptr;
    lineSince_ = -1;
    return;
  }
  if (lineSince_ < 0 || text != watched_ || text->label->revision != watchedRevision_) {
    watched_ = text;
    watchedRevision_ = text->label->revision;
    lineSince_ = rt().clock();
  }
}

// An empty label has nothing to read (a box waiting for its first line); a line written since it
// was last watched has only just come.
bool PageController::readLongEnough() const {
  if (!text || !text->label || text->label->text.empty()) return true;
  if (lineSince_ < 0 || text != watched_ || text->label->revision != watchedRevision_) return false;
  return rt().clock() - lineSince_ + kCooldownSlack >= kTimeToRead;
}

// After each frame: what the story shows now, said where it changed.
void PageController::afterFrame() {
  // What the game wrote, in the language it is written in: the line a page's position names.
  if (text && text->label && readable(text)) watchLine(text->label->source);
  const std::string q = question();
  if (q != seenQuestion_) {
    seenQuestion_ = q;
    choiceChanged.emit(rt(), {nowimage, seenQuestion_,
                              q.empty() ? std::vector<std::string_view>{} : choiceButtons()});
  }
  watchEnd();
  watchDeaths();
}

// The readable label shows a text it did not show before (an empty one too: a box waiting for
// its first line).
void PageController::watchLine(const std::string& shown) {
  if (shown == seenText_) return;
  seenText_ = shown;
  const std::size_t tag = speakerTag(seenText_);
  const std::string_view name =
      tag ? std::string_view(seenText_).substr(0, tag - std::string_view("：").size())
          : std::string_view();
  lineShown.emit(rt(), {rt().sceneName(), nowimage, lineOf(seenText_), name, seenText_});
}

int PageController::lineOf(const std::string& shown) const {
  const auto lines = GetList(nowimage);
  const int at = variant().showThenStep ? nowtext - 1 : nowtext;
  if (at < 0 || static_cast<std::size_t>(at) >= lines.size()) return -1;
  return lines[static_cast<std::size_t>(at)] == shown ? at : -1;
}

// A chapter ends on its end marker ("…的场合：完"), or on a last page without lines (the closing
// picture before the next chapter).
void PageController::watchEnd() {
  bool end = false;
  if (text && text->label && readable(text)) {
    const std::string& t = text->label->source;
    auto colon = t.rfind("：");
    end = colon != std::string::npos && (t.substr(colon) == "：完" || t.substr(colon) == "：完。");
  }
  const int last = static_cast<int>(images.size()) - 1;
  if (nowimage == last && GetList(last).empty() && shell::shown(images.back())) end = true;
  if (end == seenEnd_) return;
  seenEnd_ = end;
  endChanged.emit(rt(), {end, endsRoute()});
}

// A death has begun to come once its picture or its card shows at all.
void PageController::watchDeaths() {
  if (seenDeath_) return;
  for (const Death& d : deaths())
    for (std::string_view name : {d.picture, d.card})
      for (const plat::Object* o : rt().named(name))
        if (!seenDeath_ && o->drawnOpacity() > 0) {
          seenDeath_ = true;
          deathComing.emit(rt(), {&d});
        }
}

bool PageController::acceptsTap() const {
  return acceptsReadOn() && readLongEnough();
}

bool PageController::acceptsReadOn() const {
  const Variant& v = variant();
  if (v.pinWhileSaving && store().getInt("saving") == 1) return false;
  if (v.honoursLock && store().getInt("donttouch") == 1) return false;
  if (putTimer + kCooldownSlack < putTime) return false;
  return lineOnDisplay() && !tapRefused();
}

bool readable(const plat::Object* label) {
  return label && shell::shown(label) && label->drawnOpacity() >= kReadable;
}

std::string PageController::question() const {
  const auto buttons = choiceButtons();
  if (buttons.empty() || shell::shown(text)) return {};
  bool open = choiceComing();
  for (std::string_view b : buttons) {
    // Up, and not under a picture that came over it (the death an answer led to).
    const plat::Object* o = find(b);
    open = open || (shell::shown(o) && shell::hiddenBy(rt().root(), o, o->rect) < 0.5f);
  }
  if (!open) return {};
  const auto lines = GetList(nowimage);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind("提示", 0) != 0) return *it;
  return {};
}

bool PageController::lineOnDisplay() const {
  return readable(text) && pending("ChangeImage") == 0 && pending("ChangeText") == 0 &&
         pending("textshow") == 0;
}

std::vector<std::string> PageController::GetList(int page) const {
  if (!script_ || page < 0 || static_cast<std::size_t>(page) >= script_->pages.size()) return {};
  return script_->pages[static_cast<std::size_t>(page)];
}

void PageController::putbuttondown() {
  std::vector<std::string> lines = GetList(nowimage);
  // Step then show: `nowtext` is the line on display. Show then step: the lines already written.
  const bool showFirst = variant().showThenStep;
  if (!showFirst) ++nowtext;
  if (nowtext >= static_cast<int>(lines.size())) {
    dispatch();
    return;
  }
  setText(text, line(lines, nowtext));
  show(text);
  show(textimage);
  if (showFirst) ++nowtext;
}

void PageController::ChangeText() {
  if (variant().changeTextReleases) lock(0);
  if (variant().changeTextResets) nowtext = 0;
  setText(text, line(GetList(nowimage), nowtext));
}

void PageController::ChangeImage() {
  if (variant().changeImageHides) hide(plat::at(images, nowimage, "images"));
  ++nowimage;
  show(plat::at(images, nowimage, "images"));
}

void PageController::textshow() {
  const TextshowLock how = variant().textshow;
  if (how == TextshowLock::ReleasesFirst) lock(0);
  show(text);
  show(textimage);
  if (how == TextshowLock::ViaCantouch) schedule("cantouch", 0.5);
  if (how == TextshowLock::Releases) lock(0);
}

void PageController::texthide() {
  hide(text);
  hide(textimage);
  if (variant().texthideLocks) lock(1);
}

void PageController::cantouch() {
  lock(0);
}

void PageController::NormalChaning() {
  transition(1.9, 2.0);
}

void PageController::transition(double changeTextAt, double textshowAt) {
  texthide();
  ChangeImage();
  nowtext = 0;
  schedule("ChangeText", changeTextAt);
  schedule("textshow", textshowAt);
}

void PageController::dispatch() {
  if (variant().leftovers == Leftovers::DroppedByDispatch) dropLeftovers();
  Changing();
}

void PageController::dropLeftovers() {
  cancel("textshow");
  cancel("cantouch");
}

void PageController::lock(int v) {
  store().setInt("donttouch", v);
}

// The page a resume returns to. A saved index outside the scene's pages (a damaged or edited
// store) falls back to the first page, so the hand-off still ends on something valid.
int PageController::savedPage() {
  int page = store().getInt("image");
  if (page < 0 || static_cast<std::size_t>(page) >= images.size()) {
    rt().error(std::string(scene()) + ": saved page " + std::to_string(page) +
               " is not one of the scene's pages; resuming on page 0");
    page = 0;
  }
  return page;
}

// Puts the saved line of the current page back into the label: the line on display at the save,
// or the page's last line when the save came after it. Lines past the end or before the start
// (a damaged store) are brought into the page; a page without lines writes nothing.
void PageController::restoreLine() {
  std::vector<std::string> lines = GetList(nowimage);
  nowtext = store().getInt("text");
  int count = static_cast<int>(lines.size());
  if (nowtext >= count) nowtext = count - 1;
  if (nowtext < 0) nowtext = 0;
  if (count > 0) setText(text, line(lines, nowtext));
}

// Takes the shared label "alltext" and box "alltextimage", writes the page's first line into the
// label and shows it, and the box too when `showBox`.
void PageController::sharedText(bool showBox) {
  text = labelNamed("alltext");
  ChangeText();
  show(text);
  textimage = &need("alltextimage");
  if (showBox) show(textimage);
}

void PageController::sequence(std::span<const Step> steps) {
  for (const auto& [op, delay] : steps)
    schedule(op, delay);
}

void PageController::lockedSequence(std::span<const Step> steps) {
  if (variant().leftovers != Leftovers::Kept) dropLeftovers();
  texthide();
  lock(1);
  sequence(steps);
}

// The end of a Vesk chapter: the route goes on with `next`, back in the start menu.
void PageController::nextChapter(std::string_view next) {
  store().setString("VeskScenes", next);
  load("Start");
}

// The start every Vesk scene shares: the lock released, the chapter flag stored, page 0 shown.
void PageController::beginChapter(std::string_view flag) {
  lock(0);
  store().setInt(flag, 1);
  nowimage = 0;
  nowtext = 0;
  show(plat::at(images, 0, "images"));
}

const std::string& PageController::line(const std::vector<std::string>& lines, int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= lines.size())
    throw plat::Fault("line " + std::to_string(i) + " is out of range (the page has " +
                      std::to_string(lines.size()) + ")");
  return lines[static_cast<std::size_t>(i)];
}

const std::string& PageController::caption(std::string_view name) const {
  auto it = script_->texts.find(name);
  if (it == script_->texts.end())
    throw plat::Fault("the script has no text \"" + std::string(name) + "\"");
  return it->second;
}

plat::Object* PageController::labelNamed(std::string_view name) const {
  plat::Object& o = need(name);
  if (!o.label) throw plat::Fault("\"" + std::string(name) + "\" has no text label");
  return &o;
}

// The save slot ------------------------------------------------------------------------------

void SavingController::SaveGame() {
  plat::Store::Batch slot(store());  // the three keys of the slot reach the file together
  store().setString("Scenes", scene());
  store().setInt("image", pageOnDisplay());
  store().setInt("text", nowtext);
  // Said only once the three keys are in the file: a save that could not be written says so.
  const bool written = slot.commit();
  slot_ = store().mark();
  if (written && store().keeping(slot_) == plat::Store::Keeping::Waiting) {
    // In a browser the file is in the page's memory until the page has copied it to IndexedDB;
    // a tab closed before then would lose the save.
    cancel("SaveGamewait");
    cancel("SaveGamekept");
    setText(savebuttontext, caption("save.saving"));
    schedule("SaveGamekept", 0);
    return;
  }
  saveSaid(written);
}

void SavingController::SaveGamekept() {
  switch (store().keeping(slot_)) {
    case plat::Store::Keeping::Waiting:
      schedule("SaveGamekept", 0);
      return;
    case plat::Store::Keeping::Kept:
      return saveSaid(true);
    case plat::Store::Keeping::Lost:
      return saveSaid(false);
  }
}

void SavingController::saveSaid(bool kept) {
  setText(savebuttontext, caption(kept ? "save.done" : "save.failed"));
  schedule("SaveGamewait", 1.5);
}

void SavingController::SaveGamewait() {
  setText(savebuttontext, caption("save.idle"));
}

// Load-time check ----------------------------------------------------------------------------

void checkController(const PageController& c, const plat::CheckContext& ctx,
                     const ScriptShape& shape) {
  checkScript(ctx, shape);
  if (c.images.size() != shape.lineCounts.size())
    ctx.error(ctx.where + ": field \"images\" lists " + std::to_string(c.images.size()) +
              " pages, the scene has " + std::to_string(shape.lineCounts.size()));
}

}  // namespace dialogue
