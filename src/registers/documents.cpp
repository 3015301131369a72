/*
 * Decides whether a KSeF number can name a document file, whether such a file exists and opens for
 * reading, and where the current and filing folders are. DocumentFolder asks RegisterCodeOf for
 * the number's register code and passes it with app.form.L3.caption to FilingFolderPath; an empty
 * code gives an empty path.
 */
#include "registers/documents.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/app.h"
#include "registers/filing_folders.h"
#include "registers/register_code.h"
#include "text/paths.h"

namespace ksef {

bool IsSafeDocumentName(std::string_view ksefNo) {
    if (ksefNo.empty()) return false;
    if (ksefNo.find_first_of("/\\") != std::string_view::npos) return false;
    if (ksefNo.find("..") != std::string_view::npos) return false;
    // A drive letter or a stray NUL would also lead elsewhere.
    return ksefNo.find(':') == std::string_view::npos &&
           ksefNo.find('\0') == std::string_view::npos;
}

bool DocumentPresent(const std::string& path) {
    std::error_code error;
    std::filesystem::path fsPath = toFsPath(path);
    // A missing or unreadable entry gives false rather than an exception; opening the file then
    // also requires read access.
    if (!std::filesystem::is_regular_file(fsPath, error)) return false;
    std::ifstream file(fsPath, std::ios::binary);
    return file.is_open();
}

std::string CurrentFolder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) return {};
    return fromFsPath(folder);
}

std::string DocumentFolder(const App& app, const std::string& ksefNo) {
    const std::string code = RegisterCodeOf(app, ksefNo);
    return code.empty() ? std::string() : FilingFolderPath(app.form.L3.caption, code);
}

} // namespace ksef
