// What the fuzz targets share: a private folder that goes away at exit, and file writing.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#ifndef FUZZ_SOURCE_ASSETS
#error "FUZZ_SOURCE_ASSETS must name the shipped assets folder"
#endif

namespace fuzz {

namespace fs = std::filesystem;

// A fresh folder under $TMPDIR, removed when the process exits normally.
inline fs::path privateDir(const char* tag) {
  std::string pattern = (fs::temp_directory_path() / (std::string("onemore-") + tag + "-XXXXXX"));
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  static fs::path made;  // one private folder per process
  made = pattern;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(made, ec);
  });
  return made;
}

inline void writeFile(const fs::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", file.c_str());
    std::abort();
  }
}

// Stops the run as a finding: the harness saw the code break one of its own promises.
[[noreturn]] inline void broken(const std::string& what) {
  std::fprintf(stderr, "fuzz: broken promise: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz
