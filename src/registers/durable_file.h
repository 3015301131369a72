#pragma once
// Writing files so that a crash or a power loss never leaves a half-written
// file under a name that matters.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace ksef {

enum class DurableStep { Create, Write, Sync };

// Creates or replaces the file with the bytes; true only when they have
// reached the disk. `allow` is asked before each step: tests interrupt a
// write through it. On failure `error`, when given, says why.
bool writeDurably(const std::string& path, std::string_view bytes,
                  const std::function<bool(DurableStep)>& allow = {},
                  std::error_code* error = nullptr);

// Writes the bytes over an existing file and cuts it to their length, true
// once they have reached the disk. Only for a file that may be written where
// no file may be made beside it (a folder the user may not write): a power
// loss in the middle can leave it half new, which writeDurably never does.
bool rewriteInPlace(const std::string& path, std::string_view bytes, std::error_code& error);

// The system refused by permission (not a full disk, not a missing folder).
bool isAccessDenied(const std::error_code& error);

// Makes the renames in the file's folder durable, where the system can.
void syncFolderOf(const std::string& path);

// Gives `from` the name `to` in one step, replacing a file of that name, and
// makes the rename durable.
bool renameOver(const std::string& from, const std::string& to, std::error_code& error);

// Gives `from` the name `to` only while no file has that name: an existing
// file is never replaced. Makes the rename durable.
bool renameNoReplace(const std::string& from, const std::string& to, std::error_code& error);

// Why a file could not be written, in words for the status line (CP1250).
std::string failureReason(const std::error_code& error);

// A file written piece by piece that the program owns from its creation: made
// under a name nobody had, held against removeIfAbandoned while open, every
// write checked. Its bytes are on the disk once sync() answers true. Destroyed
// while open, it is closed and removed.
class OwnedFile {
  public:
    OwnedFile() = default;
    ~OwnedFile();
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;

    // Creates `path`, which must not exist; std::errc::file_exists when it
    // does or when another program took it in the same moment.
    bool create(const std::string& path, std::error_code& error);
    bool isOpen() const;
    const std::string& path() const { return path_; }

    // False from the first failed write on; error() says why.
    bool write(const char* data, size_t size);
    // Every byte written on the disk; false when any step so far failed.
    bool sync();
    // Up to `count` of the file's last bytes, read back from the file.
    std::string tail(size_t count);
    // Gives the file the name `to`, replacing a file of that name, and closes it.
    bool renameTo(const std::string& to);
    // Closes and removes the file.
    void discard();
    const std::error_code& error() const { return error_; }

  private:
    void close();

    std::string path_;
    std::error_code error_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// Removes the file when no OwnedFile of a running program holds it; true when
// it was removed.
bool removeIfAbandoned(const std::string& path);

} // namespace ksef
