/*
 * Writes text to the system clipboard through app.ports, opening it with ClipboardBusy and closing
 * it with ReleaseClipboard around each write, and reports copies on the status line.
 */
#include "core/clipboard_ops.h"

#include "core/app.h"
#include "core/fixed_texts.h"
#include "core/status.h"
#include "text/short_text.h"
#include "text/text_file.h"

namespace ksef {

bool ClipboardBusy(App& app) {
    return !app.ports.clipboard.open();
}

void ReleaseClipboard(App& app) {
    app.ports.clipboard.close();
}

void CopyToClipboard(App& app, std::string_view raw) {
    std::string text = cut(raw);
    // When the clipboard cannot be opened, the copy is dropped without a report.
    if (ClipboardBusy(app)) return;
    app.ports.clipboard.setText(text);
    ReleaseClipboard(app);
    // An empty text still replaces the clipboard, but nothing is reported.
    if (text.empty()) return;
    ShowBlankLine(app);
    ShowStatus(app, "Zapisany do schowka");
    ShowStatus(app, "   " + text);
}

void LoadOldText(App& app) {
    std::vector<std::string> lines;
    if (!readTextLines(std::string(kStartupClipboardFile), lines)) return;
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    if (ClipboardBusy(app)) return;
    app.ports.clipboard.setText(text);
    ReleaseClipboard(app);
}

} // namespace ksef
