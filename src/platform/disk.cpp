#include "platform/disk.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace plat {

namespace {

Disk& systemDisk() {
  static Disk d;
  return d;
}
std::atomic<Disk*> inUse{nullptr};

}  // namespace

int Disk::open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
ssize_t Disk::read(int fd, void* buf, std::size_t n) {
  return ::read(fd, buf, n);
}
ssize_t Disk::write(int fd, const void* buf, std::size_t n) {
  return ::write(fd, buf, n);
}
int Disk::fsync(int fd) {
  return ::fsync(fd);
}
int Disk::close(int fd) {
  return ::close(fd);
}
int Disk::rename(const char* from, const char* to) {
  return std::rename(from, to);
}

Disk& Disk::current() {
  Disk* d = inUse.load();
  return d ? *d : systemDisk();
}

Disk* Disk::use(Disk* d) {
  Disk* before = inUse.exchange(d);
  return before ? before : &systemDisk();
}

}  // namespace plat
