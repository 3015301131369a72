/*
 * Holds one advisory lock on a lock file and gives it up on release, destruction or move
 * assignment. take opens the file, creating it if missing, then tries a non-blocking lock every 10
 * ms until the wait has passed. It returns either a held lock or an empty one whose busy() tells
 * whether contention lasted to the deadline. Windows locks one byte with LockFileEx; Linux locks
 * the whole file with flock.
 */
#include "text/file_lock.h"

#include <thread>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "text/paths.h"

namespace ksef {

FileLock::~FileLock() {
    release();
}

// Delegates to move assignment; the members start at their defaults, so the release there has
// nothing to drop.
FileLock::FileLock(FileLock&& other) noexcept {
    *this = std::move(other);
}

// The name is CP1250 and goes through toFsPath; the range is FirstByte.
FileLock FileLock::take(const std::string& path, Mode mode, std::chrono::milliseconds wait) {
    return take(toFsPath(path), mode, wait);
}

#ifdef _WIN32

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, nullptr);
        offsetHigh_ = other.offsetHigh_;
        busy_ = other.busy_;
    }
    return *this;
}

bool FileLock::held() const {
    return handle_ != nullptr;
}

void FileLock::release() {
    if (!handle_) return;
    OVERLAPPED at{};
    at.OffsetHigh = offsetHigh_;
    // Unlocking needs the same byte that was locked, which is why take keeps offsetHigh_.
    UnlockFileEx(handle_, 0, 1, 0, &at);
    CloseHandle(handle_);
    handle_ = nullptr;
}

FileLock FileLock::take(const std::filesystem::path& path, Mode mode,
                        std::chrono::milliseconds wait, Range range) {
    FileLock lock;
    // The share flags let other windows open the same lock file while it is held; OPEN_ALWAYS
    // creates a missing file.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lock;
    const DWORD flags =
        LOCKFILE_FAIL_IMMEDIATELY | (mode == Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    const auto until = std::chrono::steady_clock::now() + wait;
    // Far past any data this program writes.
    const DWORD offsetHigh = range == Range::PastTheData ? 0x7FFFFFFF : 0;
    for (;;) {
        OVERLAPPED at{};
        at.OffsetHigh = offsetHigh;
        if (LockFileEx(h, flags, 0, 1, 0, &at)) {
            lock.handle_ = h;
            lock.offsetHigh_ = offsetHigh;
            return lock;
        }
        // Any error other than a held lock ends the attempts at once, and busy_ stays false.
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) break;
        // The deadline is checked after a try, so a zero wait still makes one attempt.
        if (std::chrono::steady_clock::now() >= until) {
            lock.busy_ = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    CloseHandle(h);
    return lock;
}

#else

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        busy_ = other.busy_;
    }
    return *this;
}

bool FileLock::held() const {
    return fd_ >= 0;
}

void FileLock::release() {
    if (fd_ < 0) return;
    ::close(fd_); // drops the lock
    fd_ = -1;
}

FileLock FileLock::take(const std::filesystem::path& path, Mode mode,
                        std::chrono::milliseconds wait, Range) {
    FileLock lock;
    // A file that cannot be opened for writing is still locked through a read-only descriptor.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return lock;
    // flock locks belong to the open file, so two windows in one process
    // exclude each other as two processes do.
    const int operation = (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, operation) == 0) {
            lock.fd_ = fd;
            return lock;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= until) {
            // Busy only when the last refusal was a held lock, not an interrupt.
            lock.busy_ = errno == EWOULDBLOCK;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(fd);
    return lock;
}

#endif

} // namespace ksef
