// Scene files: JSON object trees with parts, components, references and button bindings.
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/file_bytes.hpp"
#include "platform/json_reader.hpp"
#include "platform/runtime.hpp"

namespace plat {
namespace {

using json = nlohmann::json;

struct Builder {
  std::string file;
  std::string assets;
  const TypeRegistry& types;
  std::vector<std::string>& errors;
  const TextLookup& texts;
  Scene& scene;

  struct Pending {
    Component* comp;
    const ComponentType* type;
    const json* fields;
    std::string where;
  };
  struct PendingButton {
    Object* obj;
    std::string call;
    std::optional<std::string> arg;
    std::string where;
  };
  std::vector<Pending> pendingComps;
  std::vector<PendingButton> pendingButtons;
  int depth = 0;  // levels of "children" being built; deeper trees would exhaust the stack
  static constexpr int kMaxDepth = 64;

  void fail(const std::string& where, const std::string& what) {
    errors.push_back(file + ": " + (where.empty() ? "" : where + ": ") + what);
  }

  static std::optional<Color> parseColor(const json& j) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
      Color c;
      float* parts[] = {&c.r, &c.g, &c.b, &c.a};
      for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return std::nullopt;
        double v = j[i].get<double>();
        if (v < 0 || v > 1) return std::nullopt;
        *parts[i] = static_cast<float>(v);
      }
      return c;
    }
    if (!j.is_string()) return std::nullopt;
    std::string s = j.get<std::string>();
    if (s.size() != 7 && s.size() != 9) return std::nullopt;
    if (s[0] != '#') return std::nullopt;
    auto hex = [&](std::size_t at) -> int {
      int v = 0;
      for (std::size_t i = at; i < at + 2; ++i) {
        char ch = s[i];
        v *= 16;
        if (ch >= '0' && ch <= '9')
          v += ch - '0';
        else if (ch >= 'a' && ch <= 'f')
          v += ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
          v += ch - 'A' + 10;
        else
          return -1;
      }
      return v;
    };
    int r = hex(1), g = hex(3), b = hex(5), a = s.size() == 9 ? hex(7) : 255;
    if (r < 0 || g < 0 || b < 0 || a < 0) return std::nullopt;
    return Color{float(r) / 255.f, float(g) / 255.f, float(b) / 255.f, float(a) / 255.f};
  }

  void checkAsset(const std::string& rel, const std::string& where, const char* what) {
    if (rel.empty() || rel.find("..") != std::string::npos || rel.front() == '/') {
      fail(where,
           std::string(what) + " path \"" + rel + "\" must be a relative path inside the assets");
      return;
    }
    if (!assetThere(assets + "/" + rel))
      scene.warnings.push_back(file + ": " + where + ": " + what + " \"" + rel + "\" is missing");
  }

  // A file found once is taken to stay (the scenes name the same pictures again and again, and
  // a slow phone's page pays for each look); one missing is looked for again each time.
  static bool assetThere(const std::string& path) {
    static std::mutex guard;
    static std::set<std::string> found;
    {
      std::lock_guard<std::mutex> lock(guard);
      if (found.count(path)) return true;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::lock_guard<std::mutex> lock(guard);
    found.insert(path);
    return true;
  }

  std::string at(const std::string& where) const {
    return where.empty() ? file : file + ": " + where;
  }

  void object(const json& j, Object& parent, Object& o, const std::string& parentPath) {
    if (!j.is_object()) {
      fail(parentPath, "an object entry must be a JSON object");
      return;
    }
    const json* nameJ = j.contains("name") ? &j["name"] : nullptr;
    if (!nameJ || !nameJ->is_string() || nameJ->get<std::string>().empty()) {
      fail(parentPath, "an object has no name");
      return;
    }
    o.name = nameJ->get<std::string>();
    o.parent = &parent;
    std::string where = parentPath.empty() ? o.name : parentPath + "/" + o.name;
    JsonReader r(j, at(where), errors);
    r.get("name");
    o.rect = parent.rect;
    if (const json* rj = r.get("rect")) {
      const json& rr = *rj;
      if (!rr.is_array() || rr.size() != 4 || !rr[0].is_number() || !rr[1].is_number() ||
          !rr[2].is_number() || !rr[3].is_number()) {
        r.fail("\"rect\" must be [x, y, width, height]");
      } else {
        // Relative to the parent's top left corner.
        o.rect = Rect{parent.rect.x + rr[0].get<float>(), parent.rect.y + rr[1].get<float>(),
                      rr[2].get<float>(), rr[3].get<float>()};
        if (o.rect.w < 0 || o.rect.h < 0) r.fail("\"rect\" has a negative size");
      }
    }
    if (const json* rj = r.get("role")) {
      if (!rj->is_string() || rj->get<std::string>().empty())
        r.fail("\"role\" must be a name");
      else
        o.role = rj->get<std::string>();
    }
    r.flag("active", o.active);
    if (const json* g = r.get("group")) group(*g, o, where);
    if (const json* p = r.get("picture")) picture(*p, o, where);
    if (const json* l = r.get("label")) label(*l, o, where);
    if (const json* sj = r.get("sound")) sound(*sj, o, where);
    if (const json* bj = r.get("button")) button(*bj, o, where);
    scene.byName[o.name].push_back(&o);
    if (!o.role.empty()) scene.byRole[o.role].push_back(&o);
    if (const json* cs = r.get("components")) {
      if (!cs->is_array())
        r.fail("\"components\" must be a list");
      else
        for (const json& c : *cs)
          component(c, o, where);
    }
    if (const json* kids = r.get("children")) children(*kids, o, where);
    r.finish();
  }

  void group(const json& g, Object& o, const std::string& where) {
    if (!g.is_object()) {
      fail(where, "\"group\" must be an object");
      return;
    }
    JsonReader r(g, at(where) + ": group", errors);
    OpacityGroup grp;
    r.number("opacity", grp.opacity);
    if (grp.opacity < 0 || grp.opacity > 1) r.fail("opacity must lie in 0..1");
    r.flag("pointer", grp.pointer);
    if (r.get("launch")) {
      r.number("launch", grp.atLaunch);
      if (grp.atLaunch < 0 || grp.atLaunch > 1) r.fail("launch must lie in 0..1");
    }
    r.finish();
    o.group = grp;
  }

  void picture(const json& p, Object& o, const std::string& where) {
    JsonReader r(p, at(where) + ": picture", errors);
    Picture pic;
    if (!p.is_object() || !r.text("asset", pic.asset)) {
      fail(where, "\"picture\" needs an \"asset\" path");
      return;
    }
    checkAsset(pic.asset, where, "picture");
    if (const json* t = r.get("tint")) {
      auto c = parseColor(*t);
      if (!c)
        r.fail("\"tint\" is not a colour");
      else
        pic.tint = *c;
    }
    r.finish();
    o.picture = pic;
  }

  void label(const json& l, Object& o, const std::string& where) {
    if (!l.is_object()) {
      fail(where, "\"label\" must be an object");
      return;
    }
    JsonReader r(l, at(where) + ": label", errors);
    Label lab;
    r.text("text", lab.text);
    if (r.text("key", lab.key)) {
      const std::string* t = texts ? texts(lab.key) : nullptr;
      if (lab.key.empty() || !lab.text.empty())
        r.fail("a label shows a text of its own or one of the game's by its key, not both");
      else if (t)
        lab.text = *t;
      else if (texts)
        r.fail("the game has no text \"" + lab.key + "\"");
    }
    r.number("size", lab.size);
    if (lab.size <= 0 || lab.size > 400) r.fail("size must lie in 1..400");
    r.number("lineSpacing", lab.lineSpacing);
    if (const json* c = r.get("color")) {
      auto col = parseColor(*c);
      if (!col)
        r.fail("\"color\" is not a colour");
      else
        lab.color = *col;
    }
    std::string a;
    if (r.get("align") && !(r.text("align", a) && (a == "left" || a == "center" || a == "right")))
      r.fail("\"align\" must be left, center or right");
    lab.align = a == "center" ? Align::Center : a == "right" ? Align::Right : Align::Left;
    std::string va;
    if (r.get("valign") &&
        !(r.text("valign", va) && (va == "top" || va == "middle" || va == "bottom")))
      r.fail("\"valign\" must be top, middle or bottom");
    lab.valign = va == "middle" ? VAlign::Middle : va == "bottom" ? VAlign::Bottom : VAlign::Top;
    r.finish();
    o.label = lab;
  }

  void sound(const json& sj, Object& o, const std::string& where) {
    JsonReader r(sj, at(where) + ": sound", errors);
    Sound snd;
    if (!sj.is_object() || !r.text("clip", snd.clip)) {
      fail(where, "\"sound\" needs a \"clip\" path");
      return;
    }
    checkAsset(snd.clip, where, "sound clip");
    r.flag("loop", snd.loop);
    std::string cue;
    if (r.get("on") && !(r.text("on", cue) && (cue == "show" || cue == "press")))
      r.fail("\"on\" must be \"show\" or \"press\"");
    snd.cue = cue == "show"    ? Sound::Cue::Show
              : cue == "press" ? Sound::Cue::Press
                               : Sound::Cue::None;
    r.finish();
    o.sound = snd;
  }

  void button(const json& bj, Object& o, const std::string& where) {
    JsonReader r(bj, at(where) + ": button", errors);
    PendingButton pb{&o, {}, std::nullopt, where};
    if (!bj.is_object() || !r.text("call", pb.call)) {
      fail(where, "\"button\" needs a \"call\" of the form Component.operation");
      return;
    }
    std::string arg;
    if (r.text("arg", arg)) pb.arg = arg;
    r.finish();
    pendingButtons.push_back(std::move(pb));
    o.button = Button{};
  }

  void children(const json& list, Object& parent, const std::string& where) {
    if (!list.is_array()) {
      fail(where, "\"children\" must be a list");
      return;
    }
    if (depth >= kMaxDepth) {
      fail(where, "objects are nested more than " + std::to_string(kMaxDepth) + " levels deep");
      return;
    }
    ++depth;
    for (const json& cj : list) {
      auto child = std::make_unique<Object>();
      Object& ref = *child;
      parent.children.push_back(std::move(child));
      object(cj, parent, ref, where);
    }
    --depth;
  }

  void component(const json& c, Object& o, const std::string& where) {
    std::string typeName;
    const json* fields = nullptr;
    if (c.is_string()) {
      typeName = c.get<std::string>();
    } else if (c.is_object()) {
      JsonReader r(c, at(where) + ": component", errors);
      if (!r.text("type", typeName)) {
        fail(where, "a component needs a \"type\"");
        return;
      }
      fields = r.get("fields");
      r.finish();
    } else {
      fail(where, "a component needs a \"type\"");
      return;
    }
    const ComponentType* t = types.find(typeName);
    if (!t) {
      fail(where, "unknown component type \"" + typeName + "\"");
      return;
    }
    if (t->needsGroup && !o.group)
      fail(where, std::string(t->name) + " needs an opacity group (\"group\") on its object");
    std::unique_ptr<Component> comp(t->make());
    comp->attachTo(o);
    o.components.push_back(comp.get());
    pendingComps.push_back(Pending{comp.get(), t, fields, where});
    scene.components.push_back(std::move(comp));
  }

  Object* unique(const std::string& name, const std::string& where, const std::string& field) {
    auto it = scene.byName.find(name);
    if (it == scene.byName.end()) {
      fail(where, "field \"" + field + "\" refers to \"" + name + "\", which the scene lacks");
      return nullptr;
    }
    if (it->second.size() > 1) {
      fail(where, "field \"" + field + "\" refers to \"" + name +
                      "\", a name that several objects share: " + it->second[0]->path() + " and " +
                      it->second[1]->path());
      return nullptr;
    }
    return it->second.front();
  }

  bool fits(Object* o, FieldKind k, const std::string& where, const std::string& field) {
    const char* need = nullptr;
    if (k == FieldKind::Label && !o->label) need = "a text label";
    if (k == FieldKind::Sound && !o->sound) need = "a sound source";
    if (k == FieldKind::Picture && !o->picture) need = "a picture";
    if (need) fail(where, "field \"" + field + "\" needs " + need + " on \"" + o->name + "\"");
    return !need;
  }

  bool pendingButton(const Object* o) const {
    for (const PendingButton& b : pendingButtons)
      if (b.obj == o) return true;
    return false;
  }

  void resolve() {
    for (const Pending& p : pendingComps) {
      std::set<std::string> seen;
      if (p.fields && !p.fields->is_object()) {
        fail(p.where, std::string(p.type->name) + " \"fields\" must be an object");
        continue;
      }
      if (p.fields) {
        for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
          const Field* f = nullptr;
          for (const Field& cand : p.type->fields)
            if (cand.name == it.key()) f = &cand;
          if (!f) {
            fail(p.where, std::string(p.type->name) + " has no field \"" + it.key() + "\"");
            continue;
          }
          seen.insert(it.key());
          if (f->kind == FieldKind::Objects) {
            if (!it->is_array()) {
              fail(p.where, "field \"" + it.key() + "\" must be a list of object names");
              continue;
            }
            auto* list = f->many(*p.comp);
            for (const json& n : *it) {
              if (!n.is_string()) {
                fail(p.where, "field \"" + it.key() + "\" must list object names");
                continue;
              }
              Object* o = unique(n.get<std::string>(), p.where, it.key());
              if (o) list->push_back(o);
            }
          } else {
            if (!it->is_string()) {
              fail(p.where, "field \"" + it.key() + "\" must name an object");
              continue;
            }
            Object* o = unique(it->get<std::string>(), p.where, it.key());
            if (o && fits(o, f->kind, p.where, it.key())) *f->one(*p.comp) = o;
          }
        }
      }
      for (const Field& f : p.type->fields)
        if (!seen.count(std::string(f.name)))
          fail(p.where,
               std::string(p.type->name) + " field \"" + std::string(f.name) + "\" is not set");
    }
    for (const PendingButton& b : pendingButtons) {
      auto dot = b.call.find('.');
      if (dot == std::string::npos) {
        fail(b.where, "button call \"" + b.call + "\" is not of the form Component.operation");
        continue;
      }
      std::string typeName = b.call.substr(0, dot), op = b.call.substr(dot + 1);
      Component* target = nullptr;
      int count = 0;
      for (auto& c : scene.components)
        if (c->type().name == typeName) {
          target = c.get();
          ++count;
        }
      if (count != 1) {
        fail(b.where, "button call \"" + b.call + "\": the scene has " + std::to_string(count) +
                          " components of type " + typeName + ", it needs exactly one");
        continue;
      }
      int idx = target->type().findOp(op);
      if (idx < 0) {
        fail(b.where,
             "button call \"" + b.call + "\": " + typeName + " has no operation \"" + op + "\"");
        continue;
      }
      bool takes = target->type().ops[static_cast<std::size_t>(idx)].takesArg;
      if (takes != b.arg.has_value()) {
        fail(b.where,
             "button call \"" + b.call + "\" " + (takes ? "needs an \"arg\"" : "takes no \"arg\""));
        continue;
      }
      b.obj->button = Button{target, idx, b.arg};
    }
    // A press by name (an input script's, a key's) reaches the first active object of that name:
    // a button and something else of one name would let it reach the wrong one, silently.
    for (const auto& [name, objects] : scene.byName) {
      if (objects.size() < 2) continue;
      const Object* button = nullptr;
      const Object* other = nullptr;
      for (const Object* o : objects)
        (o->button || pendingButton(o) ? button : other) = o;
      if (button && other)
        fail("", "\"" + name + "\" names the button " + button->path() + " and also " +
                     other->path() + ", which is not one: a press by that name could reach either");
    }
    // Objects the components look up by name must be there, and active at start.
    std::set<std::string> reported;
    for (const Pending& p : pendingComps) {
      for (std::string_view name : p.type->lookups) {
        auto it = scene.byName.find(name);
        bool ok = false;
        if (it != scene.byName.end())
          for (Object* o : it->second)
            ok = ok || o->activeInTree();
        std::string key = std::string(p.type->name) + "/" + std::string(name);
        if (!ok && reported.insert(key).second)
          fail(p.where, std::string(p.type->name) + " needs an active object named \"" +
                            std::string(name) + "\"");
      }
    }
  }
};

}  // namespace

