#include "registers/durable_file.h"

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "text/cp1250.h"
#include "text/paths.h"
#include "text/short_text.h"

namespace ksef {

namespace {

// The system's reason for the call that just failed.
std::error_code lastError() {
#ifdef _WIN32
    return std::error_code(int(GetLastError()), std::system_category());
#else
    return std::error_code(errno, std::generic_category());
#endif
}

// Writes every byte or says why not; a write that takes nothing means a full disk.
#ifdef _WIN32
bool writeAll(HANDLE h, const char* data, size_t size, std::error_code& why) {
    while (size > 0) {
        DWORD chunk = size > (1u << 30) ? (1u << 30) : DWORD(size), written = 0;
        if (!WriteFile(h, data, chunk, &written, nullptr) || written == 0) {
            why = lastError();
            if (!why) why = std::make_error_code(std::errc::no_space_on_device);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}
#else
bool writeAll(int fd, const char* data, size_t size, std::error_code& why) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            why = written < 0 ? lastError() : std::make_error_code(std::errc::no_space_on_device);
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}
#endif

} // namespace

bool writeDurably(const std::string& path, std::string_view bytes,
                  const std::function<bool(DurableStep)>& allow, std::error_code* error) {
    std::error_code ignored;
    std::error_code& why = error ? *error : ignored;
    why.clear();
    auto allowed = [&](DurableStep step) {
        if (!allow || allow(step)) return true;
        why = std::make_error_code(std::errc::io_error);
        return false;
    };
    if (!allowed(DurableStep::Create)) return false;
#ifdef _WIN32
    HANDLE h = CreateFileW(toFsPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = lastError();
        return false;
    }
    bool ok = allowed(DurableStep::Write) && writeAll(h, bytes.data(), bytes.size(), why);
    if (ok && allowed(DurableStep::Sync)) {
        ok = FlushFileBuffers(h);
        if (!ok) why = lastError();
    } else {
        ok = false;
    }
    if (!CloseHandle(h) && ok) {
        why = lastError();
        ok = false;
    }
    return ok;
#else
    int fd = ::open(toFsPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = lastError();
        return false;
    }
    bool ok = allowed(DurableStep::Write) && writeAll(fd, bytes.data(), bytes.size(), why);
    if (ok && allowed(DurableStep::Sync)) {
        ok = ::fsync(fd) == 0;
        if (!ok) why = lastError();
    } else {
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        why = lastError();
        ok = false;
    }
    return ok;
#endif
}

bool rewriteInPlace(const std::string& path, std::string_view bytes, std::error_code& error) {
    error.clear();
#ifdef _WIN32
    HANDLE h = CreateFileW(toFsPath(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = lastError();
        return false;
    }
    bool ok = writeAll(h, bytes.data(), bytes.size(), error);
    if (ok && !(SetEndOfFile(h) && FlushFileBuffers(h))) {
        error = lastError();
        ok = false;
    }
    if (!CloseHandle(h) && ok) {
        error = lastError();
        ok = false;
    }
    return ok;
#else
    int fd = ::open(toFsPath(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = lastError();
        return false;
    }
    bool ok = writeAll(fd, bytes.data(), bytes.size(), error);
    if (ok && (::ftruncate(fd, off_t(bytes.size())) != 0 || ::fsync(fd) != 0)) {
        error = lastError();
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        error = lastError();
        ok = false;
    }
    return ok;
#endif
}

bool isAccessDenied(const std::error_code& error) {
#ifdef _WIN32
    if (error.category() == std::system_category()) return error.value() == ERROR_ACCESS_DENIED;
#endif
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

void syncFolderOf(const std::string& path) {
    syncFolderOf(toFsPath(path));
}

void syncFolderOf(const std::filesystem::path& path) {
#ifndef _WIN32
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
#else
    (void)path;
#endif
}

bool renameOver(const std::string& from, const std::string& to, std::error_code& error) {
    error.clear();
#ifdef _WIN32
    if (!MoveFileExW(toFsPath(from).c_str(), toFsPath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = lastError();
        return false;
    }
#else
    if (::rename(toFsPath(from).c_str(), toFsPath(to).c_str()) != 0) {
        error = lastError();
        return false;
    }
#endif
    syncFolderOf(to);
    return true;
}

bool renameNoReplace(const std::string& from, const std::string& to, std::error_code& error) {
    return renameNoReplace(toFsPath(from), toFsPath(to), error);
}

bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::error_code& error) {
    error.clear();
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        error = lastError();
        return false;
    }
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        error = lastError();
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
        // A file system that cannot refuse by itself: look first.
        std::error_code ignored;
        if (std::filesystem::symlink_status(to, ignored).type() !=
            std::filesystem::file_type::not_found) {
            error = std::make_error_code(std::errc::file_exists);
            return false;
        }
        if (::rename(from.c_str(), to.c_str()) != 0) {
            error = lastError();
            return false;
        }
        error.clear();
    }
#endif
    syncFolderOf(to);
    return true;
}

std::string failureReason(const std::error_code& error) {
#ifdef _WIN32
    if (error.category() == std::system_category()) {
        switch (error.value()) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return pl("brak miejsca na dysku");
        case ERROR_WRITE_PROTECT:
            return pl("dysk tylko do odczytu");
        case ERROR_ACCESS_DENIED:
            return pl("brak prawa zapisu");
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return pl("plik używany przez inny program");
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return pl("nie ma takiego folderu");
        default:
            break;
        }
    }
#endif
    if (error == std::errc::no_space_on_device || error == std::errc::file_too_large)
        return pl("brak miejsca na dysku");
#ifdef EDQUOT
    if (error == std::error_code(EDQUOT, std::generic_category()))
        return pl("brak miejsca na dysku");
#endif
    if (error == std::errc::read_only_file_system) return pl("dysk tylko do odczytu");
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return pl("brak prawa zapisu");
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        return pl("nie ma takiego folderu");
    if (error == std::errc::is_a_directory) return pl("folder o tej nazwie");
    if (error == std::errc::device_or_resource_busy || error == std::errc::text_file_busy)
        return pl("plik używany przez inny program");
    if (error == std::errc::io_error) return pl("błąd odczytu lub zapisu");
    return pl("błąd systemu nr ") + NumberText(error.value());
}

OwnedFile::~OwnedFile() {
    discard();
}

bool OwnedFile::isOpen() const {
#ifdef _WIN32
    return handle_ != nullptr;
#else
    return fd_ >= 0;
#endif
}

#ifdef _WIN32

bool OwnedFile::create(const std::string& path, std::error_code& error) {
    discard();
    error.clear();
    // Shared for reading only: while it is open nobody else can remove or
    // rename it.
    HANDLE h = CreateFileW(toFsPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        error = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS
                    ? std::make_error_code(std::errc::file_exists)
                    : std::error_code(int(code), std::system_category());
        return false;
    }
    handle_ = h;
    path_ = path;
    error_.clear();
    return true;
}

bool OwnedFile::write(const char* data, size_t size) {
    if (!isOpen() || error_) return false;
    return writeAll(handle_, data, size, error_);
}

bool OwnedFile::sync() {
    if (!isOpen()) return false;
    if (!error_ && !FlushFileBuffers(handle_)) error_ = lastError();
    return !error_;
}

std::string OwnedFile::tail(size_t count) {
    std::string bytes;
    LARGE_INTEGER size{};
    if (!isOpen() || !GetFileSizeEx(handle_, &size)) return bytes;
    const LONGLONG from = size.QuadPart > LONGLONG(count) ? size.QuadPart - LONGLONG(count) : 0;
    LARGE_INTEGER at{};
    at.QuadPart = from;
    if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN)) return bytes;
    bytes.resize(size_t(size.QuadPart - from));
    DWORD got = 0;
    if (!ReadFile(handle_, bytes.data(), DWORD(bytes.size()), &got, nullptr)) got = 0;
    bytes.resize(got);
    return bytes;
}

