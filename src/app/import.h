#pragma once
// The clipboard import as one step: read the table, merge, save, report,
// rebuild the sheet.

namespace ksef {

struct App;

// One attempt to import a KSeF invoice table from the clipboard.
void ImportClipboard(App& app);

} // namespace ksef
