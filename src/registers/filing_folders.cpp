/*
 * Works out the folder in which a register's invoice documents are filed, from the filing-folder
 * setting and the register code. The last result is cached in the register state together with the
 * setting it was made from.
 */
#include "registers/filing_folders.h"

#include <algorithm>

#include "core/app.h"
#include "registers/register_code.h"
#include "text/paths.h"
#include "text/short_text.h"

namespace ksef {

// Example with kSep '\' and t "C:\DOC\KSeF\MM\": found is 6, c is 12, and word is "MM", so the
// result is "C:\DOC\KSeF\" followed by code characters 2 to 3 and '\'. Without the marker, c is 5.
std::string FilingFolderPath(const std::string& t, const std::string& code) {
    const std::string marker = std::string(1, kSep) + "KSeF" + kSep;
    const size_t found = t.find(marker);
    const size_t p = found == std::string::npos ? 0 : found + 1; // 1-based, 0 when absent
    const size_t c = p + 5;
    // Between position c and the last character, both excluded.
    const std::string word = t.size() > c + 1 ? t.substr(c, t.size() - c - 1) : std::string();
    std::string part;
    if (word.empty())
        part.clear();
    else if (word == "MM")
        part = code.substr(2, 2);
    else if (word == "MMR")
        part = code.substr(2, 3);
    else if (word == "YYMM")
        part = code.substr(0, 4);
    else
        part = code;
    return cut(t.substr(0, std::min(c, t.size())) + part + kSep);
}

std::string FilingFolder(App& app, const std::string& number) {
    const std::string code = RegisterCodeOf(app, number);
    if (code.empty()) return {};
    RegisterState& reg = app.reg;
    const std::string& setting = app.form.L3.caption;
    // The cache is used only when it is not empty, the setting is unchanged and the code is
    // already the current register code. Otherwise all three are refreshed.
    if (!reg.FilingFolderCache.empty() && setting == reg.FilingLayoutSeen &&
        code == app.shell.RegisterCode)
        return reg.FilingFolderCache;

    reg.FilingLayoutSeen = setting;
    app.shell.RegisterCode = code;
    SelectRegisterItem(app);
    reg.FilingFolderCache = FilingFolderPath(setting, code);
    return reg.FilingFolderCache;
}

} // namespace ksef
