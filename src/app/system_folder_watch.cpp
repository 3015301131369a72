#include "app/system_folder_watch.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdint>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace ksef {

#ifdef _WIN32

// The folder opened for listing, and one ReadDirectoryChangesW always under
// way on it; its event is set when it has an answer.
struct SystemFolderWatch::Handles {
    HANDLE directory = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped{};
    alignas(DWORD) unsigned char changes[4096];
    bool pending = false;

    ~Handles() {
        if (directory != INVALID_HANDLE_VALUE) {
            if (pending) {
                CancelIoEx(directory, &overlapped);
                DWORD ignored = 0;
                GetOverlappedResult(directory, &overlapped, &ignored, TRUE);
            }
            CloseHandle(directory);
        }
        if (event) CloseHandle(event);
    }
    bool arm() {
        ResetEvent(event);
        overlapped = {};
        overlapped.hEvent = event;
        pending =
            ReadDirectoryChangesW(directory, changes, sizeof changes, FALSE,
                                  FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &overlapped, nullptr) != 0;
        return pending;
    }
    static std::unique_ptr<Handles> open(const std::filesystem::path& folder);
};

std::unique_ptr<SystemFolderWatch::Handles> SystemFolderWatch::Handles::open(
    const std::filesystem::path& folder) {
    auto h = std::make_unique<Handles>();
    // Others may still rename and remove the folder: the watch ends then.
    h->directory = CreateFileW(
        folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (h->directory == INVALID_HANDLE_VALUE) return nullptr;
    h->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!h->event || !h->arm()) return nullptr;
    return h;
}

bool SystemFolderWatch::changed() {
    if (!handles_) return true;
    Handles& h = *handles_;
    DWORD bytes = 0;
    if (GetOverlappedResult(h.directory, &h.overlapped, &bytes, FALSE)) {
        // Zero bytes: more changes than the buffer held. Either way, changed.
        if (!h.arm()) handles_.reset();
        return true;
    }
    if (GetLastError() == ERROR_IO_INCOMPLETE) return false;
    handles_.reset(); // the folder went away: watched anew at the next scan
    return true;
}

#else

struct SystemFolderWatch::Handles {
    int fd = -1;
    ~Handles() {
        if (fd >= 0) ::close(fd);
    }
    static std::unique_ptr<Handles> open(const std::filesystem::path& folder);
};

std::unique_ptr<SystemFolderWatch::Handles> SystemFolderWatch::Handles::open(
    const std::filesystem::path& folder) {
    auto h = std::make_unique<Handles>();
    h->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (h->fd < 0) return nullptr;
    // Names only: a document being written is looked at by the scan itself.
    constexpr uint32_t kNames = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(h->fd, folder.c_str(), kNames) < 0) return nullptr;
    return h;
}

bool SystemFolderWatch::changed() {
    if (!handles_) return true;
    alignas(inotify_event) char events[4096];
    bool any = false, ended = false;
    for (;;) {
        const ssize_t got = ::read(handles_->fd, events, sizeof events);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && errno != EAGAIN) ended = true;
            break;
        }
        any = true;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // The folder removed, moved or unmounted: this watch is over.
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))
                ended = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (ended) handles_.reset(); // watched anew at the next scan
    return any || ended;
}

#endif

SystemFolderWatch::SystemFolderWatch() = default;
SystemFolderWatch::~SystemFolderWatch() = default;

bool SystemFolderWatch::watch(const std::filesystem::path& folder) {
    if (handles_ && folder == folder_) return true;
    handles_.reset();
    folder_ = folder;
    handles_ = Handles::open(folder);
    return handles_ != nullptr;
}

} // namespace ksef
