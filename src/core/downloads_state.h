#pragma once
#include <cstdint>
#include <filesystem>
#include <map>

namespace ksef {

// What the housekeeping saw of each document in the download folder at its
// last scan: a document is filed only when it has not changed since.
struct DownloadSighting {
    uintmax_t size = 0;
    std::filesystem::file_time_type modified;
};

struct DownloadsState {
    std::map<std::filesystem::path, DownloadSighting> seen; // by the name found on disk
};

} // namespace ksef
