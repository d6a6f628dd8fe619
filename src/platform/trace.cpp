/*
 * Builds each trace event in memory as one line of JSON and passes it to a C FILE in a single
 * write. The Event constructor opens the object with its fixed fields, each added pair brings its
 * own leading comma, and end() closes the brace. So end() must come last and once: it does not
 * clear the line, and an event dropped without it leaves no output.
 */
#include "platform/trace.hpp"

#include <cmath>
#include <cstdio>

#include "platform/utf8.hpp"

namespace plat {

void appendJsonString(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      if (std::size_t n = utf8::sequence(s, i)) {
        out.append(s.substr(i, n));
        i += n;
      } else {
        // Only one byte is skipped, so a valid character right after a bad byte is still kept.
        out += "\\ufffd";
        ++i;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

std::string quote(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return "\"" + std::string(s) + "\"";
  const std::size_t cut = utf8::cut(s, limit);
  return "\"" + std::string(s.substr(0, cut)) + "\"... (" + std::to_string(s.size()) + " bytes)";
}

std::string formatNumber(double v) {
  // JSON has no way to write NaN or infinity.
  if (!std::isfinite(v)) return "null";
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string s = buf;
  // 0.25 prints as 0.250000 and is trimmed to 0.25; 0.0000001 prints as 0.000000 and ends as 0.
  while (!s.empty() && s.back() == '0')
    s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

Trace::Event::Event(Trace& t, double time, unsigned long long frame, std::string_view scene,
                    std::string_view ev)
    : trace_(t) {
  line_.reserve(128);
  line_ += "{\"t\":";
  line_ += formatNumber(time);
  line_ += ",\"frame\":";
  line_ += std::to_string(frame);
  line_ += ",\"scene\":";
  appendJsonString(line_, scene);
  line_ += ",\"ev\":";
  appendJsonString(line_, ev);
}

Trace::Event& Trace::Event::str(std::string_view key, std::string_view value) {
  line_ += ',';
  appendJsonString(line_, key);
  line_ += ':';
  appendJsonString(line_, value);
  return *this;
}

Trace::Event& Trace::Event::num(std::string_view key, double value) {
  return raw(key, formatNumber(value));
}

// The value goes in unescaped, so the caller must pass complete JSON without a line break.
Trace::Event& Trace::Event::raw(std::string_view key, std::string_view json) {
  line_ += ',';
  appendJsonString(line_, key);
  line_ += ':';
  line_ += json;
  return *this;
}

void Trace::Event::end() {
  line_ += "}\n";
  trace_.write(line_);
}

void Trace::write(const std::string& line) {
  if (out_) std::fwrite(line.data(), 1, line.size(), out_);
}

void Trace::flush() {
  if (out_) std::fflush(out_);
}

}  // namespace plat
