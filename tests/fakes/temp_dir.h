#pragma once
// A fresh temporary folder for one test, removed afterwards; optionally the
// current folder while the test runs.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "text/paths.h"

namespace ksef::test {

// A path written with '/' as the program writes it on this platform.
inline std::string native(std::string path) {
    std::replace(path.begin(), path.end(), '/', kSep);
    return path;
}

// The whole content of a file; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempDir {
  public:
    TempDir() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("ksef-test-" + std::to_string(std::random_device{}()) + "-" +
                 std::to_string(++counter));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        if (!previous_.empty()) std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as a program text, with a trailing separator.
    std::string str() const { return fromFsPath(path_) + kSep; }
    void enter() {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const { return readFile(path_ / name); }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

} // namespace ksef::test
