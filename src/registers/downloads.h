#pragma once
// Invoice documents in the browser's download folder: which files are
// documents, which are still arriving, and filing a copy so that nothing is
// lost on the way.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/downloads_state.h"

namespace ksef {

// "??????????-20*.PDF*" without regard to case: ten characters, "-20",
// anything, ".PDF" and anything behind it.
bool IsDocumentName(std::string_view name);

// A name browsers give a download they are still writing.
bool IsUnfinishedDownload(std::string_view name);

// Letters a to z become upper case; nothing else changes.
std::string UpperCaseAscii(std::string_view text);

// "yymm" + "S" when the KSeF number begins with the company's NIP, else "Z";
// empty when its year and month are not a valid month.
std::string DocumentRegisterCode(std::string_view ksefNo, std::string_view companyNip);

// A document file found in the download folder.
struct FoundDocument {
    std::filesystem::path path; // as found on disk
    std::string name;           // its name as a program text (CP1250)
    // False when the file was listed but its size and time could not be
    // read this time (a drive that hiccups): nothing is judged by it.
    bool looked = true;
    uintmax_t size = 0;
    std::filesystem::file_time_type modified;
};

// The folder a download folder names: "C:\Pobrane\" names "C:\Pobrane", which
// the library on Windows cannot list with its closing separator.
std::filesystem::path ListableFolder(std::filesystem::path folder);

// The size and last-modified time of a listed file; false when they cannot be
// read this time (a drive that hiccups).
bool ReadAttributes(const std::filesystem::path& path, uintmax_t& size,
                    std::filesystem::file_time_type& modified);
// How the housekeeping reads them: ReadAttributes, or a test's stand-in that
// fails for one document in one scan.
using AttributeReader =
    std::function<bool(const std::filesystem::path&, uintmax_t&, std::filesystem::file_time_type&)>;

// The ordinary files directly inside the folder whose names are document
// names, in name order. Links, folders and other kinds of files are left out.
// The folder is read whole when `readWhole` is set or when it has changed
// since `listing` was made (any file made, removed or renamed in it changes
// its time, where the file system keeps that time); otherwise only the
// documents listed are looked at again. False when the folder could not be
// read: `found` is then empty and `listing` is read whole next time.
bool FindDocuments(const std::filesystem::path& folder, FolderListing& listing, bool readWhole,
                   std::vector<FoundDocument>& found,
                   const AttributeReader& attributes = ReadAttributes);

// A folder changed less than this before a read may still change within the
// same tick of the file system's clock (two seconds on FAT): its listing is
// not used again.
constexpr std::chrono::seconds kListingSettle{3};

// Whole seconds from the modification to now, rounded to the nearest, halves
// to the even neighbour.
int64_t AgeInSeconds(std::chrono::system_clock::time_point now,
                     std::filesystem::file_time_type modified);

// The print file's ending: "%%EOF", followed by nothing but line ends.
bool EndsAsPdf(std::string_view tail);

// A download's bytes as a PDF: a whole one begins with "%PDF-" and holds
// "%%EOF" within its last kPdfEndWindow bytes, as PDF readers accept it
// (a blank, a NUL or an update's second section may follow the first).
enum class PdfState { Whole, Empty, NotPdf, NoEnd };
constexpr size_t kPdfEndWindow = 1024;
PdfState CheckPdf(std::string_view bytes);
inline bool IsCompletePdf(std::string_view bytes) {
    return CheckPdf(bytes) == PdfState::Whole;
}

// The same test on a file, reading only its beginning and its end. A file
// that cannot be read is NotPdf.
PdfState CheckPdfFile(const std::filesystem::path& path);
inline bool IsCompletePdfFile(const std::filesystem::path& path) {
    return CheckPdfFile(path) == PdfState::Whole;
}

// Which file a name stood for: another file put under the same name (a
// download saved again) is another file, whatever its size and time.
struct FileStamp {
    uintmax_t size = 0;
    int64_t modified = 0; // the file system's own clock
    uint64_t volume = 0;  // the device, or the volume's serial number
    uint64_t file = 0;    // the inode, or the file ID
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file the name stands for now; false when there is none.
bool StampOf(const std::filesystem::path& path, FileStamp& stamp);

// Removes the file only while the name still stands for the stamped one. False
// with no error when it stands for another file (or none): that one is left
// for the next scan. False with the error when the removal failed.
bool RemoveIfSame(const std::filesystem::path& path, const FileStamp& stamp,
                  std::error_code& error);

// True when both files can be read and hold the same bytes; `first` is then
// the stamp of the first file as it was read.
bool SameContent(const std::filesystem::path& a, const std::filesystem::path& b, FileStamp& first);

// True when `folder` is `tree` or lies inside it, also under another spelling
// of the same folder (a link, another case on Windows). Relative paths count
// from the current folder. False when either is empty.
bool IsInsideFolder(const std::string& folder, const std::string& tree);
bool IsInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& tree);

// The whole content of the download copy, and the stamp of the file read;
// false when it cannot be opened or read. On Windows a file that another
// program is still writing cannot be opened.
bool ReadDownload(const std::filesystem::path& path, std::string& bytes, FileStamp& stamp);
// How the housekeeping reads a download to file it: ReadDownload, or a test's
// stand-in that changes the download around its read.
using DownloadReader = std::function<bool(const std::filesystem::path&, std::string&, FileStamp&)>;

enum class FilingStep { Create, Write, Sync, Backup, Rename };

struct Filing {
    bool ok = false;
    bool kept = false;  // an older copy in the way could not be moved aside
    std::string reason; // CP1250, when the copy failed
};

// Writes the bytes under a temporary name beside `target`, flushes them to
// the disk, moves an older copy of `target` aside (BackupFile) and renames the
// new copy to `target`. A failed step removes the new copy and leaves the
// older one where it was. `allow` is asked before each step: tests interrupt
// a filing through it.
Filing FileDocument(std::string_view bytes, const std::string& target,
                    const std::function<bool(FilingStep)>& allow = {});

} // namespace ksef
