/*
 * Writes files so that a crash leaves either the old bytes or the new ones, on Windows and on
 * POSIX systems. writeDurably replaces a whole file and syncs it before closing it.
 * rewriteTextInPlace overwrites an existing text file, padding it first and cutting it afterwards.
 * The rename helpers sync the folder once the rename is done. OwnedFile holds a file it created
 * under a new name until it is renamed or removed. Every byte goes through writeAll, which loops
 * over a SystemWrite that systemWrite builds for the platform's handle. `allow` is asked before
 * each DurableStep, and a refusal is reported as io_error.
 */
#include "registers/durable_file.h"

#include <cstdint>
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

// Must be called right after the call that failed, before anything else can overwrite GetLastError
// or errno. Windows codes are kept in system_category, which is why failureReason and
// isAccessDenied match Windows values there; errno goes in generic_category, so it compares equal
// to std::errc values.
std::error_code lastSystemError() {
#ifdef _WIN32
    return std::error_code(int(GetLastError()), std::system_category());
#else
    return std::error_code(errno, std::generic_category());
#endif
}

namespace {

#ifdef _WIN32
SystemWrite systemWrite(HANDLE h) {
    return [h](const char* data, size_t size, std::error_code& why) -> long long {
        // WriteFile takes a DWORD count, so one call takes at most 1 << 30 bytes; writeAll calls
        // again for the rest, and 3 GiB takes at least three calls.
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : DWORD(size);
        DWORD written = 0;
        if (!WriteFile(h, data, chunk, &written, nullptr)) {
            why = lastSystemError();
            return -1;
        }
        return written;
    };
}
#else
SystemWrite systemWrite(int fd) {
    return [fd](const char* data, size_t size, std::error_code& why) -> long long {
        // A short count, or -1 with EINTR, is passed on as it is; writeAll retries or continues,
        // and it only needs `why` to be set when the result is -1.
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) why = lastSystemError();
        return written;
    };
}
#endif

