// Reading a JSON object one member at a time: each member is read through this reader, which
// remembers what was read, so that a member nobody reads (a misspelt key, one left over from an
// older format) is reported instead of silently ignored.
#pragma once

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class JsonReader {
 public:
  // `where` names the object in messages: its file and its path inside the file.
  JsonReader(const nlohmann::json& object, std::string where, std::vector<std::string>& errors)
      : object_(object), where_(std::move(where)), errors_(errors) {}

  // An optional member: null when absent.
  const nlohmann::json* get(std::string_view key) {
    if (!object_.is_object()) return nullptr;
    auto it = object_.find(key);
    if (it == object_.end()) return nullptr;
    read_.push_back(&*it);
    return &*it;
  }
  // A member that must be there.
  const nlohmann::json* need(std::string_view key) {
    const nlohmann::json* v = get(key);
    if (!v) fail("\"" + std::string(key) + "\" is missing");
    return v;
  }
  // Optional members of one kind: false when absent, and also (with a message) when of another.
  bool text(std::string_view key, std::string& out) { return typed(key, out, "a string"); }
  bool number(std::string_view key, float& out) { return typed(key, out, "a number"); }
  bool flag(std::string_view key, bool& out) { return typed(key, out, "true or false"); }

  void fail(const std::string& what) { errors_.push_back(where_ + ": " + what); }
  const std::string& where() const { return where_; }

  // Reports every member that nothing has read.
  void finish() {
    if (!object_.is_object()) return;
    for (auto it = object_.begin(); it != object_.end(); ++it)
      if (std::find(read_.begin(), read_.end(), &*it) == read_.end())
        fail("unknown key \"" + it.key() + "\"");
  }

 private:
  template <class T>
  bool typed(std::string_view key, T& out, const char* kind) {
    const nlohmann::json* v = get(key);
    if (!v) return false;
    bool ok = false;
    if constexpr (std::is_same_v<T, std::string>) ok = v->is_string();
    if constexpr (std::is_same_v<T, float>) ok = v->is_number();
    if constexpr (std::is_same_v<T, bool>) ok = v->is_boolean();
    if (!ok) {
      fail("\"" + std::string(key) + "\" must be " + kind);
      return false;
    }
    out = v->get<T>();
    return true;
  }

  const nlohmann::json& object_;
  std::string where_;
  std::vector<std::string>& errors_;
  // The members read, by address: copying each key read into a set was a good part of building
  // a scene in a browser.
  std::vector<const nlohmann::json*> read_;
};

}  // namespace plat
