#include "platform/audio.hpp"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace plat {
namespace {

std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

std::optional<double> wavLength(const std::vector<unsigned char>& d) {
  std::size_t pos = 12;
  std::uint32_t byteRate = 0;
  while (pos + 8 <= d.size()) {
    std::uint32_t size = le32(&d[pos + 4]);
    if (std::memcmp(&d[pos], "fmt ", 4) == 0 && pos + 8 + 12 <= d.size()) {
      byteRate = le32(&d[pos + 8 + 8]);
    } else if (std::memcmp(&d[pos], "data", 4) == 0) {
      if (byteRate == 0) return std::nullopt;
      return double(size) / byteRate;
    }
    pos += 8 + size + (size & 1);
  }
  return std::nullopt;
}

std::optional<double> oggLength(const std::vector<unsigned char>& d) {
  // Sample rate from the Vorbis identification header in the first page.
  if (d.size() < 58 || std::memcmp(&d[0], "OggS", 4) != 0) return std::nullopt;
  std::size_t segs = d[26];
  std::size_t body = 27 + segs;
  if (body + 16 > d.size() || std::memcmp(&d[body], "\x01vorbis", 7) != 0) return std::nullopt;
  std::uint32_t rate = le32(&d[body + 12]);
  if (rate == 0) return std::nullopt;
  // Granule position of the last page is the total sample count.
  for (std::size_t i = d.size() >= 27 ? d.size() - 27 : 0; i + 27 <= d.size(); --i) {
    if (std::memcmp(&d[i], "OggS", 4) == 0) {
      std::uint64_t g = 0;
      for (int b = 7; b >= 0; --b)
        g = (g << 8) | d[i + 6 + std::size_t(b)];
      return double(g) / rate;
    }
    if (i == 0) break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> clipLength(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  if (d.size() >= 12 && std::memcmp(&d[0], "RIFF", 4) == 0 && std::memcmp(&d[8], "WAVE", 4) == 0)
    return wavLength(d);
  return oggLength(d);
}

void SilentAudio::play(Sound& s, const std::string& file, double clock) {
  auto it = lengths_.find(file);
  if (it == lengths_.end()) it = lengths_.emplace(file, clipLength(file).value_or(0.0)).first;
  s.playing = true;
  s.endsAt = clock + it->second;
}

}  // namespace plat
