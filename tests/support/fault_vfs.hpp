// An SQLite VFS over the system's one that fails on demand, the way a full disk, a read-only file
// or a failing drive would. While a FaultVfs lives it is SQLite's default, and the disk the
// key-value store writes through (plat::Disk) fails the same way, so a store of either backend
// opened in a test goes through it; connections opened through it must be closed before it goes.
#pragma once

#include <fcntl.h>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/disk.hpp"

namespace testing_support {

class FaultVfs {
 public:
  // Writes fail as on a full disk: SQLITE_FULL from a write, and no room for SQLite's shared
  // memory file (an I/O error with ENOSPC, as SQLite meets it on a full tmpfs).
  std::atomic<bool> full{false};
  // Reads and writes fail with an I/O error.
  std::atomic<bool> broken{false};
  // Database files open read-only, as a file without write permission does.
  std::atomic<bool> readOnly{false};
  // Writes and syncs that went through.
  std::atomic<int> writes{0};
  std::atomic<int> syncs{0};

  FaultVfs() {
    root_ = sqlite3_vfs_find(nullptr);
    if (!root_) throw std::runtime_error("no SQLite VFS");
    vfs_ = *root_;
    vfs_.zName = "onemore-fault";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + root_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &FaultVfs::open;
    vfs_.xGetLastError = &FaultVfs::lastError;
    if (sqlite3_vfs_register(&vfs_, 1) != SQLITE_OK) throw std::runtime_error("VFS not registered");
    disk_.owner = this;
    before_ = plat::Disk::use(&disk_);
  }
  ~FaultVfs() {
    plat::Disk::use(before_);
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(root_, 1);
  }
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;

 private:
  // The same faults for the key-value store's files.
  struct Disk : plat::Disk {
    FaultVfs* owner = nullptr;
    int open(const char* path, int flags, mode_t mode) override {
      // A file that is there opens read-only; a new one beside it may still be made.
      if (owner->readOnly && (flags & O_ACCMODE) != O_RDONLY && !(flags & O_CREAT)) {
        errno = EACCES;
        return -1;
      }
      return plat::Disk::open(path, flags, mode);
    }
    ssize_t read(int fd, void* buf, std::size_t n) override {
      if (owner->broken) {
        errno = EIO;
        return -1;
      }
      return plat::Disk::read(fd, buf, n);
    }
    ssize_t write(int fd, const void* buf, std::size_t n) override {
      if (owner->full || owner->broken) {
        errno = owner->full ? ENOSPC : EIO;
        return -1;
      }
      ++owner->writes;
      return plat::Disk::write(fd, buf, n);
    }
    int fsync(int fd) override {
      if (owner->broken) {
        errno = EIO;
        return -1;
      }
      ++owner->syncs;
      return plat::Disk::fsync(fd);
    }
  };

  struct File {
    sqlite3_file base;
    FaultVfs* owner;
    sqlite3_file* real;
  };

  static FaultVfs& of(sqlite3_vfs* v) { return *static_cast<FaultVfs*>(v->pAppData); }
  static File& of(sqlite3_file* f) { return *reinterpret_cast<File*>(f); }
  static sqlite3_file* real(sqlite3_file* f) { return of(f).real; }

