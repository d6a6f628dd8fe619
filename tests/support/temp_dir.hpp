// A folder of a test's own under the system's temporary folder, removed with all in it, and a
// file's bytes read and written whole.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testing_support {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string p = (std::filesystem::temp_directory_path() / "onemore-test-XXXXXX").string();
    if (!mkdtemp(p.data())) throw std::runtime_error("cannot make a temporary folder " + p);
    path = p;
  }
  ~TempDir() {
    std::error_code ec;
    // A test may have taken its write permission away.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

inline std::string bytesOf(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void writeBytes(const std::filesystem::path& f, const std::string& b) {
  std::ofstream(f, std::ios::binary | std::ios::trunc) << b;
}

}  // namespace testing_support
