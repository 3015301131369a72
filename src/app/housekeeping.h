#pragma once
// Filing the invoice documents that the user downloads from KSeF: a fresh
// document goes to the filing folder of its register, older ones to the
// download folder's "old-KSeF".
#include <chrono>
#include <string>

#include "ports/colour.h"
#include "registers/downloads.h"

namespace ksef {

struct App;
struct DownloadsState;

// One scan of the download folder; the timer runs it every tick after the
// first. Files every fresh complete document it finds, for at most
// kFilingBudget; the rest wait for the next scan. `read` reads a download
// to file it, `attributes` the size and time of each document found: tests
// change the download, or fail a look, there.
void Housekeeping(App& app, const DownloadReader& read = ReadDownload,
                  const AttributeReader& attributes = ReadAttributes);

// Makes the register and month of the KSeF number (its first 35 characters)
// current, loading them when they change, and shows the sheet that holds its
// entry with the entry pointed.
void ShowDocumentEntry(App& app, const std::string& ksefNo);

// The download folder a caption names, with its closing separator; empty
// when the caption is empty.
std::string DownloadFolderOf(const std::string& caption);

// True when the caption shows the system's default download folder, whose
// name CP1250 cannot hold (a profile "Олена" shows as "?????"): that folder is
// watched under its own name, but KSeF.INI cannot keep it.
bool ShowsUnheldDefaultFolder(DownloadsState& state, const std::string& caption);

// A document is fresh up to this age in seconds.
constexpr int kFreshSeconds = 10;
// A scan that has filed documents for this long leaves the rest to the next;
// it never ends before it has filed one.
constexpr std::chrono::milliseconds kFilingBudget{500};
// The folder is read whole at least this often, whatever its time and the
// system's change notification say.
constexpr std::chrono::seconds kListingBackstop{5};
// A document that waits unchanged and unfiled for longer is reported, once,
// with the reason it waits.
constexpr std::chrono::seconds kWaitReported{60};
// The window's colour for three ticks after a document is filed ($FFAA55).
constexpr Colour kFiledColour = 0xFFAA55;

} // namespace ksef
