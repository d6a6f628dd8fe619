// What the platform tells the player when it cannot do what it should (the progress store, scene
// loading), by the key of the game's text for it: the game says it in words (in its shared
// texts), the platform holds none.
#pragma once

#include <array>
#include <string_view>

namespace plat::notice {

// Opening the progress store.
inline constexpr std::string_view kStoreFull = "notice.store.full";
inline constexpr std::string_view kStoreIoError = "notice.store.io.error";
inline constexpr std::string_view kStoreReadOnly = "notice.store.read.only";
inline constexpr std::string_view kStoreNewer = "notice.store.newer";
inline constexpr std::string_view kStoreNotAFile = "notice.store.not.a.file";
inline constexpr std::string_view kStoreCannotOpen = "notice.store.cannot.open";
inline constexpr std::string_view kStoreBusy = "notice.store.busy";
inline constexpr std::string_view kStoreRunning = "notice.store.running";
inline constexpr std::string_view kStoreForeign = "notice.store.foreign";
inline constexpr std::string_view kStoreLockUnusable = "notice.store.lock.unusable";
inline constexpr std::string_view kStoreLeftover = "notice.store.leftover";
// A damaged store: how much of it came back.
inline constexpr std::string_view kStoreSalvagedAll = "notice.store.salvaged.all";
inline constexpr std::string_view kStoreSalvaged = "notice.store.salvaged";
inline constexpr std::string_view kStoreRestored = "notice.store.restored";
inline constexpr std::string_view kStoreUnreadable = "notice.store.unreadable";
inline constexpr std::string_view kStoreDamagedKept = "notice.store.damaged.kept";
inline constexpr std::string_view kStoreRowsSkipped = "notice.store.rows.skipped";

// The file at the store's path changed under the running game.
inline constexpr std::string_view kStoreReplaced = "notice.store.replaced";
inline constexpr std::string_view kStoreGone = "notice.store.gone";

// A write during play that did not reach the file (it is tried again).
inline constexpr std::string_view kWriteFull = "notice.write.full";
inline constexpr std::string_view kWriteBusy = "notice.write.busy";
inline constexpr std::string_view kWriteFailed = "notice.write.failed";

// A scene that cannot be loaded.
inline constexpr std::string_view kSceneFailed = "notice.scene.failed";
inline constexpr std::string_view kSceneFailedHome = "notice.scene.failed.home";

// Every key above, for the data check (the game must have a text for each, and the font must draw
// it).
inline constexpr std::array kAll = {
    kStoreFull,        kStoreIoError,     kStoreReadOnly, kStoreNewer,     kStoreNotAFile,
    kStoreCannotOpen,  kStoreBusy,        kStoreRunning,  kStoreForeign,   kStoreLockUnusable,
    kStoreLeftover,    kStoreSalvagedAll, kStoreSalvaged, kStoreRestored,  kStoreUnreadable,
    kStoreDamagedKept, kStoreRowsSkipped, kStoreReplaced, kStoreGone,      kWriteFull,
    kWriteBusy,        kWriteFailed,      kSceneFailed,   kSceneFailedHome};

}  // namespace plat::notice
