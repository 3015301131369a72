/*
 * Recognises invoice documents in a download folder, tells whether their bytes form a complete
 * PDF, and files a copy beside its target. FindDocuments keeps a FolderListing of document names,
 * rereading the folder when asked, when its time changed or when the listing is too young, and
 * rechecks each listed name's type and attributes on every call. FileStamp ties a name to one file
 * by volume, file ID, size and time: ReadDownload stamps the file it read, and RemoveIfSame
 * deletes only while the name's current stamp equals the given one.
 */
#include "registers/downloads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <windows.h>
#else
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "registers/backups.h"
#include "registers/durable_file.h"
#include "text/cp1250.h"
#include "text/paths.h"

namespace ksef {

namespace fs = std::filesystem;

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool endsWithNoCase(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    // The tail's bytes are compared in ASCII upper case, so "x.PDF.CrDownload" ends with
    // ".crdownload".
    const std::string_view end = text.substr(text.size() - tail.size());
    for (size_t i = 0; i < tail.size(); ++i)
        if (upper(end[i]) != upper(tail[i])) return false;
    return true;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The temporary names of the browsers: Firefox, Chrome and Edge, Safari, old
// Edge, and the generic one.
constexpr std::string_view kUnfinishedEndings[] = {".part", ".crdownload", ".download", ".partial",
                                                   ".tmp"};

// Every document name holds "-20" and ".PDF" in any encoding of the system;
// most other names fail here without being converted.
template <class Char> bool mayBeDocumentName(std::basic_string_view<Char> name) {
    // Ten characters, "-20" and ".PDF" make 17, the shortest document name.
    if (name.size() < 17) return false;
    bool dash = false, pdf = false;
    // Code units are compared as they stand, wide ones on Windows, so nothing is converted here;
    // unlike IsDocumentName the "-20" may stand anywhere, and the scan stops once both marks are
    // seen.
    for (size_t i = 0; i + 3 <= name.size() && !(dash && pdf); ++i) {
        if (name[i] == Char('-') && name[i + 1] == Char('2') && name[i + 2] == Char('0'))
            dash = true;
        if (i + 4 <= name.size() && name[i] == Char('.') &&
            (name[i + 1] == Char('p') || name[i + 1] == Char('P')) &&
            (name[i + 2] == Char('d') || name[i + 2] == Char('D')) &&
            (name[i + 3] == Char('f') || name[i + 3] == Char('F')))
            pdf = true;
    }
    return dash && pdf;
}

// The document names in the folder; false when it could not be read whole.
// Names only: in a folder of thousands of files, only documents cost a look
// at their attributes.
bool readDocumentNames(const fs::path& folder, std::vector<fs::path>& names) {
#ifdef _WIN32
    std::error_code ec;
    // Permission errors on entries are skipped, but any other error ends the loop and makes the
    // result false, so a partial listing is never reported as whole.
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        fs::path name = it->path().filename();
        if (mayBeDocumentName(std::wstring_view(name.native())) && IsDocumentName(fromFsPath(name)))
            names.push_back(std::move(name));
    }
    return !ec;
#else
    // The plain reader: the library's iterator makes a path of every entry.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    // readdir returns null both at the end and on an error, so errno is cleared first and a
    // nonzero value afterwards means the read stopped early.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (mayBeDocumentName(name) && IsDocumentName(fromFsPath(fs::path(name))))
            names.emplace_back(name);
    }
    const bool whole = errno == 0;
    ::closedir(dir);
    return whole;
#endif
}

constexpr std::string_view kPdfHead = "%PDF-";
constexpr std::string_view kPdfTail = "%%EOF";

// A folder as an absolute path, without a closing separator.
fs::path normalFolder(const fs::path& given) {
    std::error_code ec;
    fs::path path = fs::absolute(given, ec);
    if (ec) path = given;
    path = path.lexically_normal();
    // A trailing separator leaves an empty filename, so "C:\Pobrane\" becomes "C:\Pobrane"; a root
    // has no relative path and stays as it is.
    if (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
    return path;
}

// One part of a path against another, as the file system compares names.
bool sameName(const fs::path& a, const fs::path& b) {
#ifdef _WIN32
    // TRUE ignores case; the comparison is ordinal, so no locale rules take part.
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
#else
    return a == b;
#endif
}

} // namespace

bool EndsAsPdf(std::string_view tail) {
    // Trailing CR and LF bytes are dropped first, so "%%EOF\r\n" still ends as a PDF.
    while (!tail.empty() && (tail.back() == '\r' || tail.back() == '\n'))
        tail.remove_suffix(1);
    return tail.ends_with(kPdfTail);
}

