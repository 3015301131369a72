/*
 * Gives each platform its defaults: the browser's download folder and the key that names this
 * computer in KSeF.INI. Drive sizes come from std::filesystem::space as NumberText strings, or
 * "-1" when they cannot be read. On Windows the key falls back from D:'s size to C:'s serial and a
 * hash of the computer name; on Linux it is oldMachineKey. The Linux download folder is read from
 * xdg's user-dirs.dirs, and defaultDownloadFolder turns either path into program text.
 */
#include "app/platform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#ifdef _WIN32
// windows.h first: the others need its macros.
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>
#endif

#include "text/paths.h"
#include "text/short_text.h"

namespace ksef {

namespace {

std::string sizeOf(const std::filesystem::path& where) {
    std::error_code error;
    std::filesystem::space_info info = std::filesystem::space(where, error);
    // A capacity equal to the largest uintmax_t counts as unknown too; the two-character "-1"
    // fails the three-character test of the key functions, which then fall back.
    if (error || info.capacity == static_cast<std::uintmax_t>(-1)) return "-1";
    return NumberText(int64_t(info.capacity));
}

#ifndef _WIN32
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home ? std::string(home) : std::string();
}
#endif

std::string hex8(uint32_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    // Filled from the right, one nibble per step, so 0x1A gives "0000001A".
    for (int i = 7; i >= 0; --i, value >>= 4)
        text[size_t(i)] = digits[value & 0xF];
    return text;
}

} // namespace

std::string windowsMachineKey(const std::string& driveDSize, uint32_t driveCSerial,
                              std::u16string_view computerName) {
    if (driveDSize.size() >= 3) return driveDSize;
    uint32_t hash = 2166136261u; // FNV-1a over the name's UTF-16 units
    for (char16_t unit : computerName) {
        // Each UTF-16 unit is hashed as two bytes, low byte first.
        hash = (hash ^ (unit & 0xFFu)) * 16777619u;
        hash = (hash ^ (unit >> 8)) * 16777619u;
    }
    // Always 17 characters: "C" and sixteen hexadecimal digits.
    return "C" + hex8(driveCSerial) + hex8(hash);
}

std::string oldMachineKey() {
    std::string key = primaryDriveSize();
    if (key.size() < 3) key = fallbackDriveSize();
    return key;
}

std::string platformPath(std::string_view windowsPath) {
    std::string path(windowsPath);
    for (char& c : path)
        if (c == '\\') c = kSep;
    return path;
}

#ifdef _WIN32

std::filesystem::path defaultDownloadPath() {
    std::error_code error;
    const bool driveD = std::filesystem::is_directory(L"D:\\", error);
    std::wstring downloads;
    PWSTR path = nullptr;
    if (!driveD && SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &path)))
        downloads = path;
    CoTaskMemFree(path);
    return windowsDownloadFolder(driveD, downloads);
}
std::string primaryDriveSize() {
    return sizeOf("D:\\");
}
std::string fallbackDriveSize() {
    return sizeOf("C:\\");
}
std::string machineKey() {
    DWORD serial = 0;
    // A volume that cannot be read gives serial 0, and a name that cannot be read gives an empty
    // name, so a key is still built.
    if (!GetVolumeInformationW(L"C:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        serial = 0;
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length)) length = 0;
    return windowsMachineKey(primaryDriveSize(), serial,
                             std::u16string_view(reinterpret_cast<const char16_t*>(name), length));
}

#else

std::filesystem::path defaultDownloadPath() {
    // File names on Linux are bytes, mostly UTF-8: kept as they are.
    const std::string home = homeFolder();
    std::string folder = home + "/Downloads";
    // The desktop's own name for the folder, as xdg-user-dirs keeps it.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::ifstream dirs(std::string(configHome ? configHome : home + "/.config") +
                       "/user-dirs.dirs");
    const std::string key = "XDG_DOWNLOAD_DIR=\"";
    for (std::string line; std::getline(dirs, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Every matching line is read and the last one wins; substr drops the closing quote.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1) continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // "$HOME/Downloads" becomes the home folder followed by "/Downloads".
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        folder = value;
    }
    // An empty value becomes "/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    return std::filesystem::path(folder);
}

std::string primaryDriveSize() {
    // With HOME unset, the size is that of the root file system.
    return sizeOf(homeFolder().empty() ? "/" : homeFolder());
}
std::string fallbackDriveSize() {
    return sizeOf("/");
}
std::string machineKey() {
    return oldMachineKey();
}

#endif

std::string defaultDownloadFolder() {
    return fromFsPath(defaultDownloadPath());
}

} // namespace ksef
