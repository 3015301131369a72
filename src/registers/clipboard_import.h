#pragma once

namespace ksef {

struct App;

// One attempt to import a KSeF invoice table from the clipboard.
void ImportClipboard(App& app);

} // namespace ksef