  static int open(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* out) {
    FaultVfs& self = of(v);
    File& file = of(f);
    file.owner = &self;
    file.real = reinterpret_cast<sqlite3_file*>(&file + 1);
    file.base.pMethods = nullptr;
    const bool db = flags & SQLITE_OPEN_MAIN_DB;
    if (db && self.readOnly)
      flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    int rc = self.root_->xOpen(self.root_, name, file.real, flags, out);
    if (rc != SQLITE_OK) return rc;
    if (db && self.readOnly && out) *out = (*out & ~SQLITE_OPEN_READWRITE) | SQLITE_OPEN_READONLY;
    // The methods of the version the real file has, each passed on.
    self.methods_ = *file.real->pMethods;
    self.methods_.xClose = &FaultVfs::close;
    self.methods_.xRead = &FaultVfs::read;
    self.methods_.xWrite = &FaultVfs::write;
    self.methods_.xTruncate = [](sqlite3_file* x, sqlite3_int64 n) {
      return real(x)->pMethods->xTruncate(real(x), n);
    };
    self.methods_.xSync = [](sqlite3_file* x, int fl) {
      if (of(x).owner->broken) return SQLITE_IOERR_FSYNC;
      ++of(x).owner->syncs;
      return real(x)->pMethods->xSync(real(x), fl);
    };
    self.methods_.xFileSize = [](sqlite3_file* x, sqlite3_int64* n) {
      return real(x)->pMethods->xFileSize(real(x), n);
    };
    self.methods_.xLock = [](sqlite3_file* x, int l) {
      return real(x)->pMethods->xLock(real(x), l);
    };
    self.methods_.xUnlock = [](sqlite3_file* x, int l) {
      return real(x)->pMethods->xUnlock(real(x), l);
    };
    self.methods_.xCheckReservedLock = [](sqlite3_file* x, int* r) {
      return real(x)->pMethods->xCheckReservedLock(real(x), r);
    };
    self.methods_.xFileControl = [](sqlite3_file* x, int op, void* arg) {
      return real(x)->pMethods->xFileControl(real(x), op, arg);
    };
    self.methods_.xSectorSize = [](sqlite3_file* x) {
      return real(x)->pMethods->xSectorSize(real(x));
    };
    self.methods_.xDeviceCharacteristics = [](sqlite3_file* x) {
      return real(x)->pMethods->xDeviceCharacteristics(real(x));
    };
    if (self.methods_.iVersion >= 2) {
      self.methods_.xShmMap = [](sqlite3_file* x, int pg, int sz, int extend, void volatile** p) {
        if (of(x).owner->full) {
          errno = ENOSPC;
          return SQLITE_IOERR_SHMSIZE;
        }
        return real(x)->pMethods->xShmMap(real(x), pg, sz, extend, p);
      };
      self.methods_.xShmLock = [](sqlite3_file* x, int o, int n, int fl) {
        return real(x)->pMethods->xShmLock(real(x), o, n, fl);
      };
      self.methods_.xShmBarrier = [](sqlite3_file* x) { real(x)->pMethods->xShmBarrier(real(x)); };
      self.methods_.xShmUnmap = [](sqlite3_file* x, int del) {
        return real(x)->pMethods->xShmUnmap(real(x), del);
      };
    }
    if (self.methods_.iVersion >= 3) {
      // No memory-mapped reads: every read goes through read().
      self.methods_.xFetch = [](sqlite3_file*, sqlite3_int64, int, void** p) {
        *p = nullptr;
        return SQLITE_OK;
      };
      self.methods_.xUnfetch = [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; };
    }
    file.base.pMethods = &self.methods_;
    return SQLITE_OK;
  }

  static int close(sqlite3_file* f) {
    int rc = real(f)->pMethods->xClose(real(f));
    f->pMethods = nullptr;
    return rc;
  }
  static int read(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
    if (of(f).owner->broken) return SQLITE_IOERR_READ;
    return real(f)->pMethods->xRead(real(f), buf, n, at);
  }
  static int write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
    FaultVfs& self = *of(f).owner;
    if (self.full) {
      errno = ENOSPC;
      return SQLITE_FULL;
    }
    if (self.broken) return SQLITE_IOERR_WRITE;
    ++self.writes;
    return real(f)->pMethods->xWrite(real(f), buf, n, at);
  }
  static int lastError(sqlite3_vfs* v, int n, char* buf) {
    FaultVfs& self = of(v);
    if (self.full) return ENOSPC;
    return self.root_->xGetLastError ? self.root_->xGetLastError(self.root_, n, buf) : 0;
  }

  Disk disk_;
  plat::Disk* before_ = nullptr;
  sqlite3_vfs* root_ = nullptr;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods methods_{};
};

}  // namespace testing_support