bool IsDocumentName(std::string_view name) {
    // The "-20" must sit at positions 10 to 12 and ".PDF" anywhere from 13 on:
    // "1234567890-2024.pdf" matches with its dot at 15.
    if (name.size() < 17 || name.substr(10, 3) != "-20") return false;
    for (size_t i = 13; i + 4 <= name.size(); ++i)
        if (name[i] == '.' && upper(name[i + 1]) == 'P' && upper(name[i + 2]) == 'D' &&
            upper(name[i + 3]) == 'F')
            return true;
    return false;
}

bool IsUnfinishedDownload(std::string_view name) {
    return std::any_of(std::begin(kUnfinishedEndings), std::end(kUnfinishedEndings),
                       [&](std::string_view ending) { return endsWithNoCase(name, ending); });
}

std::string UpperCaseAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = upper(c);
    return result;
}

std::string DocumentRegisterCode(std::string_view ksefNo, std::string_view companyNip) {
    // Only the first 35 characters count. In "1111111111-20240315-…" positions 13 to 16 give
    // "2403", month 3, so the code is "2403S" when the number starts with the company's NIP and
    // "2403Z" otherwise; an empty NIP always gives "Z".
    const std::string_view k = ksefNo.substr(0, 35);
    if (k.size() < 17) return {};
    const std::string_view yymm = k.substr(13, 4);
    if (!std::all_of(yymm.begin(), yymm.end(), isDigit)) return {};
    const int month = (yymm[2] - '0') * 10 + (yymm[3] - '0');
    if (month < 1 || month > 12) return {};
    const bool sales = !companyNip.empty() && k.starts_with(companyNip);
    return std::string(yymm) + (sales ? 'S' : 'Z');
}

fs::path ListableFolder(fs::path folder) {
    if (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();
    return folder;
}

bool ReadAttributes(const fs::path& path, uintmax_t& size, fs::file_time_type& modified) {
    std::error_code ec;
    size = fs::file_size(path, ec);
    if (!ec) modified = fs::last_write_time(path, ec);
    return !ec;
}

bool FindDocuments(const fs::path& folder, FolderListing& listing, bool readWhole,
                   std::vector<FoundDocument>& found, const AttributeReader& attributes) {
    found.clear();
    const fs::path where = ListableFolder(folder);
    std::error_code ec;
    const fs::file_time_type changed = fs::last_write_time(where, ec);
    if (ec) {
        // An unreadable folder time invalidates the listing, so the next call reads the folder
        // whole.
        listing.valid = false;
        return false;
    }
    // A listing made while the folder's time was still within a step of the
    // file system's clock may have missed a file made in that same step.
    const bool unchanged = !readWhole && listing.valid && listing.folder == where &&
                           listing.folderModified == changed &&
                           changed + kListingSettle < listing.readAt;
    // With kListingSettle at 3 s, a listing read 1 s after the folder's last change is not reused
    // even if that time stays the same; one read 4 s after it is.
    if (!unchanged) {
        // The old listing is dropped whole, documents included, before the fresh read appends to
        // it.
        listing = {};
        listing.folder = where;
        listing.folderModified = changed;
        listing.readAt = fs::file_time_type::clock::now();
        listing.valid = readDocumentNames(where, listing.documents);
        if (!listing.valid) {
            listing.documents.clear();
            return false;
        }
        // Sorted once here, so found comes out in name order also for reused listings.
        std::sort(listing.documents.begin(), listing.documents.end());
    }

    for (const fs::path& name : listing.documents) {
        FoundDocument document;
        document.path = where / name;
        document.name = fromFsPath(name);
        std::error_code status;
        // symlink_status does not follow a link, so a link to a document is not counted as one.
        const fs::file_type type = fs::symlink_status(document.path, status).type();
        if (type == fs::file_type::not_found) continue; // gone since the listing
        // A name whose status cannot be read is still reported, with looked false; one read as
        // anything but a regular file is dropped.
        if (!status && type != fs::file_type::regular) continue;
        document.looked = !status && attributes(document.path, document.size, document.modified);
        found.push_back(std::move(document));
    }
    return true;
}

int64_t AgeInSeconds(std::chrono::system_clock::time_point now, fs::file_time_type modified) {
    // file_clock::to_sys puts both times on the system clock; nearbyint under the default rounding
    // mode rounds halves to even, so 2.5 s gives 2 and 3.5 s gives 4.
    const auto when = std::chrono::file_clock::to_sys(modified);
    const std::chrono::duration<double> age = now - when;
    return int64_t(std::nearbyint(age.count()));
}

namespace {

PdfState pdfState(std::string_view head, std::string_view lastBytes, uintmax_t size) {
    // The order decides the state: an empty file is Empty rather than NotPdf, and a file shorter
    // than 10 bytes cannot hold both markers apart, so it is NoEnd.
    if (size == 0) return PdfState::Empty;
    if (!head.starts_with(kPdfHead)) return PdfState::NotPdf;
    if (size < kPdfHead.size() + kPdfTail.size() ||
        lastBytes.find(kPdfTail) == std::string_view::npos)
        return PdfState::NoEnd;
    return PdfState::Whole;
}

} // namespace

PdfState CheckPdf(std::string_view bytes) {
    // For 5000 bytes the window starts at 3976, the last 1024 bytes; a shorter input is searched
    // whole.
    const size_t from = bytes.size() > kPdfEndWindow ? bytes.size() - kPdfEndWindow : 0;
    // The marker may not overlap the header.
    const size_t after = std::max(from, std::min(bytes.size(), kPdfHead.size()));
    return pdfState(bytes.substr(0, kPdfHead.size()), bytes.substr(after), bytes.size());
}

PdfState CheckPdfFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return PdfState::NotPdf;
    // The size comes from seeking to the end; tellg gives -1 on failure, which counts as NotPdf.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return PdfState::NotPdf;
    in.seekg(0);
    // At most the five header bytes are read; a shorter file is read whole as its head.
    std::string head(std::min<size_t>(size_t(size), kPdfHead.size()), '\0');
    if (!in.read(head.data(), std::streamsize(head.size()))) return PdfState::NotPdf;
    // The tail starts no earlier than the head ends, as in CheckPdf: a 3000-byte file is read from
    // 1976, a 600-byte one from 5.
    const std::streamoff from =
        std::max<std::streamoff>(std::streamoff(head.size()), size - std::streamoff(kPdfEndWindow));
    std::string tail(size_t(std::max<std::streamoff>(0, size - from)), '\0');
    in.seekg(from);
    if (!in.read(tail.data(), std::streamsize(tail.size()))) return PdfState::NotPdf;
    return pdfState(head, tail, uintmax_t(size));
}

