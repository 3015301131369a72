#include "app/open_invoice.h"

#include "core/app.h"
#include "core/clipboard_ops.h"
#include "registers/documents.h"
#include "text/paths.h"
#include "text/short_text.h"

namespace ksef {

namespace {

// The subfolders of the five filing places, in the order they are searched.
std::string subfolder(const std::string& code, int place) {
    auto part = [&](size_t from, size_t count) {
        return from < code.size() ? code.substr(from, count) : std::string();
    };
    switch (place) {
    case 1:
        return part(2, 2);
    case 2:
        return part(2, 3);
    case 3:
        return part(0, 4);
    case 4:
        return code;
    default:
        return {};
    }
}

// The clipboard gets a full path: a relative one is completed with the current
// folder, an absolute one stays as it is.
std::string fullPath(const std::string& currentFolder, const std::string& path) {
    if (toFsPath(path).has_root_directory()) return path;
    if (!currentFolder.empty() && currentFolder.back() == kSep) return currentFolder + path;
    return currentFolder + kSep + path;
}

} // namespace

void OpenInvoicePdf(App& app, const std::string& ksefNo, std::string_view suffix,
                    const std::string& currentFolder) {
    if (IsSafeDocumentName(ksefNo)) {
        const std::string& code = app.shell.RegisterCode;
        for (int place = 0; place < 5; ++place) {
            std::string folder = subfolder(code, place);
            std::string path = app.config.DataPrefix + kSep;
            if (!folder.empty()) path += folder + kSep;
            path = cut(path + ksefNo + std::string(suffix) + ".PDF");
            if (!DocumentPresent(path)) continue;
            app.ports.shell.open(path);
            CopyToClipboard(app, fullPath(currentFolder, path));
            return;
        }
    }
    if (suffix.empty()) CopyToClipboard(app, ksefNo);
}

} // namespace ksef
