#include "registers/backups.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "text/paths.h"
#include "text/short_text.h"

namespace ksef {

namespace fs = std::filesystem;

namespace {

bool exists(const std::string& name) {
    std::error_code ec;
    return fs::exists(toFsPath(name), ec);
}

} // namespace

bool FileMissing(const std::string& raw) {
    const std::string path = cut(raw);
    std::error_code ec;
    const fs::path p = toFsPath(path);
    if (!fs::is_regular_file(p, ec)) return true;
#ifdef _WIN32
    DWORD attributes = GetFileAttributesW(p.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    return (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
#else
    return p.filename().string().starts_with('.');
#endif
}

int32_t FileSizeOf(const std::string& raw) {
    std::error_code ec;
    const fs::path p = toFsPath(cut(raw));
    if (!fs::is_regular_file(p, ec)) return -1;
    const uintmax_t size = fs::file_size(p, ec);
    if (ec) return -1;
    return size > uintmax_t(INT32_MAX) ? INT32_MAX : int32_t(size);
}

namespace {

// The path without the extension of its last part.
std::string withoutExtension(const std::string& path) {
    for (size_t i = path.size(); i-- > 0;) {
        if (path[i] == kSep || path[i] == ':') break;
        if (path[i] == '.') return path.substr(0, i);
    }
    return path;
}

} // namespace

std::string BackupName(const std::string& path) {
    return withoutExtension(path) + ".BAK";
}

bool BackupFile(const std::string& raw) {
    const std::string path = cut(raw);
    const std::string base = withoutExtension(path);
    std::string backup = base + ".BAK";

    if (FileSizeOf(path) < FileSizeOf(backup)) {
        // The old backup is larger than what replaces it: keep it under a
        // numbered name. With none free, or when it cannot be moved, the path
        // stays where it is rather than lose that backup.
        std::string numbered;
        for (int n = 0; n <= 99 && numbered.empty(); ++n) {
            std::string candidate = base + ".B" + char('0' + n / 10) + char('0' + n % 10);
            if (FileMissing(candidate) && !exists(candidate)) numbered = candidate;
        }
        if (numbered.empty()) return false;
        std::error_code ec;
        fs::rename(toFsPath(backup), toFsPath(numbered), ec);
        if (ec) return false;
    }

    // An old backup that cannot be erased is passed over: the next letters
    // (".BAL", ".BAM", ...) are tried, five names in all.
    for (int attempt = 0;; ++attempt) {
        std::error_code ec;
        fs::remove(toFsPath(backup), ec);
        if (!ec) break;
        if (attempt == 4) return false;
        backup.back() = char(backup.back() + 1);
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::error_code ec;
        fs::rename(toFsPath(path), toFsPath(backup), ec);
        if (!ec) return true;
        // Nothing to move is no failure. On Windows the library reports a
        // missing file as a general error, so ask the file system instead.
        std::error_code ignored;
        if (fs::symlink_status(toFsPath(path), ignored).type() == fs::file_type::not_found)
            return true;
    }
    return false;
}

} // namespace ksef
