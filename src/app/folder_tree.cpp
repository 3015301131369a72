/*
 * Tells what stands at a path and removes a folder tree without following links out of it, with
 * one implementation for Windows and one for POSIX. RemoveFolderTree checks the top folder, lets
 * emptyFolder delete its contents depth first, and then removes the folder itself. Every failure
 * stops the work at once and returns a TreeRemoval naming the error and the path that stays. On
 * POSIX the walk goes through directory descriptors and never crosses to another device or into a
 * mount root.
 */
#include "app/folder_tree.h"

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "registers/durable_file.h"

namespace ksef {

namespace fs = std::filesystem;

namespace {

// The failed result: ok false, with why it failed and what stays.
TreeRemoval stays(std::error_code error, fs::path where) {
    return {false, error, std::move(where)};
}

} // namespace

#ifdef _WIN32

// Only "file not found" and "path not found" mean nothing is there; any other failed query is
// Unknown. The reparse-point test comes before the folder test, so a junction to a folder counts
// as Link.
Occupant OccupantOf(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? Occupant::Nothing
                                                                            : Occupant::Unknown;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Occupant::Link;
    // The temporary folder of a Windows user is the user's alone.
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? Occupant::OwnFolder : Occupant::File;
}

namespace {

// Empties the folder; stops at the first thing that stays.
TreeRemoval emptyFolder(const fs::path& folder) {
    // All names are gathered before anything is deleted, so the deletions never disturb the
    // listing. ERROR_FILE_NOT_FOUND from the first find is an empty folder and counts as success.
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return {true, {}, {}};
        return stays(lastSystemError(), folder);
    }
    std::vector<WIN32_FIND_DATAW> entries;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") entries.push_back(data);
    } while (FindNextFileW(find, &data));
    FindClose(find);

    for (const WIN32_FIND_DATAW& entry : entries) {
        const fs::path path = folder / entry.cFileName;
        const DWORD attributes = entry.dwFileAttributes;
        // DeleteFileW refuses read-only files, so the flag is cleared first. The result is not
        // checked: a failure shows up at the delete below.
        if (attributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A junction, a folder link or a mounted volume goes as the link
            // it is: RemoveDirectoryW never enters it.
            if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                TreeRemoval inner = emptyFolder(path);
                if (!inner.ok) return inner;
            }
            if (!RemoveDirectoryW(path.c_str())) return stays(lastSystemError(), path);
        } else if (!DeleteFileW(path.c_str())) {
            return stays(lastSystemError(), path);
        }
    }
    return {true, {}, {}};
}

} // namespace

// Anything but OwnFolder at the top, such as a link, a file or nothing, is refused with
// not_a_directory and left as it is.
TreeRemoval RemoveFolderTree(const fs::path& folder) {
    if (OccupantOf(folder) != Occupant::OwnFolder)
        return stays(std::make_error_code(std::errc::not_a_directory), folder);
    TreeRemoval inner = emptyFolder(folder);
    if (!inner.ok) return inner;
    if (!RemoveDirectoryW(folder.c_str())) return stays(lastSystemError(), folder);
    return {true, {}, {}};
}

#else

// lstat does not follow a link, so a link is reported as Link. ENOENT, or ENOTDIR for a path
// component that is not a folder, means nothing is there. Ownership is compared with the effective
// user ID.
Occupant OccupantOf(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Occupant::Nothing : Occupant::Unknown;
    if (S_ISLNK(info.st_mode)) return Occupant::Link;
    if (!S_ISDIR(info.st_mode)) return Occupant::File;
    return info.st_uid == ::geteuid() ? Occupant::OwnFolder : Occupant::OthersFolder;
}

namespace {

// The root of a mount, though perhaps of the same device (a bind mount).
bool mountRoot(int folder, const char* name) {
    // A failed statx counts as no mount root. The attribute counts only when the mask says the
    // kernel reports it.
    struct statx info {};
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, 0, &info) != 0) return false;
    return (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (info.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

std::vector<std::string> namesIn(int folder, std::error_code& error) {
    std::vector<std::string> names;
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // listed. The caller's descriptor stays open for the fstatat and unlinkat calls.
    const int listing = ::dup(folder); // closedir closes it
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!dir) {
        error = lastSystemError();
        if (listing >= 0) ::close(listing);
        return names;
    }
    // Cleared so that the end of the listing, where readdir returns null and leaves errno alone,
    // is told apart from a read error.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    if (errno != 0) error = lastSystemError();
    ::closedir(dir);
    return names;
}

// Empties the folder open as `folder` (named `path`), all of it on `device`,
// through descriptors, so that nothing renamed meanwhile leads it elsewhere;
// stops at the first thing that stays.
TreeRemoval emptyFolder(int folder, const fs::path& path, dev_t device) {
    std::error_code error;
    const std::vector<std::string> names = namesIn(folder, error);
    if (error) return stays(error, path);
    for (const std::string& name : names) {
        const fs::path inside = path / name;
        struct stat info {};
        // An entry removed by someone else meanwhile (ENOENT) is skipped, and likewise at the
        // unlinks below.
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            return stays(lastSystemError(), inside);
        }
        // A link goes as the link it is: unlinkat never follows it.
        if (!S_ISDIR(info.st_mode)) {
            if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
                return stays(lastSystemError(), inside);
            continue;
        }
        // A different device, or a mount root on the same device, stops the whole removal with
        // cross_device_link rather than entering it.
        if (info.st_dev != device || mountRoot(folder, name.c_str()))
            return stays(std::make_error_code(std::errc::cross_device_link), inside);
        // O_NOFOLLOW makes the open fail if a link has replaced the folder. The inode and device
        // check then refuses, as busy, a different folder swapped in after the fstatat.
        const int inner =
            ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) return stays(lastSystemError(), inside);
        struct stat opened {};
        TreeRemoval removal =
            ::fstat(inner, &opened) == 0 && opened.st_ino == info.st_ino &&
                    opened.st_dev == info.st_dev
                ? emptyFolder(inner, inside, device)
                : stays(std::make_error_code(std::errc::device_or_resource_busy), inside);
        ::close(inner);
        // The inner descriptor is closed before either result is acted on.
        if (!removal.ok) return removal;
        if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            return stays(lastSystemError(), inside);
    }
    return {true, {}, {}};
}

} // namespace

// O_NOFOLLOW refuses a link at the top. The device of the opened folder is the one every folder
// inside must share.
TreeRemoval RemoveFolderTree(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return stays(lastSystemError(), folder);
    struct stat info {};
    TreeRemoval removal;
    if (::fstat(fd, &info) != 0)
        removal = stays(lastSystemError(), folder);
    else if (mountRoot(AT_FDCWD, folder.c_str()))
        removal = stays(std::make_error_code(std::errc::cross_device_link), folder);
    else
        removal = emptyFolder(fd, folder, info.st_dev);
    ::close(fd);
    if (!removal.ok) return removal;
    // The folder is removed by its path once its descriptor is closed; it has to be empty by now,
    // or rmdir fails.
    if (::rmdir(folder.c_str()) != 0) return stays(lastSystemError(), folder);
    return {true, {}, {}};
}

#endif

} // namespace ksef
