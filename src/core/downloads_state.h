#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

namespace ksef {

// What the housekeeping saw of each document in the download folder at its
// last scan: a document is filed only when it has not changed since.
struct DownloadSighting {
    uintmax_t size = 0;
    std::filesystem::file_time_type modified;
};

// The document names of the last full read of the download folder, used
// again while the folder itself has not changed: reading a folder of
// thousands of files every second costs more than the tick may.
struct FolderListing {
    bool valid = false;
    std::filesystem::path folder;
    std::filesystem::file_time_type folderModified; // of the folder, at the read
    std::filesystem::file_time_type readAt;         // when the read began
    std::vector<std::filesystem::path> documents;   // names only
};

struct DownloadsState {
    std::map<std::filesystem::path, DownloadSighting> seen; // by the name found on disk
    FolderListing listing;
};

} // namespace ksef
