// The system calls the key-value store makes on its files, replaceable as a whole (as SQLite's
// VFS is), so that a test can make a disk fill up, fail or refuse writes. Each returns what the
// system call does, with errno set on failure.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace plat {

class Disk {
 public:
  virtual ~Disk() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t read(int fd, void* buf, std::size_t n);
  virtual ssize_t write(int fd, const void* buf, std::size_t n);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int rename(const char* from, const char* to);

  // The disk in use: the system's, unless a test has put another in its place.
  static Disk& current();
  // Puts `d` in place (nullptr: the system's again) and returns the one it replaces.
  static Disk* use(Disk* d);
};

}  // namespace plat
