#include "platform/keyfile.hpp"

#include <array>
#include <charconv>
#include <map>

#include "platform/trace.hpp"

namespace plat::keyfile {

namespace {

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}();

constexpr char kHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

std::string hex8(std::uint32_t v) {
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4)
    out[static_cast<std::size_t>(i)] = kHex[v & 0xf];
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool readHex8(std::string_view s, std::uint32_t& out) {
  if (s.size() != 8) return false;
  out = 0;
  for (char c : s) {
    const int d = hexDigit(c);
    if (d < 0 || (c >= 'A' && c <= 'F')) return false;  // written in lower case only
    out = out << 4 | static_cast<std::uint32_t>(d);
  }
  return true;
}

bool readCount(std::string_view s, std::size_t& out) {
  if (s.empty() || s.size() > 12 || (s.size() > 1 && s[0] == '0')) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

std::vector<std::string_view> split(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t sp = s.find(' ', from);
    out.push_back(s.substr(from, sp == std::string_view::npos ? sp : sp - from));
    if (sp == std::string_view::npos) return out;
    from = sp + 1;
  }
}

std::string header() {
  return std::string(kMagic) + " " + std::to_string(kVersion) + "\n";
}

// An entry line without its line break: "CRC REST" with the CRC of REST.
bool readEntry(std::string_view text, Entry& e) {
  if (text.size() < 10 || text[8] != ' ') return false;
  std::uint32_t crc = 0;
  if (!readHex8(text.substr(0, 8), crc)) return false;
  const std::string_view rest = text.substr(9);
  if (crc32(rest) != crc) return false;
  std::vector<std::string_view> parts = split(rest);
  if (parts[0].empty()) return false;
  e.kind.assign(parts[0]);
  e.fields.clear();
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string f;
    if (!unescape(parts[i], f)) return false;
    e.fields.push_back(std::move(f));
  }
  e.raw.assign(rest);
  return true;
}

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes)
    c = kCrcTable[(c ^ static_cast<unsigned char>(ch)) & 0xffu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string escape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (char ch : field) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == '%' || c == 0x7f) {
      out += '%';
      out += kUpperHex[c >> 4];
      out += kUpperHex[c & 0xf];
    } else {
      out += ch;
    }
  }
  return out;
}

bool unescape(std::string_view field, std::string& out) {
  out.clear();
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    const int hi = i + 1 < field.size() ? hexDigit(field[i + 1]) : -1;
    const int lo = i + 2 < field.size() ? hexDigit(field[i + 2]) : -1;
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi << 4 | lo);
    i += 2;
  }
  return true;
}

std::string line(const Entry& e) {
  std::string rest = e.raw;
  if (rest.empty()) {
    rest = e.kind;
    for (const std::string& f : e.fields)
      rest += " " + escape(f);
  }
  return hex8(crc32(rest)) + " " + rest + "\n";
}

std::string encode(const std::vector<Entry>& entries) {
  std::string out = header();
  for (const Entry& e : entries)
    out += line(e);
  const std::uint32_t crc = crc32(out);
  out += "end " + std::to_string(entries.size()) + " " + hex8(crc) + "\n";
  return out;
}

Parsed parse(std::string_view given) {
  Parsed p;
  // A line break written as CR LF (a file that went through an editor or a copy that converts
  // them) is a line break: no field holds a raw CR, every byte up to the space is escaped.
  std::string plain;
  std::string_view bytes = given;
  if (given.find("\r\n") != std::string_view::npos) {
    plain.reserve(given.size());
    for (std::size_t i = 0; i < given.size(); ++i)
      if (given[i] != '\r' || i + 1 == given.size() || given[i + 1] != '\n') plain += given[i];
    bytes = plain;
  }
  if (bytes.empty()) {
    p.state = Parsed::State::Damaged;
    p.why = "it is empty";
    return p;
  }
  // The first line: the name of the format and its version.
  std::size_t at = bytes.find('\n');
  const std::string_view first = bytes.substr(0, at);
  const std::string prefix = std::string(kMagic) + " ";
  bool headed = false;
  if (at != std::string_view::npos && first.substr(0, prefix.size()) == prefix) {
    const std::string_view v = first.substr(prefix.size());
    std::size_t n = 0;
    if (readCount(v, n) && n >= 1) {
      headed = true;
      p.version = n > 1000000 ? 1000000 : static_cast<int>(n);
      if (n > static_cast<std::size_t>(kVersion)) {
        p.state = Parsed::State::Newer;
        p.why = "it is in version " + std::string(v) + " of the format";
      }
    }
  }
  std::size_t from = at == std::string_view::npos ? bytes.size() : at + 1;

  std::size_t bad = 0;
  bool cut = false, ended = false, endMatches = false, after = false;
  while (from < bytes.size()) {
    at = bytes.find('\n', from);
    if (at == std::string_view::npos) {
      cut = true;  // a last line without its line break: the file ends inside it
      break;
    }
    const std::string_view text = bytes.substr(from, at - from);
    const std::size_t begin = from;
    from = at + 1;
    if (ended) {
      after = true;
      ++bad;
      continue;
    }
    if (text.substr(0, 4) == "end ") {
      std::vector<std::string_view> parts = split(text);
      std::size_t count = 0;
      std::uint32_t crc = 0;
      ended = true;
      endMatches = parts.size() == 3 && readCount(parts[1], count) && readHex8(parts[2], crc) &&
                   count == p.entries.size() + bad && crc == crc32(bytes.substr(0, begin));
      continue;
    }
    Entry e;
    if (readEntry(text, e)) {
      p.entries.push_back(std::move(e));
    } else {
      ++bad;
    }
  }
  if (p.state == Parsed::State::Newer) return p;  // its whole lines, as this version reads them

  // A key is in the file once: of two entries for one key neither can be trusted.
  std::map<std::string, int, std::less<>> seen;
  auto keyOf = [](const Entry& e) -> std::string {
    using namespace std::string_literals;
    if ((e.kind == "i" || e.kind == "s") && e.fields.size() == 2) return "p\0"s + e.fields[0];
    if (e.kind == "t" && e.fields.size() == 3) return "t\0"s + e.fields[0] + '\0' + e.fields[1];
    return {};
  };
  for (const Entry& e : p.entries)
    if (std::string k = keyOf(e); !k.empty()) ++seen[k];
  std::string twice;
  const std::size_t before = p.entries.size();
  std::erase_if(p.entries, [&](const Entry& e) {
    const std::string k = keyOf(e);
    if (k.empty() || seen[k] < 2) return false;
    if (twice.empty()) twice = e.fields[e.kind == "t" ? 1 : 0];
    return true;
  });
  bad += before - p.entries.size();

  std::string why;
  if (!headed) {
    why = p.entries.empty() ? "it is not a progress store" : "its first line is not the store's";
  } else if (cut || !ended) {
    why = "it was cut short";
  } else if (after) {
    why = "it goes on after its end line";
  } else if (!twice.empty()) {
    why = "the key " + quote(twice) + " is written more than once";
  } else if (bad > 0) {
    why = std::to_string(bad) + (bad == 1 ? " line is" : " lines are") + " damaged";
  } else if (!endMatches) {
    why = "its end line does not match its entries";
  }
  if (!why.empty()) {
    p.state = Parsed::State::Damaged;
    p.why = std::move(why);
  }
  return p;
}

}  // namespace plat::keyfile
