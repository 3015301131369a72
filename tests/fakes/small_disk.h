#pragma once
// A small tmpfs of its own for a test, when the test may mount one (Linux, as
// root): a full disk or a read-only one, for real.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ksef::test {

class SmallDisk {
  public:
    // options as for mount -o, e.g. "size=64k".
    SmallDisk(const std::filesystem::path& at, const std::string& options) : point_(at) {
        std::filesystem::create_directories(point_);
#ifndef _WIN32
        const std::string command =
            "mount -t tmpfs -o " + options + " ksef-test '" + point_.string() + "' 2>/dev/null";
        ok_ = std::system(command.c_str()) == 0;
#else
        (void)options;
#endif
    }
    ~SmallDisk() {
        if (ok_) std::system(("umount '" + point_.string() + "' 2>/dev/null").c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const {
        return ok_;
    }
    const std::filesystem::path& path() const {
        return point_;
    }

    bool makeReadOnly() {
        const std::string command = "mount -o remount,ro '" + point_.string() + "' 2>/dev/null";
        return ok_ && std::system(command.c_str()) == 0;
    }
    bool makeWritable() {
        const std::string command = "mount -o remount,rw '" + point_.string() + "' 2>/dev/null";
        return ok_ && std::system(command.c_str()) == 0;
    }
    // Writes a file of zeros until the disk refuses more.
    void fill() const {
        std::ofstream filler(point_ / "filler", std::ios::binary);
        const std::string block(4096, '\0');
        for (int i = 0; i < 1 << 20 && filler.write(block.data(), std::streamsize(block.size()));
             ++i)
            filler.flush();
    }

  private:
    std::filesystem::path point_;
    bool ok_ = false;
};

} // namespace ksef::test