// Writes every byte or says why not: an interrupted call is made again, a
// partial one goes on from where it stopped, and a call that takes nothing
// means a full disk.
bool writeAll(const SystemWrite& system, const WriteSeam& seam, const char* data, size_t size,
              std::error_code& why) {
    // Trace: for 10 bytes, a call that takes 4 moves data on by 4 and leaves size 6; a -1 with
    // interrupted repeats the call; a call that takes 6 ends the loop with true.
    while (size > 0) {
        std::error_code call;
        const long long written = seam ? seam(data, size, call, system) : system(data, size, call);
        // Only an interruption is retried; any other -1 stops the loop with the system's own
        // reason.
        if (written < 0 && call == std::errc::interrupted) continue;
        // A count larger than asked is not trusted, so it becomes io_error instead of moving data
        // past the buffer. A call that takes 0 bytes would loop forever, so it is reported as a
        // full disk.
        if (written <= 0 || size_t(written) > size) {
            why = written < 0   ? call
                  : written > 0 ? std::make_error_code(std::errc::io_error)
                                : std::make_error_code(std::errc::no_space_on_device);
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

// The padding that makes the lines as long as the old file: empty lines,
// which every reader of the file passes over.
std::string paddedLines(std::string_view lines, uint64_t oldSize) {
    // Example: an old file of 11 bytes and new lines of 6 leave 5 missing. That 5 is odd, so one
    // "\n" is added, then two "\r\n" pairs, giving 11 bytes.
    std::string padded(lines);
    // Lines as long as the old file or longer need no padding: the write itself covers every old
    // byte, and the caller then skips the Cut.
    if (oldSize <= padded.size()) return padded;
    size_t missing = size_t(oldSize - padded.size());
    // The lone LF makes the count even. Without it, the loop would step an unsigned 1 down past
    // zero.
    if (missing % 2 == 1) {
        padded += '\n';
        --missing;
    }
    for (; missing > 0; missing -= 2)
        padded += "\r\n";
    return padded;
}

} // namespace

// Converts the narrow name with toFsPath; this overload passes no seam.
bool writeDurably(const std::string& path, std::string_view bytes,
                  const std::function<bool(DurableStep)>& allow, std::error_code* error) {
    return writeDurably(toFsPath(path), bytes, allow, error);
}

bool writeDurably(const std::filesystem::path& path, std::string_view bytes,
                  const std::function<bool(DurableStep)>& allow, std::error_code* error,
                  const WriteSeam& seam) {
    // `error` may be null; `why` then refers to a local, so every step can store a reason without
    // testing for null.
    std::error_code ignored;
    std::error_code& why = error ? *error : ignored;
    why.clear();
    // A missing `allow` permits every step. A refusal is reported as io_error, so callers see it
    // like any other failed write.
    auto allowed = [&](DurableStep step) {
        if (!allow || allow(step)) return true;
        why = std::make_error_code(std::errc::io_error);
        return false;
    };
    // Create is asked before the file is opened, so a refusal leaves an existing file untouched.
    if (!allowed(DurableStep::Create)) return false;
#ifdef _WIN32
    // CREATE_ALWAYS empties an existing file. Share mode 0 keeps every other handle off the file
    // until it is closed.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = lastSystemError();
        return false;
    }
    // If Write is refused or writeAll fails, `why` already holds the reason and the else branch
    // only keeps ok false.
    bool ok = allowed(DurableStep::Write) &&
              writeAll(systemWrite(h), seam, bytes.data(), bytes.size(), why);
    if (ok && allowed(DurableStep::Sync)) {
        ok = FlushFileBuffers(h);
        if (!ok) why = lastSystemError();
    } else {
        ok = false;
    }
    // The handle is always closed. A failed close is reported only when every earlier step
    // succeeded, so the first reason is the one kept.
    if (!CloseHandle(h) && ok) {
        why = lastSystemError();
        ok = false;
    }
    return ok;
#else
    // O_TRUNC empties an existing file and O_CLOEXEC keeps the descriptor out of child processes.
    // The 0666 mode is narrowed by the umask.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = lastSystemError();
        return false;
    }
    bool ok = allowed(DurableStep::Write) &&
              writeAll(systemWrite(fd), seam, bytes.data(), bytes.size(), why);
    if (ok && allowed(DurableStep::Sync)) {
        // True only once fsync has asked the system to put the bytes on the disk, which happens
        // before the close.
        ok = ::fsync(fd) == 0;
        if (!ok) why = lastSystemError();
    } else {
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        why = lastSystemError();
        ok = false;
    }
    return ok;
#endif
}

// Opens an existing file only, so no Create step is asked of `allow`.
bool rewriteTextInPlace(const std::filesystem::path& path, std::string_view lines,
                        std::error_code& error, const std::function<bool(DurableStep)>& allow) {
    error.clear();
    auto allowed = [&](DurableStep step) {
        if (!allow || allow(step)) return true;
        error = std::make_error_code(std::errc::io_error);
        return false;
    };
#ifdef _WIN32
    // Unlike writeDurably, this handle lets other handles read and write the file meanwhile.
    // OPEN_EXISTING never makes a new file.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = lastSystemError();
        return false;
    }
    LARGE_INTEGER oldSize{};
    bool ok = GetFileSizeEx(h, &oldSize) != 0;
    if (!ok) error = lastSystemError();
    // When the size cannot be read, the padding is computed for size 0, but ok is already false,
    // so nothing is written.
    const std::string padded = paddedLines(lines, ok ? uint64_t(oldSize.QuadPart) : 0);
    ok = ok && allowed(DurableStep::Write) &&
         writeAll(systemWrite(h), {}, padded.data(), padded.size(), error);
    // Records the system's reason when a call failed and passes its result on, so the steps can be
    // chained with &&.
    const auto check = [&](bool done) {
        if (!done) error = lastSystemError();
        return done;
    };
    // The first sync puts the padded bytes on the disk before any cut. A crash after it leaves
    // empty lines, never old text.
    ok = ok && allowed(DurableStep::Sync) && check(FlushFileBuffers(h));
    // Example: padded to 11 bytes for 6 bytes of lines, the file is cut back to 6 and synced a
    // second time.
    if (ok && padded.size() != lines.size()) {
        LARGE_INTEGER end{};
        end.QuadPart = LONGLONG(lines.size());
        ok = allowed(DurableStep::Cut) && check(SetFilePointerEx(h, end, nullptr, FILE_BEGIN)) &&
             check(SetEndOfFile(h)) && allowed(DurableStep::Sync) && check(FlushFileBuffers(h));
    }
    if (!CloseHandle(h) && ok) {
        error = lastSystemError();
        ok = false;
    }
    return ok;
