#pragma once
// The system's word that names in a folder have changed: a file made, removed
// or renamed there. A folder's own time does not always say it (FAT and exFAT
// volumes under Windows keep it, network shares report it late).
#include <filesystem>

namespace ksef {

class FolderWatch {
  public:
    virtual ~FolderWatch() = default;
    // Watches this folder from now on, and no other. False when the system
    // cannot watch it; asked again, it tries again.
    virtual bool watch(const std::filesystem::path& folder) = 0;
    // True when names in the watched folder may have changed since watch()
    // or the last call: a change was reported, the system lost count, or the
    // watch ended (the folder went away). Never waits.
    virtual bool changed() = 0;
};

} // namespace ksef
