#pragma once
// Defaults that differ between Windows and Linux, chosen here.
#include <string>

namespace ksef {

// Where the browser puts downloads: "D:\" on Windows; the user's download
// folder on Linux. Ends with the separator.
std::string defaultDownloadFolder();

// Total size in bytes of drive D: (Windows) or of the file system of the home
// folder (Linux); "-1" when there is none.
std::string primaryDriveSize();
// The fallback: drive C: (Windows) or the root file system (Linux).
std::string fallbackDriveSize();

// Replaces the backslashes of a Windows-style fixed path by the platform's separator.
std::string platformPath(std::string_view windowsPath);

} // namespace ksef
