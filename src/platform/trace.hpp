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

void appendJsonString(std::string& out, std::string_view s);
std::string formatNumber(double v);

}  // namespace plat
