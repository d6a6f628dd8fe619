// The key-value file of the progress store: a small text file, read and written whole.
//
//   onemore-progress 1
//   CRC i KEY NUMBER              a progress integer
//   CRC s KEY TEXT                a progress string
//   CRC t TABLE KEY TEXT          a row of a table beside the progress (read marks, settings)
//   CRC x KEY KIND VALUE WHY AT   a progress entry the game could not use, kept apart
//   CRC b KEY...                  the keys last written together (a save)
//   end COUNT CRC
//
// Each entry line starts with the CRC-32 of the rest of the line, so that a damaged line costs
// that entry only. The end line counts the entries and carries the CRC-32 of every byte before
// it: a file cut short, or pieced together from two, is known as damaged. Fields are separated
// by one space; bytes up to the space, '%' and DEL are written as %HH, anything else as it is.
// Entries of a kind this version does not know are kept as they are, line for line. A key has one
// entry: two entries of one key are damage, and neither is read. Lines may end in CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::keyfile {

inline constexpr std::string_view kMagic = "onemore-progress";
inline constexpr int kVersion = 1;

struct Entry {
  std::string kind;                 // "i", "s", "t", "x", or one this version does not know
  std::vector<std::string> fields;  // after the kind, unescaped
  std::string raw;                  // the line after its CRC, as read (kept for unknown kinds)
};

struct Parsed {
  enum class State {
    Good,     // every line whole, the end line matches
    Damaged,  // some of it cannot be trusted: `entries` holds the lines that are whole
    Newer,    // written in a version of the format this one does not know: `entries` holds the
              // whole lines as this version reads them
  };
  State state = State::Good;
  int version = 0;
  std::vector<Entry> entries;  // in file order
  std::string why;             // what is wrong, when not Good (for the log)
};

std::uint32_t crc32(std::string_view bytes);
std::string escape(std::string_view field);
// False when a '%' is not followed by two hexadecimal digits.
bool unescape(std::string_view field, std::string& out);

// One entry's line (with its CRC and the line break).
std::string line(const Entry& e);
// A whole file of these entries: the first line, the entries in order, the end line.
std::string encode(const std::vector<Entry>& entries);
Parsed parse(std::string_view bytes);

}  // namespace plat::keyfile
