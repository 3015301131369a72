#pragma once
// Guarded access to the system clipboard.
#include <string_view>

namespace ksef {

struct App;

// True when the clipboard cannot be opened; otherwise it is now open.
bool ClipboardBusy(App& app);
void ReleaseClipboard(App& app);
// Replaces the clipboard's text (cut to 250 characters) and reports it.
void CopyToClipboard(App& app, std::string_view text);
// At start: the text of "OLD.pas" goes on the clipboard, if the file exists.
void LoadOldText(App& app);

} // namespace ksef
