#include "reader/reader.hpp"

#include <cmath>

#include "platform/runtime.hpp"
#include "platform/store.hpp"
#include "shell/alpha.hpp"

namespace reader {
namespace {

constexpr std::string_view kColon = "：";
constexpr int kMaxName = 8;

// Characters in a UTF-8 string.
int characters(std::string_view s) {
  int n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// How much of `area` the pictures drawn after `below` in the scene hide: the plate is drawn
// above the whole scene, so a picture that comes over its line (a death, a cover) hides it too.
float hiddenBy(const plat::Object* root, const plat::Object* below, const plat::Rect& area) {
  float through = 1;
  bool after = false;
  auto visit = [&](auto&& self, const plat::Object& o) -> void {
    if (&o == below) {
      after = true;
      return;
    }
    if (!o.active) return;
    if (after && o.picture && o.rect.x <= area.x && o.rect.y <= area.y &&
        o.rect.x + o.rect.w >= area.x + area.w && o.rect.y + o.rect.h >= area.y + area.h)
      through *= 1 - o.drawnOpacity() * o.picture->tint.a;
    for (const auto& c : o.children)
      self(self, *c);
  };
  if (root) visit(visit, *root);
  return 1 - through;
}

}  // namespace

std::size_t speakerTag(std::string_view line) {
  std::size_t colon = line.find(kColon);
  if (colon == std::string_view::npos || colon == 0) return 0;
  std::string_view name = line.substr(0, colon);
  if (name.find('\n') != std::string_view::npos) return 0;
  std::string_view rest = line.substr(colon + kColon.size());
  if (rest == "完" || rest == "完。") return 0;  // a chapter's end marker is a caption
  std::string_view counted = name;
  if (auto aside = name.find("（"); aside != std::string_view::npos && name.ends_with("）"))
    counted = name.substr(0, aside);
  if (counted.empty() || characters(counted) > kMaxName) return 0;
  return colon + kColon.size();
}

const plat::Field kFields[] = {
    OM_FIELD(Reader, nextmark, Object), OM_FIELD(Reader, nexthint, Label),
    OM_FIELD(Reader, plate, Object),    OM_FIELD(Reader, platetext, Label),
    OM_FIELD(Reader, question, Object), OM_FIELD(Reader, questiontext, Label),
    OM_FIELD(Reader, endcard, Object),  OM_FIELD(Reader, endtitle, Label),
    OM_FIELD(Reader, endcredits, Label)};
const plat::ComponentType Reader::kType{
    "Reader", {}, kFields, {}, [] { return static_cast<plat::Component*>(new Reader); }};

void Reader::onCreate() {
  std::string error;
  texts_ = dialogue::loadCommonTexts(rt().assets(), error);
  if (!texts_) throw plat::Fault(error);
}

const std::string* Reader::text(const std::string& key) const {
  auto it = texts_->texts.find(key);
  return it == texts_->texts.end() ? nullptr : &it->second;
}

void Reader::onScene() {
  story_ = nullptr;
  if (const auto* comps = rt().sceneComponents())
    for (const auto& c : *comps)
      if (auto* p = dynamic_cast<const dialogue::PageController*>(c.get())) {
        story_ = p;
        break;
      }
  plateFor_ = nullptr;
}

void Reader::toggle(plat::Object* o, bool& state, bool want) {
  if (state == want) return;
  state = want;
  if (want)
    show(o);
  else
    hide(o);
}

void Reader::onFrame(double) {
  marker();
  hint();
  plates();
  choice();
  ending();
  gameOver();
}

void Reader::choice() {
  const std::string q = story_ ? story_->question() : std::string();
  if (!q.empty()) {
    if (questiontext->label->text != q) setText(questiontext, q);
    if (const plat::Object* box = story_->textimage)
      plat::moveTo(*question, box->rect.x, box->rect.y);
  }
  toggle(question, questionShown_, !q.empty());
}

// A chapter ends on its end marker ("…的场合：完"), or on a last page without lines (the closing
// picture before the next chapter): the chapter's title comes up, with the credits at a route's
// end.
void Reader::ending() {
  bool end = false;
  if (story_) {
    const plat::Object* label = story_->text;
    if (label && label->label && dialogue::readable(label)) {
      const std::string& t = label->label->text;
      auto colon = t.rfind("：");
      end =
          colon != std::string::npos && (t.substr(colon) == "：完" || t.substr(colon) == "：完。");
    }
    const int last = static_cast<int>(story_->images.size()) - 1;
    if (story_->nowimage == last && story_->GetList(last).empty() &&
        shell::shown(story_->images.back()))
      end = true;
  }
  if (end && !endShown_) {
    const std::string scene = rt().sceneName();
    const std::string* title = text("end." + scene + ".title");
    if (!title) title = text("chapter." + scene);
    const std::string* credits = text("end." + scene + ".credits");
    setText(endtitle, title ? *title : scene);
    setText(endcredits, credits ? *credits : std::string());
  }
  toggle(endcard, endShown_, end);
}

// A game-over card says how to try again when there is a save to try from.
void Reader::gameOver() {
  const bool saved = store().has("Scenes");
  for (plat::Object* hint : rt().named("gameoverhint"))
    hint->active = saved;
}

void Reader::marker() {
  const bool want = story_ && story_->acceptsTap();
  toggle(nextmark, markShown_, want);
  if (!story_) return;
  const plat::Object* box = story_->textimage ? story_->textimage : story_->text;
  if (!box) return;
  // A small bob, in a few steps a second, so that an idle page still draws rarely.
  static constexpr float kBob[] = {0, 3, 6, 3};
  const auto step = static_cast<std::size_t>(std::fmod(rt().clock() * 6, 4.0));
  const plat::Rect& r = nextmark->rect;
  plat::moveTo(*nextmark, box->rect.x + box->rect.w - r.w - 34,
               box->rect.y + box->rect.h - r.h - 30 + kBob[step]);
}

void Reader::hint() {
  const plat::Object* label = story_ ? story_->text : nullptr;
  const plat::Object* box = story_ ? story_->textimage : nullptr;
  const bool want = label && label->label && label->label->text.empty() && box &&
                    shell::shown(box) && story_->acceptsTap();
  toggle(nexthint, hintShown_, want);
  // The line takes its place at once: the hint does not fade out under it.
  if (!want && nexthint->group) nexthint->group->opacity = 0;
  if (box) {
    nexthint->rect.w = box->rect.w;
    plat::moveTo(*nexthint, box->rect.x, box->rect.y + (box->rect.h - nexthint->rect.h) / 2);
  }
}

void Reader::plates() {
  plat::Object* label = story_ ? story_->text : nullptr;
  std::size_t tag = 0;
  if (label && label->label) {
    tag = speakerTag(label->label->text);
    label->label->shownFrom = tag;
    if (tag > 0 && (label != plateFor_ || label->label->revision != plateRevision_)) {
      plateFor_ = label;
      plateRevision_ = label->label->revision;
      std::string_view name = std::string_view(label->label->text).substr(0, tag - kColon.size());
      if (platetext->label->text != name) setText(platetext, name);
    }
  }
  const plat::Object* box = story_ ? story_->textimage : nullptr;
  if (box && tag > 0) plat::moveTo(*plate, box->rect.x + 34, box->rect.y - plate->rect.h + 18);
  // The plate comes and goes with its line, and is hidden with it.
  if (plate->group)
    plate->group->opacity =
        tag > 0 ? label->drawnOpacity() * (1 - hiddenBy(rt().root(), label, plate->rect)) : 0;
}

}  // namespace reader
