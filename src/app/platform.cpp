#include "app/platform.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "text/paths.h"
#include "text/short_text.h"
#include "text/text_file.h"

namespace ksef {

namespace {

std::string sizeOf(const std::filesystem::path& where) {
    std::error_code error;
    std::filesystem::space_info info = std::filesystem::space(where, error);
    if (error || info.capacity == static_cast<std::uintmax_t>(-1)) return "-1";
    return NumberText(int64_t(info.capacity));
}

#ifndef _WIN32
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home ? std::string(home) : std::string();
}
#endif

} // namespace

std::string platformPath(std::string_view windowsPath) {
    std::string path(windowsPath);
    for (char& c : path)
        if (c == '\\') c = kSep;
    return path;
}

#ifdef _WIN32

std::string defaultDownloadFolder() {
    return "D:\\";
}
std::string primaryDriveSize() {
    return sizeOf("D:\\");
}
std::string fallbackDriveSize() {
    return sizeOf("C:\\");
}

#else

std::string defaultDownloadFolder() {
    std::string home = homeFolder();
    std::string folder = home + "/Downloads";
    // The desktop's own name for the folder, as xdg-user-dirs keeps it.
    std::string config =
        std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : home + "/.config";
    std::vector<std::string> lines;
    if (readTextLines(fromFsPath(config + "/user-dirs.dirs"), lines)) {
        const std::string key = "XDG_DOWNLOAD_DIR=\"";
        for (const std::string& line : lines) {
            if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1) continue;
            std::string value = line.substr(key.size(), line.size() - key.size() - 1);
            if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
            folder = value;
        }
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    return fromFsPath(folder);
}

std::string primaryDriveSize() {
    return sizeOf(homeFolder().empty() ? "/" : homeFolder());
}
std::string fallbackDriveSize() {
    return sizeOf("/");
}

#endif

} // namespace ksef