struct SceneFile {
  std::string name, file;
  json doc;
};

void SceneFileGone::operator()(SceneFile* f) const {
  delete f;
}

const std::string& sceneOf(const SceneFile& file) {
  return file.name;
}

SceneFilePtr readScene(const std::string& sceneName, const std::string& assets,
                       std::vector<std::string>& errors) {
  std::string file = assets + "/scenes/" + sceneName + ".json";
  std::string text;
  if (const FileRead r = readWhole(file, text); r != FileRead::Read) {
    errors.push_back(file + ": the scene data for \"" + sceneName + "\" " +
                     (r == FileRead::Missing ? "is missing" : "cannot be read"));
    return nullptr;
  }
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    // Parse again with exceptions only to learn where it broke.
    try {
      json again = json::parse(text);
      (void)again;
    } catch (const json::exception& e) {  // a syntax error, or a number too large (out_of_range)
      errors.push_back(file + ": not valid JSON (" + e.what() + ")");
      return nullptr;
    }
    errors.push_back(file + ": not valid JSON");
    return nullptr;
  }
  return SceneFilePtr(new SceneFile{sceneName, std::move(file), std::move(doc)});
}

std::unique_ptr<Scene> buildScene(const std::string& sceneName, const std::string& assets,
                                  const TypeRegistry& types, std::vector<std::string>& errors,
                                  const TextLookup& texts) {
  SceneFilePtr f = readScene(sceneName, assets, errors);
  if (!f) return nullptr;
  return buildScene(*f, assets, types, errors, texts);
}

