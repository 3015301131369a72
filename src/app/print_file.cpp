#include "app/print_file.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "registers/backups.h"
#include "text/cp1250.h"
#include "text/paths.h"

namespace ksef {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJobPrefix = "KSeF-";
constexpr std::string_view kPdfPart = ".PDF.";
constexpr std::string_view kTempEnd = ".tmp";

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

long processNumber() {
#ifdef _WIN32
    return long(_getpid());
#else
    return long(::getpid());
#endif
}

// Gives the file a free name of its own beside it; empty when it cannot.
std::string moveAside(const std::string& file) {
    for (int n = 1; n <= 100; ++n) {
        const std::string aside =
            file + "." + std::to_string(processNumber()) + "-" + std::to_string(n) + ".old";
        std::error_code error;
        if (renameNoReplace(file, aside, error)) return aside;
        // Refused for another reason than the name being taken: no use going on.
        if (!fs::exists(toFsPath(aside), error)) break;
    }
    return {};
}

} // namespace

bool IsPrintTempName(std::string_view name) {
    if (!name.starts_with(kJobPrefix) || !name.ends_with(kTempEnd)) return false;
    name.remove_suffix(kTempEnd.size());
    if (name.ends_with(".PDF")) return name.size() > kJobPrefix.size() + 4; // earlier versions
    const size_t pdf = name.rfind(kPdfPart);
    if (pdf == std::string_view::npos || pdf < kJobPrefix.size()) return false;
    const std::string_view tag = name.substr(pdf + kPdfPart.size());
    const size_t dash = tag.find('-');
    return dash != std::string_view::npos && allDigits(tag.substr(0, dash)) &&
           allDigits(tag.substr(dash + 1));
}

void RemoveAbandonedPrintFiles(const std::string& folder) {
    std::error_code error;
    fs::directory_iterator it(toFsPath(folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = fromFsPath(it->path().filename());
        std::error_code ignored;
        if (IsPrintTempName(name) && it->is_regular_file(ignored)) removeIfAbandoned(folder + name);
    }
}

bool PdfJobFile::create(const std::string& file) {
    static int jobs = 0;
    file_ = file;
    reason_.clear();
    std::error_code error;
    // Another window may be printing the same document: every job has a name
    // of its own, and a name someone else holds is passed over.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = file + "." + std::to_string(processNumber()) + "-" +
                                 std::to_string(++jobs) + std::string(kTempEnd);
        if (temp_.create(temp, error)) return true;
        if (error != std::errc::file_exists) break;
    }
    reason_ = failureReason(error);
    return false;
}

bool PdfJobFile::write(const char* data, size_t size) {
    return temp_.write(data, size);
}

bool PdfJobFile::complete(const std::function<bool()>& allowRename) {
    if (!temp_.sync()) {
        reason_ = failureReason(temp_.error());
        discard();
        return false;
    }
    if (!EndsAsPdf(temp_.tail(64))) {
        reason_ = pl("plik PDF niekompletny");
        discard();
        return false;
    }
    // A print can be made again from the register: one previous version is
    // kept, and a backup that cannot be made holds nothing up. The backup of
    // the print before waits aside until the new file has its name, so that a
    // file that cannot take it leaves both older prints as they were.
    const std::string backup = BackupName(file_);
    std::error_code error;
    const bool older = fs::is_regular_file(toFsPath(file_), error);
    const std::string earlier =
        older && fs::is_regular_file(toFsPath(backup), error) ? moveAside(backup) : std::string();
    const bool keptOlder = older && renameOver(file_, backup, error);
    const bool renamed = (!allowRename || allowRename()) && temp_.renameTo(file_);
    if (renamed) {
        if (!earlier.empty()) {
            if (keptOlder)
                fs::remove(toFsPath(earlier), error);
            else
                renameOver(earlier, backup, error);
        }
        return true;
    }
    reason_ =
        failureReason(temp_.error() ? temp_.error() : std::make_error_code(std::errc::io_error));
    // The older file is the print the user has: it takes its name back, and
    // the backup before it its own.
    if (keptOlder) renameOver(backup, file_, error);
    if (!earlier.empty()) renameOver(earlier, backup, error);
    discard();
    return false;
}

void PdfJobFile::discard() {
    temp_.discard();
}

std::string PdfJobFile::reason() const {
    if (!reason_.empty()) return reason_;
    if (temp_.error()) return failureReason(temp_.error());
    return {};
}

} // namespace ksef
