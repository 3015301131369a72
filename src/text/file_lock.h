#pragma once
// Advisory locks on small lock files beside the data, shared by every window
// of the program on this computer or on a shared folder. The system drops a
// lock when its holder ends, so a lock file left by a crashed window blocks
// nothing.
#include <chrono>
#include <filesystem>
#include <string>

namespace ksef {

class FileLock {
  public:
    enum class Mode { Shared, Exclusive };
    // What is locked. Windows keeps others from reading and writing a locked
    // range: a file whose own bytes are read and written meanwhile is locked
    // past its data. (Linux locks the whole file either way.)
    enum class Range { FirstByte, PastTheData };

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens (creating it when missing) the lock file and takes the lock,
    // trying again until `wait` has passed; an empty lock when it cannot.
    static FileLock take(const std::string& path, Mode mode, std::chrono::milliseconds wait);
    static FileLock take(const std::filesystem::path& path, Mode mode,
                         std::chrono::milliseconds wait, Range range = Range::FirstByte);

    bool held() const;
    // The lock file was there but another holder kept the lock all the time.
    bool busy() const { return busy_; }
    void release();

  private:
    bool busy_ = false;
#ifdef _WIN32
    void* handle_ = nullptr;
    unsigned long offsetHigh_ = 0;
#else
    int fd_ = -1;
#endif
};

} // namespace ksef