bool SameContent(const fs::path& a, const fs::path& b, FileStamp& first) {
    std::error_code ec1, ec2;
    const uintmax_t size = fs::file_size(a, ec1);
    // Unequal sizes settle it without reading either file.
    if (ec1 || size != fs::file_size(b, ec2) || ec2) return false;
    std::string one, two;
    FileStamp ignored;
    // The length read must match the size in the stamp, so the stamp describes exactly the bytes
    // compared.
    return ReadDownload(a, one, first) && one.size() == first.size &&
           ReadDownload(b, two, ignored) && one == two;
}

bool IsInsideFolder(const std::string& folder, const std::string& tree) {
    if (folder.empty() || tree.empty()) return false;
    return IsInsideFolder(toFsPath(folder), toFsPath(tree));
}

bool IsInsideFolder(const fs::path& folder, const fs::path& tree) {
    if (folder.empty() || tree.empty()) return false;
    // Both sides become absolute and lexically normal, so ".", ".." and a trailing separator do
    // not disturb the comparison.
    const fs::path inner = normalFolder(folder);
    const fs::path outer = normalFolder(tree);
    auto part = inner.begin();
    bool below = true;
    // Compared component by component, not as text: "C:\Pobrane2" is not below "C:\Pobrane", while
    // "C:\Pobrane\2024" is.
    for (const fs::path& level : outer) {
        if (part == inner.end() || !sameName(level, *part)) {
            below = false;
            break;
        }
        ++part;
    }
    if (below) return true;
    // The same folder under another name: ask the file system, level by level.
    std::error_code ec;
    if (!fs::is_directory(outer, ec)) return false;
    // Walks from inner up to its root, asking at each level whether it is the same file-system
    // object as outer; a level whose test fails or errs just moves the walk upward, and the root,
    // its own parent, ends it.
    for (fs::path level = inner;; level = level.parent_path()) {
        if (fs::equivalent(level, outer, ec)) return true;
        if (!level.has_relative_path() || level.parent_path() == level) return false;
    }
}

