#pragma once
// The folder watch of the system: inotify on Linux, ReadDirectoryChangesW on
// Windows. One folder at a time.
#include <filesystem>
#include <memory>

#include "ports/folder_watch.h"

namespace ksef {

class SystemFolderWatch : public FolderWatch {
  public:
    SystemFolderWatch();
    ~SystemFolderWatch() override;
    SystemFolderWatch(const SystemFolderWatch&) = delete;
    SystemFolderWatch& operator=(const SystemFolderWatch&) = delete;

    bool watch(const std::filesystem::path& folder) override;
    bool changed() override;

  private:
    struct Handles; // of the platform
    std::unique_ptr<Handles> handles_;
    std::filesystem::path folder_;
};

} // namespace ksef