std::unique_ptr<Scene> buildScene(const SceneFile& source, const std::string& assets,
                                  const TypeRegistry& types, std::vector<std::string>& errors,
                                  const TextLookup& texts) {
  const std::string& sceneName = source.name;
  const std::string& file = source.file;
  const json& doc = source.doc;
  auto scene = std::make_unique<Scene>();
  scene->name = sceneName;
  scene->file = file;
  scene->root = std::make_unique<Object>();
  scene->root->name = sceneName;
  scene->root->rect = Rect{0, 0, 1080, 1920};
  std::size_t before = errors.size();
  Builder b{file, assets, types, errors, texts, *scene, {}, {}, 0};
  if (!doc.is_object() || !doc.contains("objects")) {
    b.fail("", "the file must be an object with a list \"objects\"");
    return nullptr;
  }
  JsonReader top(doc, file, errors);
  std::string named;
  if (top.text("scene", named) && named != sceneName)
    top.fail("\"scene\" names \"" + named + "\", not \"" + sceneName + "\"");
  b.children(*top.get("objects"), *scene->root, "");
  top.finish();
  b.resolve();
  for (const auto& p : b.pendingComps) {
    if (p.type->check) {
      CheckContext ctx{sceneName, assets, file + ": " + p.where, &errors};
      p.type->check(*p.comp, ctx);
    }
  }
  if (errors.size() != before) return nullptr;
  return scene;
}

}  // namespace plat