namespace {

#ifdef _WIN32
bool stampOfHandle(HANDLE handle, FileStamp& stamp) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return false;
    // Each 64-bit value joins its high and low 32-bit halves; the write time stays the raw
    // FILETIME count.
    stamp.size = (uintmax_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.modified = int64_t((uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                             info.ftLastWriteTime.dwLowDateTime);
    stamp.volume = info.dwVolumeSerialNumber;
    stamp.file = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

// Opened for its attributes (and for its removal when asked), sharing
// everything: nobody else is held up by the look.
HANDLE openForStamp(const fs::path& path, DWORD access) {
    // OPEN_REPARSE_POINT opens a link itself rather than its target, and OPEN_EXISTING fails when
    // the name stands for nothing.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}
#else
FileStamp stampOfStat(const struct stat& status) {
    FileStamp stamp;
    stamp.size = uintmax_t(status.st_size);
    stamp.modified = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    stamp.volume = uint64_t(status.st_dev);
    stamp.file = uint64_t(status.st_ino);
    return stamp;
}
#endif

} // namespace

bool StampOf(const fs::path& path, FileStamp& stamp) {
#ifdef _WIN32
    const HANDLE handle = openForStamp(path, FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool stamped = stampOfHandle(handle, stamp);
    CloseHandle(handle);
    return stamped;
#else
    struct stat status {};
    // lstat does not follow links, and anything but a regular file gets no stamp.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    stamp = stampOfStat(status);
    return true;
#endif
}

bool RemoveIfSame(const fs::path& path, const FileStamp& stamp, std::error_code& error) {
    error.clear();
#ifdef _WIN32
    // The file is checked and removed through one handle: nothing put in
    // its place meanwhile can be removed instead.
    const HANDLE handle = openForStamp(path, DELETE | FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A missing file or folder is no error: the name stands for none.
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND)
            error = std::error_code(int(code), std::system_category());
        return false;
    }
    FileStamp now;
    bool removed = false;
    if (stampOfHandle(handle, now) && now == stamp) {
        // Marking the handle for deletion removes the file once the last handle to it closes, at
        // CloseHandle below if no other is open.
        FILE_DISPOSITION_INFO disposition{TRUE};
        removed = SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                             sizeof disposition) != 0;
        if (!removed) error = std::error_code(int(GetLastError()), std::system_category());
    }
    CloseHandle(handle);
    return removed;
#else
    FileStamp now;
    if (!StampOf(path, now) || !(now == stamp)) return false;
    if (::unlink(path.c_str()) == 0) return true;
    error = std::error_code(errno, std::generic_category());
    return false;
#endif
}

bool ReadDownload(const fs::path& path, std::string& bytes, FileStamp& stamp) {
    bytes.clear();
#ifdef _WIN32
    // Denying others the right to write fails while a program still writes it.
    std::FILE* file = _wfsopen(path.c_str(), L"rb", _SH_DENYWR);
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (!file) return false;
    char buffer[10000];
    size_t got = 0;
    // Read in 10000-byte chunks until fread returns 0, at the end or on an error; ferror then
    // tells the two apart.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    bool ok = !std::ferror(file);
    // The file read, as it is once read: the one it names may change later.
#ifdef _WIN32
    ok = ok && stampOfHandle(HANDLE(_get_osfhandle(_fileno(file))), stamp);
#else
    struct stat status {};
    ok = ok && ::fstat(fileno(file), &status) == 0;
    if (ok) stamp = stampOfStat(status);
#endif
    std::fclose(file);
    return ok;
}

Filing FileDocument(std::string_view bytes, const std::string& target,
                    const std::function<bool(FilingStep)>& allow) {
    auto allowed = [&](FilingStep step) { return !allow || allow(step); };
    // The copy is written beside the target, so the final rename stays within one folder.
    const std::string temp = target + ".tmp";
    auto fail = [&](const std::error_code& error, bool kept) {
        std::error_code ignored;
        // Every failure removes the temporary copy; when an older copy was kept in the way, no
        // reason text is given.
        fs::remove(toFsPath(temp), ignored);
        return Filing{false, kept, kept ? std::string() : failureReason(error)};
    };
    const auto steps = [&](DurableStep step) {
        return allowed(step == DurableStep::Create  ? FilingStep::Create
                       : step == DurableStep::Write ? FilingStep::Write
                                                    : FilingStep::Sync);
    };
    std::error_code error;
    if (!writeDurably(temp, bytes, steps, &error)) return fail(error, false);
    // A refused or failed backup leaves the target untouched and sets kept.
    if (!allowed(FilingStep::Backup) || !BackupFile(target)) return fail({}, true);
    if (!allowed(FilingStep::Rename)) return fail(std::make_error_code(std::errc::io_error), false);
    if (!renameOver(temp, target, error)) return fail(error, false);
    return {true, false, {}};
}

} // namespace ksef
