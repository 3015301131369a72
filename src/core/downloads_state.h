#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ksef {

// What the housekeeping knows of one document in the download folder, kept
// from scan to scan while the document stays there.
struct WatchedDocument {
    // As the last scan saw it: a document is filed only when it has not
    // changed since.
    uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    // Unchanged since the scan before.
    bool steady = false;
    // By the program's clock, the scan that first saw it as it is now.
    std::chrono::system_clock::time_point unchangedSince;
    // Found by the first scan of the folder: judged by the file's time, as
    // anything that was there before the program watched it.
    bool preexisting = false;
    // Judged once: fresh ones are to be filed, however long that takes.
    bool judged = false;
    bool toFile = false;
    // From when its age counts: the file's time for what was there before,
    // otherwise the scan that first saw it whole, whatever time the file
    // itself carries (a copy that kept its old time).
    std::filesystem::file_time_type since;
    // Filed now or before: only its move to the archive is left, quietly.
    bool filed = false;
    // The last failure reported for it, so that it is said once.
    std::string failure;
    // Why it waits unfiled, said once it has waited unchanged for a minute.
    bool waitSaid = false;
};

// The document names of the last full read of the download folder, used
// again while nothing says the folder has changed: reading a folder of
// thousands of files every second costs more than the tick may.
struct FolderListing {
    bool valid = false;
    std::filesystem::path folder;
    std::filesystem::file_time_type folderModified; // of the folder, at the read
    std::filesystem::file_time_type readAt;         // when the read began
    std::vector<std::filesystem::path> documents;   // names only
};

struct DownloadsState {
    std::string folder;         // the download folder the documents were seen in
    std::filesystem::path path; // that folder as the file system names it
    bool pathUnheld = false;    // CP1250 cannot hold that name
    bool watched = false;       // that folder has been read once
    std::map<std::filesystem::path, WatchedDocument> documents; // by the name found on disk
    FolderListing listing;
    // By the program's clock, the last full read of the folder: the backstop
    // of the folder's time and of the system's change notification.
    std::chrono::system_clock::time_point readWholeAt;
    bool scanning = false; // a scan runs; the message pump may call in again
    // The download folder found inside the company's KSeF folder, said once.
    std::string refusedFolder;
    // The system's default download folder as the system names it, asked
    // once: its name may hold letters CP1250 cannot ("Олена"), which the
    // caption L1 shows as "?".
    bool defaultAsked = false;
    std::filesystem::path defaultPath;
    // A folder whose name CP1250 cannot hold, said once.
    std::string saidUnheld;
    // The demo's own invoice has arrived in its download folder (or failed to).
    bool demoInvoiceArrived = false;
};

} // namespace ksef
