/*
 * Builds JSON lines in memory and writes them to a C stream, with helpers that escape strings and
 * print numbers. An event's constructor opens an object with its common fields, str, num and raw
 * append members to the same buffer, and end closes it and passes the whole line to the trace.
 * Without a stream the line is still built, then dropped.
 */
#include "platform/trace.hpp"

#include <cmath>
#include <cstdio>

namespace plat {

namespace {

// The length of the valid UTF-8 sequence that starts s[i], or 0 when it is not one.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the first continuation byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // E0 80 80 would spell a character in more bytes than it needs; starting at A0 refuses that,
    // as 90 does after F0.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // Refuses a sequence cut off by the end of the string before the reads below could pass it.
  if (i + n > s.size()) return 0;
  if (at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  return n;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      if (std::size_t n = utf8Length(s, i)) {
        out.append(s.substr(i, n));
        i += n;
      } else {
        out += "\\ufffd";
        // Skips only the one bad byte, so a valid character right after it is kept.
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
  std::size_t cut = limit;
  // s[cut] is the first byte left out; a continuation byte there means the cut splits a character.
  // With limit 4, "abcé" backs up to 3.
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
    --cut;
  return "\"" + std::string(s.substr(0, cut)) + "\"... (" + std::to_string(s.size()) + " bytes)";
}

std::string formatNumber(double v) {
  // JSON has no spelling for NaN or infinity.
  if (!std::isfinite(v)) return "null";
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string s = buf;
  // 0.25 prints as 0.250000 and becomes 0.25; 0.0000001 prints as 0.000000 and ends as 0 once its
  // point goes too.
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

// The value goes in unescaped, so it must already be complete JSON without a line break.
Trace::Event& Trace::Event::raw(std::string_view key, std::string_view json) {
  line_ += ',';
  appendJsonString(line_, key);
  line_ += ':';
  line_ += json;
  return *this;
}

// Call it once and last: members added later would land after the closing brace.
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
