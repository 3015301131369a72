#pragma once
// A folder the program makes for itself in a place it shares with others (the
// demo's folder in the temporary folder): what stands under its name, and its
// removal that never reaches past it.
#include <filesystem>
#include <system_error>

namespace ksef {

// What stands under a name.
enum class Occupant {
    Nothing,
    OwnFolder,    // a folder of this user's (on Windows: any folder)
    OthersFolder, // a folder of another user's (Linux)
    Link,         // a symbolic link, a junction or another reparse point
    File,         // anything else
    Unknown,      // the system would not say
};

Occupant OccupantOf(const std::filesystem::path& path);

struct TreeRemoval {
    bool ok = false;
    std::error_code error;       // why something stays
    std::filesystem::path where; // what stays
};

// Removes the folder and everything in it. A link or a junction inside it is
// removed as a link: what it points to stays. A file system mounted inside it
// is never entered: it stays, and with it the folders around it
// (std::errc::cross_device_link).
TreeRemoval RemoveFolderTree(const std::filesystem::path& folder);

} // namespace ksef
