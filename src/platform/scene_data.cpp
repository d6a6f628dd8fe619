// Scene files: JSON object trees with parts, components, references and button bindings.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/runtime.hpp"

namespace plat {
namespace {

using json = nlohmann::json;

struct Builder {
  std::string file;
  std::string assets;
  const TypeRegistry& types;
  std::vector<std::string>& errors;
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

  bool number(const json& j, const char* key, float& out, const std::string& where) {
    if (!j.contains(key)) return true;
    if (!j[key].is_number()) {
      fail(where, std::string("\"") + key + "\" must be a number");
      return false;
    }
    out = j[key].get<float>();
    return true;
  }

  void checkAsset(const std::string& rel, const std::string& where, const char* what) {
    if (rel.empty() || rel.find("..") != std::string::npos || rel.front() == '/') {
      fail(where,
           std::string(what) + " path \"" + rel + "\" must be a relative path inside the assets");
      return;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(assets + "/" + rel, ec))
      scene.warnings.push_back(file + ": " + where + ": " + what + " \"" + rel + "\" is missing");
  }

  void object(const json& j, Object& parent, Object& o, const std::string& parentPath) {
    if (!j.is_object()) {
      fail(parentPath, "an object entry must be a JSON object");
      return;
    }
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty()) {
      fail(parentPath, "an object has no name");
      return;
    }
    o.name = j["name"].get<std::string>();
    o.parent = &parent;
    std::string where = parentPath.empty() ? o.name : parentPath + "/" + o.name;
    static const std::set<std::string> known = {"name",       "rect",    "active", "group",
                                                "picture",    "label",   "button", "sound",
                                                "components", "children"};
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!known.count(it.key())) fail(where, "unknown entry \"" + it.key() + "\"");
    o.rect = parent.rect;
    if (j.contains("rect")) {
      const json& r = j["rect"];
      if (!r.is_array() || r.size() != 4 || !r[0].is_number() || !r[1].is_number() ||
          !r[2].is_number() || !r[3].is_number()) {
        fail(where, "\"rect\" must be [x, y, width, height]");
      } else {
        // Relative to the parent's top left corner.
        o.rect = Rect{parent.rect.x + r[0].get<float>(), parent.rect.y + r[1].get<float>(),
                      r[2].get<float>(), r[3].get<float>()};
        if (o.rect.w < 0 || o.rect.h < 0) fail(where, "\"rect\" has a negative size");
      }
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean())
        fail(where, "\"active\" must be true or false");
      else
        o.active = j["active"].get<bool>();
    }
    if (j.contains("group")) {
      const json& g = j["group"];
      if (!g.is_object()) {
        fail(where, "\"group\" must be an object");
      } else {
        OpacityGroup grp;
        number(g, "opacity", grp.opacity, where);
        if (grp.opacity < 0 || grp.opacity > 1) fail(where, "group opacity must lie in 0..1");
        if (g.contains("pointer")) {
          if (!g["pointer"].is_boolean())
            fail(where, "group \"pointer\" must be true or false");
          else
            grp.pointer = g["pointer"].get<bool>();
        }
        o.group = grp;
      }
    }
    if (j.contains("picture")) {
      const json& p = j["picture"];
      if (!p.is_object() || !p.contains("asset") || !p["asset"].is_string()) {
        fail(where, "\"picture\" needs an \"asset\" path");
      } else {
        Picture pic;
        pic.asset = p["asset"].get<std::string>();
        checkAsset(pic.asset, where, "picture");
        if (p.contains("tint")) {
          auto c = parseColor(p["tint"]);
          if (!c)
            fail(where, "picture \"tint\" is not a colour");
          else
            pic.tint = *c;
        }
        o.picture = pic;
      }
    }
    if (j.contains("label")) {
      const json& l = j["label"];
      if (!l.is_object()) {
        fail(where, "\"label\" must be an object");
      } else {
        Label lab;
        if (l.contains("text")) {
          if (!l["text"].is_string())
            fail(where, "label \"text\" must be a string");
          else
            lab.text = l["text"].get<std::string>();
        }
        number(l, "size", lab.size, where);
        if (lab.size <= 0 || lab.size > 400) fail(where, "label size must lie in 1..400");
        number(l, "lineSpacing", lab.lineSpacing, where);
        if (l.contains("color")) {
          auto c = parseColor(l["color"]);
          if (!c)
            fail(where, "label \"color\" is not a colour");
          else
            lab.color = *c;
        }
        if (l.contains("align")) {
          std::string a = l["align"].is_string() ? l["align"].get<std::string>() : "";
          if (a == "left")
            lab.align = Align::Left;
          else if (a == "center")
            lab.align = Align::Center;
          else if (a == "right")
            lab.align = Align::Right;
          else
            fail(where, "label \"align\" must be left, center or right");
        }
        if (l.contains("valign")) {
          std::string a = l["valign"].is_string() ? l["valign"].get<std::string>() : "";
          if (a == "top")
            lab.valign = VAlign::Top;
          else if (a == "middle")
            lab.valign = VAlign::Middle;
          else if (a == "bottom")
            lab.valign = VAlign::Bottom;
          else
            fail(where, "label \"valign\" must be top, middle or bottom");
        }
        o.label = lab;
      }
    }
    if (j.contains("sound")) {
      const json& s = j["sound"];
      if (!s.is_object() || !s.contains("clip") || !s["clip"].is_string()) {
        fail(where, "\"sound\" needs a \"clip\" path");
      } else {
        Sound snd;
        snd.clip = s["clip"].get<std::string>();
        checkAsset(snd.clip, where, "sound clip");
        if (s.contains("loop")) {
          if (!s["loop"].is_boolean())
            fail(where, "sound \"loop\" must be true or false");
          else
            snd.loop = s["loop"].get<bool>();
        }
        if (s.contains("on")) {
          std::string cue = s["on"].is_string() ? s["on"].get<std::string>() : "";
          if (cue == "show")
            snd.cue = Sound::Cue::Show;
          else if (cue == "press")
            snd.cue = Sound::Cue::Press;
          else
            fail(where, "sound \"on\" must be \"show\" or \"press\"");
        }
        o.sound = snd;
      }
    }
    if (j.contains("button")) {
      const json& b = j["button"];
      if (!b.is_object() || !b.contains("call") || !b["call"].is_string()) {
        fail(where, "\"button\" needs a \"call\" of the form Component.operation");
      } else {
        PendingButton pb{&o, b["call"].get<std::string>(), std::nullopt, where};
        if (b.contains("arg")) {
          if (!b["arg"].is_string())
            fail(where, "button \"arg\" must be a string");
          else
            pb.arg = b["arg"].get<std::string>();
        }
        pendingButtons.push_back(std::move(pb));
        o.button = Button{};
      }
    }
    scene.byName[o.name].push_back(&o);
    if (j.contains("components")) {
      const json& cs = j["components"];
      if (!cs.is_array())
        fail(where, "\"components\" must be a list");
      else
        for (const json& c : cs)
          component(c, o, where);
    }
    if (j.contains("children")) children(j["children"], o, where);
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
    } else if (c.is_object() && c.contains("type") && c["type"].is_string()) {
      typeName = c["type"].get<std::string>();
      if (c.contains("fields")) fields = &c["fields"];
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
      fail(where,
           "field \"" + field + "\" refers to \"" + name + "\", a name that several objects share");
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

std::unique_ptr<Scene> buildScene(const std::string& sceneName, const std::string& assets,
                                  const TypeRegistry& types, std::vector<std::string>& errors) {
  std::string file = assets + "/scenes/" + sceneName + ".json";
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    errors.push_back(file + ": the scene data for \"" + sceneName + "\" is missing");
    return nullptr;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  json doc = json::parse(buf.str(), nullptr, false);
  if (doc.is_discarded()) {
    // Parse again with exceptions only to learn where it broke.
    try {
      json again = json::parse(buf.str());
      (void)again;
    } catch (const json::exception& e) {  // a syntax error, or a number too large (out_of_range)
      errors.push_back(file + ": not valid JSON (" + e.what() + ")");
      return nullptr;
    }
    errors.push_back(file + ": not valid JSON");
    return nullptr;
  }
  auto scene = std::make_unique<Scene>();
  scene->name = sceneName;
  scene->file = file;
  scene->root = std::make_unique<Object>();
  scene->root->name = sceneName;
  scene->root->rect = Rect{0, 0, 1080, 1920};
  std::size_t before = errors.size();
  Builder b{file, assets, types, errors, *scene, {}, {}, 0};
  if (!doc.is_object() || !doc.contains("objects")) {
    b.fail("", "the file must be an object with a list \"objects\"");
    return nullptr;
  }
  b.children(doc["objects"], *scene->root, "");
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