#else
    // Without O_CREAT, a missing file fails here with the system's reason.
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = lastSystemError();
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok) error = lastSystemError();
    const std::string padded = paddedLines(lines, ok ? uint64_t(info.st_size) : 0);
    ok = ok && allowed(DurableStep::Write) &&
         writeAll(systemWrite(fd), {}, padded.data(), padded.size(), error);
    const auto check = [&](bool done) {
        if (!done) error = lastSystemError();
        return done;
    };
    ok = ok && allowed(DurableStep::Sync) && check(::fsync(fd) == 0);
    // ftruncate cuts the file to the length of the unpadded lines; the second fsync makes that
    // length durable.
    if (ok && padded.size() != lines.size())
        ok = allowed(DurableStep::Cut) && check(::ftruncate(fd, off_t(lines.size())) == 0) &&
             allowed(DurableStep::Sync) && check(::fsync(fd) == 0);
    if (::close(fd) != 0 && ok) {
        error = lastSystemError();
        ok = false;
    }
    return ok;
#endif
}

// On Windows a system_category code is matched against the raw access-denied value. Every other
// code is compared with the two std::errc permission conditions.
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
    // A bare file name has an empty parent, which stands for the current folder.
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    // Syncing the opened folder makes its entries, renames included, durable. A failure is
    // ignored, because the rename itself has already been done.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
#else
    (void)path;
#endif
}

bool renameOver(const std::string& from, const std::string& to, std::error_code& error) {
    return renameOver(toFsPath(from), toFsPath(to), error);
}

bool renameOver(const std::filesystem::path& from, const std::filesystem::path& to,
                std::error_code& error) {
    error.clear();
#ifdef _WIN32
    // MOVEFILE_REPLACE_EXISTING lets the move replace `to`. MOVEFILE_WRITE_THROUGH makes the call
    // return only after the move has been flushed.
    if (!MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = lastSystemError();
        return false;
    }
#else
    // POSIX rename replaces an existing `to` in one step.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = lastSystemError();
        return false;
    }
#endif
    // The folder is synced only after a successful rename.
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
        error = lastSystemError();
        return false;
    }
#else
    // With RENAME_NOREPLACE, the system itself refuses when `to` exists, reporting EEXIST.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        error = lastSystemError();
        // errno still holds the renameat2 result here. EINVAL, ENOSYS and ENOTSUP mean the flag
        // cannot be used, so the code checks the name itself; any other failure ends the call.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
        // A file system that cannot refuse by itself: look first.
        std::error_code ignored;
        // symlink_status does not follow links, so even a dangling link at `to` counts as a taken
        // name.
        if (std::filesystem::symlink_status(to, ignored).type() !=
            std::filesystem::file_type::not_found) {
            error = std::make_error_code(std::errc::file_exists);
            return false;
        }
        if (::rename(from.c_str(), to.c_str()) != 0) {
            error = lastSystemError();
            return false;
        }
        // Cleared because `error` still holds the renameat2 code from the first attempt.
        error.clear();
    }
#endif
    syncFolderOf(to);
    return true;
}

// Turns an error code into status-line words through pl. Windows system codes are matched by value
// first; everything else is compared with std::errc conditions.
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
    // Any code not recognized above gets its raw value appended to the message.
    return pl("błąd systemu nr ") + NumberText(error.value());
}

// An OwnedFile destroyed while still open is closed and its file removed.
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
    // A file held from an earlier create is closed and removed before the new name is tried.
    discard();
    error.clear();
    // Shared for reading only: while it is open nobody else can remove or
    // rename it.
    HANDLE h = CreateFileW(toFsPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Both Windows codes for an existing name become file_exists, so callers test one
        // condition on both systems.
        error = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS
                    ? std::make_error_code(std::errc::file_exists)
                    : std::error_code(int(code), std::system_category());
        return false;
    }
    handle_ = h;
    path_ = path;
    // The last file's failure is cleared, so it does not block writes to the new file.
    error_.clear();
    return true;
}

