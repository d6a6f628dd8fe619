// The lines the player reads when the platform cannot do what it should: the progress store and
// scene loading. Kept in one place, short, for one line on screen.
#pragma once

#include <array>
#include <string_view>

namespace plat::notice {

// Opening the progress store.
inline constexpr std::string_view kStoreFull = "存档无法写入：磁盘已满，本次进度只保存在内存中";
inline constexpr std::string_view kStoreIoError = "存档读写出错，本次进度只保存在内存中";
inline constexpr std::string_view kStoreReadOnly = "存档文件无法写入，本次进度不会保存";
inline constexpr std::string_view kStoreNewer = "存档来自更新的版本，本次进度不会保存";
inline constexpr std::string_view kStoreNotAFile = "存档的位置不是普通文件，本次进度不会保存";
inline constexpr std::string_view kStoreCannotOpen = "无法打开存档，本次进度只保存在内存中";
inline constexpr std::string_view kStoreBusy = "存档正被其他程序占用，本次进度只保存在内存中";
inline constexpr std::string_view kStoreRunning = "游戏已经在运行，本次进度不会保存";
inline constexpr std::string_view kStoreForeign = "存档格式无法识别，本次进度不会保存";
inline constexpr std::string_view kStoreSalvaged = "存档文件已损坏，已尽量恢复其中的进度";
inline constexpr std::string_view kStoreUnreadable = "存档文件已损坏，无法恢复，只能从头开始";
inline constexpr std::string_view kStoreDamagedKept = "存档文件已损坏，本次进度只保存在内存中";
inline constexpr std::string_view kStoreRowsSkipped =
    "存档中有几项数据无法读取，已跳过，其余进度完好";

// A write during play that did not reach the file (it is tried again).
inline constexpr std::string_view kWriteFull = "进度未能保存：磁盘已满，稍后会再试";
inline constexpr std::string_view kWriteBusy = "进度未能保存：存档正被其他程序占用，稍后会再试";
inline constexpr std::string_view kWriteFailed = "进度未能保存，稍后会再试";

// A scene that cannot be loaded.
inline constexpr std::string_view kSceneFailed = "无法载入这一幕，游戏文件可能已损坏";
inline constexpr std::string_view kSceneFailedHome = "无法载入下一幕，已回到开始菜单";

// Every line above, for the data check (the font must draw them).
inline constexpr std::array kAll = {
    kStoreFull,       kStoreIoError,     kStoreReadOnly,    kStoreNewer,   kStoreNotAFile,
    kStoreCannotOpen, kStoreBusy,        kStoreRunning,     kStoreForeign, kStoreSalvaged,
    kStoreUnreadable, kStoreDamagedKept, kStoreRowsSkipped, kWriteFull,    kWriteBusy,
    kWriteFailed,     kSceneFailed,      kSceneFailedHome};

}  // namespace plat::notice
