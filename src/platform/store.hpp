// The progress store: integers and strings by key, kept in memory and, for a file store, written
// through to SQLite one transaction per write.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace plat {

class Store {
 public:
  using Value = std::variant<std::int32_t, std::string>;
  enum class Kind { Int, String };
  // The kind a key must have, or nothing for a key the game does not know.
  using KindOf = std::function<std::optional<Kind>(std::string_view)>;
  using Observer = std::function<void(std::string_view key, const Value&)>;

  Store();
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // A store that lives only as long as the process.
  static std::unique_ptr<Store> memory();
  // Opens or creates the file. A file that cannot be opened, is damaged or holds a key of the
  // wrong kind is moved aside (never overwritten) and an empty store is started in its place; what
  // happened is appended to `messages`. Falls back to memory when the file cannot be used at all.
  static std::unique_ptr<Store> open(const std::string& path, const KindOf& kinds,
                                     std::vector<std::string>& messages);
  // The default file in the player's data folder.
  static std::string defaultPath();

  void setInt(std::string_view key, std::int32_t value);
  void setString(std::string_view key, std::string_view value);
  std::int32_t getInt(std::string_view key) const;    // 0 when absent or not an integer
  std::string getString(std::string_view key) const;  // empty when absent or not a string
  bool has(std::string_view key) const;

  // Groups the writes made while it lives into one transaction, so that they reach the file
  // together or not at all (the save slot's three keys).
  class Batch {
   public:
    explicit Batch(Store& s);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Store& store_;
    bool open_ = false;
  };

  // What the game keeps beyond the progress keys (read marks, settings, the loop record): named
  // tables of strings, in the same file but apart from the keys, never in the save slot and never
  // seen by the observer.
  using Table = std::map<std::string, std::string, std::less<>>;
  void put(std::string_view table, std::string_view key, std::string_view value);
  const Table& table(std::string_view table) const;

  void setObserver(Observer o) { observer_ = std::move(o); }
  // Called when a write could not reach the file; the value is kept in memory.
  void setErrorSink(std::function<void(const std::string&)> s) { errors_ = std::move(s); }
  const std::map<std::string, Value, std::less<>>& values() const { return values_; }
  const std::string& path() const { return path_; }

 private:
  void write(std::string_view key, Value value);
  bool persist(std::string_view key, const Value& value);
  void closeDb();

  std::map<std::string, Value, std::less<>> values_;
  std::map<std::string, Table, std::less<>> tables_;
  sqlite3_stmt* putRow_ = nullptr;
  Observer observer_;
  std::function<void(const std::string&)> errors_;
  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
};

}  // namespace plat
