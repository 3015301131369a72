#pragma once
// Writing files so that a crash or a power loss never leaves a half-written
// file under a name that matters.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace ksef {

// Cut: an in-place rewrite cuts the file to its new length.
enum class DurableStep { Create, Write, Sync, Cut };

// One call of the system's write: the bytes it took, or -1 with the system's
// reason in `why` (std::errc::interrupted when a signal came before it took
// any).
using SystemWrite = std::function<long long(const char* data, size_t size, std::error_code& why)>;
// A seam around each call of the system's write: it hands the call on to
// `system`, or answers in its place. Tests interrupt a call or let it take
// fewer bytes through it.
using WriteSeam = std::function<long long(const char* data, size_t size, std::error_code& why,
                                          const SystemWrite& system)>;

// Creates or replaces the file with the bytes; true only when they have
// reached the disk. `allow` is asked before each step: tests interrupt a
// write through it. On failure `error`, when given, says why. An interrupted
// or partial write of the system goes on where it stopped.
bool writeDurably(const std::filesystem::path& path, std::string_view bytes,
                  const std::function<bool(DurableStep)>& allow = {},
                  std::error_code* error = nullptr, const WriteSeam& seam = {});
bool writeDurably(const std::string& path, std::string_view bytes,
                  const std::function<bool(DurableStep)>& allow = {},
                  std::error_code* error = nullptr);

// Writes CR LF lines over an existing text file, in place, true once they
// have reached the disk: only for a file that may be written where no file
// may be made beside it (a folder the user may not write). Lines shorter than
// the old file are first written padded with empty lines to its length and
// synced, and only then is the file cut: a crash between the steps leaves
// the new lines and empty ones, never the new lines followed by the old
// file's tail. `allow` is asked before each step. One write of the system
// takes the whole file (a settings file is a few hundred bytes); a power loss
// that tears that write apart is what writeDurably's new file guards against.
bool rewriteTextInPlace(const std::filesystem::path& path, std::string_view lines,
                        std::error_code& error, const std::function<bool(DurableStep)>& allow = {});

// The system's reason for the call that just failed.
std::error_code lastSystemError();

// The system refused by permission (not a full disk, not a missing folder).
bool isAccessDenied(const std::error_code& error);

// Makes the renames in the file's folder durable, where the system can.
void syncFolderOf(const std::string& path);
void syncFolderOf(const std::filesystem::path& path);

// Gives `from` the name `to` in one step, replacing a file of that name, and
// makes the rename durable.
bool renameOver(const std::string& from, const std::string& to, std::error_code& error);
bool renameOver(const std::filesystem::path& from, const std::filesystem::path& to,
                std::error_code& error);

// Gives `from` the name `to` only while no file has that name: an existing
// file is never replaced. Makes the rename durable.
bool renameNoReplace(const std::string& from, const std::string& to, std::error_code& error);
// The same for names as the file system spells them (a download folder whose
// name CP1250 cannot hold).
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::error_code& error);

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
