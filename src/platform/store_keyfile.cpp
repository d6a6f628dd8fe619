// The progress store in a key-value file (platform/keyfile.hpp), for builds without SQLite. The
// file is read whole at open and written whole at each write: into a new file beside it, then
// renamed over it, so that whatever stops a write leaves the last whole file in place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

#include "platform/disk.hpp"
#include "platform/keyfile.hpp"
#include "platform/notice_keys.hpp"
#include "platform/store_file.hpp"
#include "platform/trace.hpp"

namespace plat::storefile {

namespace {

using keyfile::Entry;

// What the file holds, as the game uses it.
struct Contents {
  Values values;
  Tables tables;
  std::vector<std::string> together;  // the keys last written in one batch
  std::vector<Entry> apart;           // progress entries the game could not use, set apart
  std::vector<Entry> unknown;         // entries of kinds this version does not know, as read
};

std::vector<Entry> entriesOf(const Contents& c) {
  std::vector<Entry> out;
  for (const auto& [k, v] : c.values) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) {
      out.push_back({"i", {k, std::to_string(*i)}, ""});
    } else {
      out.push_back({"s", {k, std::get<std::string>(v)}, ""});
    }
  }
  if (!c.together.empty()) out.push_back({"b", c.together, ""});
  out.insert(out.end(), c.apart.begin(), c.apart.end());
  for (const auto& [t, rows] : c.tables)
    for (const auto& [k, v] : rows)
      out.push_back({"t", {t, k, v}, ""});
  out.insert(out.end(), c.unknown.begin(), c.unknown.end());
  return out;
}

