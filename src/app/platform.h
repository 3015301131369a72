#pragma once
// Defaults that differ between Windows and Linux, chosen here.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ksef {

// Where the browser puts downloads: "D:\" on Windows where drive D: can be
// listed, else the user's own download folder; on Linux the user's download
// folder. Ends with the separator. As the file system names it: a profile
// named in another alphabet ("Олена") gives a name CP1250 cannot hold.
std::filesystem::path defaultDownloadPath();
// The same as a program text (CP1250; "?" for what it cannot hold).
std::string defaultDownloadFolder();

// The choice on Windows: "D:\" where it is a folder; else the user's
// download folder (given as the system names it), ending with one separator
// (a backslash unless it ends with either kind already).
template <class Char>
std::basic_string<Char> windowsDownloadFolder(bool driveDIsFolder,
                                              std::basic_string<Char> userDownloads) {
    if (driveDIsFolder || userDownloads.empty()) return {Char('D'), Char(':'), Char('\\')};
    const Char last = userDownloads.back();
    if (last != Char('\\') && last != Char('/')) userDownloads += Char('\\');
    return userDownloads;
}

// Total size in bytes of drive D: (Windows) or of the file system of the home
// folder (Linux); "-1" when there is none.
std::string primaryDriveSize();
// The fallback: drive C: (Windows) or the root file system (Linux).
std::string fallbackDriveSize();

// The key of this computer's line in KSeF.INI on Windows. With drive D: it is
// D:'s size, the key of every settings file written so far. Without it, C:'s
// size would be the same on many computers of one model sharing a program
// folder: the key is then "C" and two 8-digit hexadecimal numbers, the serial
// number of drive C: and a hash of the computer's name. It starts with a
// letter and has a fixed length, so it is never the start of another key.
std::string windowsMachineKey(const std::string& driveDSize, uint32_t driveCSerial,
                              std::u16string_view computerName);

// The key on this platform (Windows: above; Linux: the size of the home
// folder's file system, else of the root file system).
std::string machineKey();

// The key that earlier versions gave this computer, which the settings files
// they wrote hold: the size of the primary drive, else of the fallback drive,
// written with NumberText. It differs from machineKey() only on Windows
// without drive D:.
std::string oldMachineKey();

// Replaces the backslashes of a Windows-style fixed path by the platform's separator.
std::string platformPath(std::string_view windowsPath);

} // namespace ksef
