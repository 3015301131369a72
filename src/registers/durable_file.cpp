#include "registers/durable_file.h"

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "text/paths.h"

namespace ksef {

bool writeDurably(const std::string& path, std::string_view bytes,
                  const std::function<bool(DurableStep)>& allow) {
    auto allowed = [&](DurableStep step) { return !allow || allow(step); };
    if (!allowed(DurableStep::Create)) return false;
    const char* data = bytes.data();
    size_t size = bytes.size();
#ifdef _WIN32
    HANDLE h = CreateFileW(toFsPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = allowed(DurableStep::Write);
    while (ok && size > 0) {
        DWORD chunk = size > (1u << 30) ? (1u << 30) : DWORD(size), written = 0;
        ok = WriteFile(h, data, chunk, &written, nullptr) && written > 0;
        data += written;
        size -= written;
    }
    ok = ok && allowed(DurableStep::Sync) && FlushFileBuffers(h);
    return CloseHandle(h) && ok;
#else
    int fd = ::open(toFsPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = allowed(DurableStep::Write);
    while (ok && size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        ok = written > 0;
        if (ok) {
            data += written;
            size -= size_t(written);
        }
    }
    ok = ok && allowed(DurableStep::Sync) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
#endif
}

void syncFolderOf(const std::string& path) {
#ifndef _WIN32
    std::filesystem::path folder = toFsPath(path).parent_path();
    if (folder.empty()) folder = ".";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
#else
    (void)path;
#endif
}

} // namespace ksef
