// The trace: one JSON object a line for everything the game shows, writes, plays and stores.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

class Trace {
 public:
  Trace() = default;
  explicit Trace(std::FILE* out) : out_(out) {}
  bool on() const { return out_ != nullptr; }

  // Builds one event; nothing is written until end().
  class Event {
   public:
    Event(Trace& t, double time, unsigned long long frame, std::string_view scene,
          std::string_view ev);
    Event& str(std::string_view key, std::string_view value);
    Event& num(std::string_view key, double value);
    Event& raw(std::string_view key, std::string_view json);
    void end();

   private:
    Trace& trace_;
    std::string line_;
  };

  void write(const std::string& line);
  void flush();

 private:
  std::FILE* out_ = nullptr;
};

// Appends `s` as a JSON string; bytes that are not valid UTF-8 become U+FFFD, so that every
// line stays valid JSON whatever a stored string or a file holds.
void appendJsonString(std::string& out, std::string_view s);
std::string formatNumber(double v);
// `s` in quotes for a message, cut to at most `limit` bytes (on a character boundary) with its
// full length after it: a message never echoes a huge input whole.
std::string quote(std::string_view s, std::size_t limit = 200);

}  // namespace plat