bool OwnedFile::write(const char* data, size_t size) {
    // Once a write has failed, every later write is refused, so a file with a gap never reports
    // success.
    if (!isOpen() || error_) return false;
    return writeAll(systemWrite(handle_), {}, data, size, error_);
}

bool OwnedFile::sync() {
    if (!isOpen()) return false;
    // The flush is skipped after an earlier failure, and the recorded reason is what sync answers.
    if (!error_ && !FlushFileBuffers(handle_)) error_ = lastSystemError();
    return !error_;
}

std::string OwnedFile::tail(size_t count) {
    std::string bytes;
    LARGE_INTEGER size{};
    if (!isOpen() || !GetFileSizeEx(handle_, &size)) return bytes;
    // Example: a file of 100 bytes with a count of 30 gives from = 70, and 30 bytes are read. A
    // count larger than the size reads the whole file.
    const LONGLONG from = size.QuadPart > LONGLONG(count) ? size.QuadPart - LONGLONG(count) : 0;
    LARGE_INTEGER at{};
    at.QuadPart = from;
    if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN)) return bytes;
    bytes.resize(size_t(size.QuadPart - from));
    DWORD got = 0;
    // One ReadFile call; a short read is kept by resizing to `got`, and a failure gives an empty
    // result.
    if (!ReadFile(handle_, bytes.data(), DWORD(bytes.size()), &got, nullptr)) got = 0;
    bytes.resize(got);
    return bytes;
}

bool OwnedFile::renameTo(const std::string& to) {
    if (!isOpen()) return false;
    // The handle is closed before the rename, since the file was opened without delete sharing.
    close();
    std::error_code error;
    // On failure the file is removed by name, because it is no longer held.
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

// Compares the device and inode of the open descriptor with what the name points at now. The
// answer is false once the name was removed or given to another file.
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
    // O_EXCL makes the call fail with EEXIST when the name already exists.
    const int fd = ::open(toFsPath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = lastSystemError();
        return false;
    }
    // The lock tells removeIfAbandoned that the file is in use. Between the
    // creation and the lock another program may have found the file unlocked
    // and removed it: then the name is given up.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(fd, path)) {
        ::close(fd);
        // A lock that is already taken, or a name that now points elsewhere, is reported as
        // file_exists, so a caller treats it like a taken name.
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
    return writeAll(systemWrite(fd_), {}, data, size, error_);
}

bool OwnedFile::sync() {
    if (!isOpen()) return false;
    if (!error_ && ::fsync(fd_) != 0) error_ = lastSystemError();
    return !error_;
}

std::string OwnedFile::tail(size_t count) {
    std::string bytes;
    struct stat st {};
    if (!isOpen() || ::fstat(fd_, &st) != 0) return bytes;
    // Example: with st_size 100 and a count of 30, from = 70 and 30 bytes are read. pread leaves
    // the descriptor's offset, and so later writes, where they were.
    const off_t from = st.st_size > off_t(count) ? st.st_size - off_t(count) : 0;
    bytes.resize(size_t(st.st_size - from));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd_, bytes.data() + got, bytes.size() - got, from + off_t(got));
        // An interrupted pread is repeated. Zero or an error stops the loop with the bytes read so
        // far.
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
    // On failure, discard removes the file while it is still locked.
    if (!renameOver(path_, to, error)) {
        error_ = error;
        discard();
        return false;
    }
    // Closing after the rename releases the flock on the file now under `to`.
    close();
    return true;
}

void OwnedFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool removeIfAbandoned(const std::string& path) {
    // O_NOFOLLOW makes the open fail at a symbolic link, so a link is never followed and unlinked.
    const int fd = ::open(toFsPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool removed = false;
    // The lock succeeds only when no open OwnedFile holds the file. sameFile makes sure the name
    // still refers to the locked file before it is unlinked.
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
    // On Windows the handle is closed first, since an open handle without delete sharing blocks
    // the removal.
    close();
    std::filesystem::remove(toFsPath(path_), ignored);
#else
    std::filesystem::remove(toFsPath(path_), ignored);
    close();
#endif
}

} // namespace ksef