bool OwnedFile::renameTo(const std::string& to) {
    if (!isOpen()) return false;
    close();
    std::error_code error;
    if (renameOver(path_, to, error)) return true;
    error_ = error;
    std::error_code ignored;
    std::filesystem::remove(toFsPath(path_), ignored);
    return false;
}

void OwnedFile::close() {
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
}

bool removeIfAbandoned(const std::string& path) {
    // A running program's file is open without sharing its removal.
    return DeleteFileW(toFsPath(path).c_str()) != 0;
}

#else

namespace {

bool sameFile(int fd, const std::string& path) {
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::stat(toFsPath(path).c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

bool OwnedFile::create(const std::string& path, std::error_code& error) {
    discard();
    error.clear();
    const int fd = ::open(toFsPath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = lastError();
        return false;
    }
    // The lock tells removeIfAbandoned that the file is in use. Between the
    // creation and the lock another program may have found the file unlocked
    // and removed it: then the name is given up.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(fd, path)) {
        ::close(fd);
        error = std::make_error_code(std::errc::file_exists);
        return false;
    }
    fd_ = fd;
    path_ = path;
    error_.clear();
    return true;
}

bool OwnedFile::write(const char* data, size_t size) {
    if (!isOpen() || error_) return false;
    return writeAll(fd_, data, size, error_);
}

bool OwnedFile::sync() {
    if (!isOpen()) return false;
    if (!error_ && ::fsync(fd_) != 0) error_ = lastError();
    return !error_;
}

std::string OwnedFile::tail(size_t count) {
    std::string bytes;
    struct stat st {};
    if (!isOpen() || ::fstat(fd_, &st) != 0) return bytes;
    const off_t from = st.st_size > off_t(count) ? st.st_size - off_t(count) : 0;
    bytes.resize(size_t(st.st_size - from));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd_, bytes.data() + got, bytes.size() - got, from + off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

bool OwnedFile::renameTo(const std::string& to) {
    if (!isOpen()) return false;
    // Renamed while still open and locked, so that no cleaning removes it first.
    std::error_code error;
    if (!renameOver(path_, to, error)) {
        error_ = error;
        discard();
        return false;
    }
    close();
    return true;
}

void OwnedFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool removeIfAbandoned(const std::string& path) {
    const int fd = ::open(toFsPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool removed = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path))
        removed = ::unlink(toFsPath(path).c_str()) == 0;
    ::close(fd);
    return removed;
}

#endif

void OwnedFile::discard() {
    if (!isOpen()) return;
    // Removed while still held, so that the name is never someone else's.
    std::error_code ignored;
#ifdef _WIN32
    close();
    std::filesystem::remove(toFsPath(path_), ignored);
#else
    std::filesystem::remove(toFsPath(path_), ignored);
    close();
#endif
}

} // namespace ksef