std::optional<std::int64_t> number(const std::string& s) {
  if (s.empty() || s.size() > 20) return std::nullopt;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// The entries as the game reads them; those it cannot use come back as entries to set apart.
void interpret(const std::vector<Entry>& entries, const storage::KindOf& kinds, Contents& c,
               std::vector<Entry>& bad) {
  auto setApart = [&](const Entry& e, std::string why) {
    bad.push_back({"x", {e.fields[0], e.kind, e.fields[1], std::move(why), stamp()}, ""});
  };
  for (const Entry& e : entries) {
    if ((e.kind == "i" || e.kind == "s") && e.fields.size() == 2) {
      const std::string& key = e.fields[0];
      std::optional<storage::Kind> want;
      if (kinds) want = kinds(key);
      if (e.kind == "s") {
        if (want == storage::Kind::Int) {
          setApart(e, "a string where an integer belongs");
        } else {
          c.values[key] = e.fields[1];
        }
        continue;
      }
      std::optional<std::int64_t> n = number(e.fields[1]);
      if (!n) {
        setApart(e, "not a number: " + quote(e.fields[1], 40));
      } else if (*n < std::numeric_limits<std::int32_t>::min() ||
                 *n > std::numeric_limits<std::int32_t>::max()) {
        setApart(e, "the integer " + std::to_string(*n) + " is out of range");
      } else if (want == storage::Kind::String) {
        setApart(e, "an integer where a string belongs");
      } else {
        c.values[key] = static_cast<std::int32_t>(*n);
      }
    } else if (e.kind == "t" && e.fields.size() == 3) {
      c.tables[e.fields[0]][e.fields[1]] = e.fields[2];
    } else if (e.kind == "b" && !e.fields.empty()) {
      c.together = e.fields;
    } else if (e.kind == "x" && e.fields.size() == 5) {
      c.apart.push_back(e);
    } else {
      c.unknown.push_back(e);
    }
  }
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

class KeyFile final : public File {
 public:
  KeyFile(std::string file, Contents c, mode_t mode, const storage::KindOf& kinds)
      : file_(std::move(file)), c_(std::move(c)), mode_(mode), kinds_(kinds) {
    remember();
  }

  Outcome write(const Change& change, bool durable, std::optional<Values>& fresh) override {
    lookAgain(fresh);
    Contents next = c_;
    for (const auto& [k, v] : change.values)
      next.values[k] = v;
    for (const Row& r : change.rows)
      next.tables[r.table][r.key] = r.value;
    if (!change.together.empty()) next.together = change.together;
    Outcome o = writeWhole(file_, keyfile::encode(entriesOf(next)), durable, mode_);
    if (!o.ok()) return o;
    c_ = std::move(next);
    remember();
    return {};
  }

  Outcome changed(std::optional<Values>& fresh) override {
    lookAgain(fresh);
    return {};
  }

  Where where() const override { return whereNow(file_, seen_); }

  Outcome keepCopy() override {
    const std::string bytes = keyfile::encode(entriesOf(c_));
    if (keyfile::parse(bytes).state != keyfile::Parsed::State::Good)
      return {Fault::Other, "the copy does not read back", "it was refused"};
    return writeWhole(copyName(file_), bytes, true, mode_);
  }

 private:
  void remember() {
    if (::stat(file_.c_str(), &seen_) != 0) seen_ = {};
  }

  // Another program wrote the file: what it holds now is what the next write starts from. A file
  // that is not whole is not read; the next write puts a whole one in its place.
  void lookAgain(std::optional<Values>& fresh) {
    struct stat now {};
    if (::stat(file_.c_str(), &now) != 0 || sameFile(now, seen_)) return;
    std::string bytes;
    if (!readWhole(file_, bytes).ok()) return;
    seen_ = now;
    keyfile::Parsed p = keyfile::parse(bytes);
    if (p.state != keyfile::Parsed::State::Good) return;
    Contents c;
    std::vector<Entry> bad;
    interpret(p.entries, kinds_, c, bad);
    c.apart.insert(c.apart.end(), bad.begin(), bad.end());
    c_ = std::move(c);
    fresh = c_.values;
  }

  std::string file_;
  Contents c_;  // what the file holds
  mode_t mode_;
  storage::KindOf kinds_;
  struct stat seen_ {};
};

// The copy of the last good store beside `file`, as far as it can be read.
Contents readCopy(const std::string& file, const storage::KindOf& kinds) {
  Contents c;
  std::string bytes;
  if (!readWhole(copyName(file), bytes).ok()) return c;
  keyfile::Parsed p = keyfile::parse(bytes);
  if (p.state == keyfile::Parsed::State::Newer) return c;
  std::vector<Entry> bad;
  interpret(p.entries, kinds, c, bad);
  return c;
}

struct KeyFileOpener {
  KeyFileOpener(const Place& p, const storage::KindOf& k) : place(p), file(p.file), kinds(k) {}
  const Place& place;
  const std::string file;
  const storage::KindOf& kinds;
  std::unique_ptr<Opened> out = std::make_unique<Opened>();
  Values values;          // read so far
  bool salvaged = false;  // the file is a new one, made from a damaged one

  void fallBack(std::string_view text, const std::string& why, const std::string& detail) {
    out->fallBack(text, why, detail);
    out->values = std::move(values);
  }
  void fallBackOn(const Outcome& o, const std::string& detail) {
    Reason r = openReason(o.fault);
    fallBack(r.notice, r.words, file + ": " + detail);
  }

  void openFile() {
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    Contents c;
    std::vector<Entry> bad;
    mode_t mode = 0644;
    if (exists) {
      std::string bytes;
      Outcome r = readWhole(file, bytes);
      if (!r.ok()) return fallBackOn(r, r.detail);
      keyfile::Parsed p = keyfile::parse(bytes);
      if (p.state == keyfile::Parsed::State::Newer) {
        // Read, never written: this version would drop what the newer one keeps.
        interpret(p.entries, kinds, c, bad);
        values = std::move(c.values);
        out->tables = std::move(c.tables);
        return fallBack(notice::kStoreNewer,
                        "it was written by a newer version of the game (" + p.why + ")", file);
      }
      if (p.state == keyfile::Parsed::State::Damaged) return damaged(p);
      interpret(p.entries, kinds, c, bad);
      values = c.values;
      // A file without write permission is left alone, though its folder would take a new one.
      const int fd = Disk::current().open(file.c_str(), O_RDWR | O_CLOEXEC, 0);
      if (fd < 0) return fallBackOn(failure("opening it to write", errno), "");
      Disk::current().close(fd);
      mode = st.st_mode & 07777;
      if (!c.unknown.empty())
        out->info("the progress store holds " + std::to_string(c.unknown.size()) +
                      " entries of a kind this version does not know; they are kept as they are",
                  file);
    }
    // Written back at once: a file that cannot take writes is known now, not at the first save,
    // and what is set apart is in the file before the game goes on without it. (This also
    // replaces the new file a write cut off before its rename left behind.)
    Contents kept = c;
    kept.apart.insert(kept.apart.end(), bad.begin(), bad.end());
    Outcome w = writeWhole(file, keyfile::encode(entriesOf(kept)), false, mode);
    if (!w.ok()) return fallBackOn(w, w.detail);
    if (!bad.empty()) setApart(bad);
    out->copyDue = !c.values.empty();
    out->values = std::move(c.values);
    out->tables = std::move(c.tables);
    out->file = std::make_unique<KeyFile>(file, std::move(kept), mode, kinds);
  }

  void setApart(const std::vector<Entry>& bad) {
    std::string list;
    for (std::size_t i = 0; i < bad.size() && i < 5; ++i)
      list += (i ? ", " : "") + quote(bad[i].fields[0], 40) + " (" + bad[i].fields[3] + ")";
    if (bad.size() > 5) list += " and " + std::to_string(bad.size() - 5) + " more";
    out->tell(notice::kStoreRowsSkipped,
              std::to_string(bad.size()) +
                  " entries of the progress store cannot be used; they were set apart in its "
                  "file and the rest kept: " +
                  list,
              file);
  }

  // A damaged file: its whole entries, and what the copy of the last good store adds, go into a
  // new file, put in its place; the damaged one stays beside it.
  void damaged(const keyfile::Parsed& p) {
    if (salvaged)
      return fallBack(notice::kStoreDamagedKept,
                      "the store made from a damaged one is damaged as well (" + p.why + ")", file);
    Contents c;
    std::vector<Entry> bad;
    interpret(p.entries, kinds, c, bad);
    std::size_t copied = 0;
    for (const Entry& e : p.entries)
      copied += (e.kind == "i" || e.kind == "s") && e.fields.size() == 2;

    const Contents copy = readCopy(file, kinds);
    const Restored back = fromCopy(c.values, c.tables, copy.values, copy.tables, copy.together);
    std::vector<Entry> entries = p.entries;
    if (back.count() > 0) {
      // The copy's values stand in for entries of the same keys.
      std::erase_if(entries, [&](const Entry& e) {
        return (e.kind == "i" || e.kind == "s") && e.fields.size() == 2 &&
               back.values.count(e.fields[0]);
      });
      Contents more;
      more.values = back.values;
      more.tables = back.tables;
      for (const Entry& e : entriesOf(more))
        entries.push_back(e);
      for (const auto& [k, v] : back.values)
        c.values[k] = v;
    }
    values = c.values;

    const std::string tmp = file + ".salvage";
    const mode_t mode = place.existed ? place.where.st_mode & 07777 : 0644;
    Outcome w = writeNew(tmp, keyfile::encode(entries), true, mode);
    if (!w.ok())
      return fallBack(notice::kStoreDamagedKept,
                      "it is damaged (" + p.why + ") and its entries could not be copied (" +
                          openReason(w.fault).words + ")",
                      file + ": " + w.detail);
    std::string aside, err;
    if (!replace(tmp, aside, err)) {
      ::unlink(tmp.c_str());
      return fallBack(notice::kStoreDamagedKept,
                      "it is damaged (" + p.why + ") and could not be moved aside (" + err + ")",
                      file);
    }
    // A damaged line may have held any key: what came back is what could be read.
    const std::string_view told = copied > 0     ? notice::kStoreSalvaged
                                  : back.count() ? notice::kStoreRestored
                                                 : notice::kStoreUnreadable;
    out->tell(told,
              "the progress store was damaged (" + p.why + "); " + std::to_string(copied) +
                  " readable entries" + back.words() +
                  " were copied into a new store and the damaged file kept beside it",
              file + " is damaged; moved it to " + aside);
    salvaged = true;
    openFile();
  }

  // Puts `tmp` in the place of the damaged file and the damaged file at `aside`. No other
  // instance of the game has it open: this one holds its lock.
  bool replace(const std::string& tmp, std::string& aside, std::string& err) {
    struct stat now {};
    if (::stat(file.c_str(), &now) != 0 ||
        (place.existed && (now.st_dev != place.where.st_dev || now.st_ino != place.where.st_ino))) {
      err = "it was replaced while it was being read";
      return false;
    }
    aside = asideName(file, {});
    // A second name for the damaged file first, so that at every moment one of the two files
    // lies at the path (where links cannot be made, as in the browser's folder, a rename).
    const bool linked = ::link(file.c_str(), aside.c_str()) == 0;
    if (!linked && Disk::current().rename(file.c_str(), aside.c_str()) != 0) {
      err = std::strerror(errno);
      return false;
    }
    if (Disk::current().rename(tmp.c_str(), file.c_str()) != 0) {
      err = std::strerror(errno);
      if (linked) {
        ::unlink(aside.c_str());
      } else {
        Disk::current().rename(aside.c_str(), file.c_str());
      }
      return false;
    }
    syncFolder(file);
    return true;
  }
};

}  // namespace

std::unique_ptr<Opened> openKeyFile(const Place& place, const storage::KindOf& kinds) {
  KeyFileOpener o(place, kinds);
  o.openFile();
  return std::move(o.out);
}

Values readKeyFile(const Place& place, const storage::KindOf& kinds) {
  std::string bytes;
  if (!readWhole(place.file, bytes).ok()) return {};
  keyfile::Parsed p = keyfile::parse(bytes);
  Contents c;
  std::vector<Entry> bad;
  interpret(p.entries, kinds, c, bad);
  return std::move(c.values);
}

}  // namespace plat::storefile
