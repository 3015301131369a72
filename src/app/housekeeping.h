#pragma once
// Filing the invoice documents that the user downloads from KSeF: a fresh
// document goes to the filing folder of its register, older ones to the
// download folder's "old-KSeF".
#include <chrono>
#include <string>

#include "ports/colour.h"

namespace ksef {

struct App;

// One scan of the download folder; the timer runs it every tick after the
// first. Files every fresh complete document it finds, for at most
// kFilingBudget; the rest wait for the next scan.
void Housekeeping(App& app);

// Makes the register and month of the KSeF number (its first 35 characters)
// current, loading them when they change, and shows the sheet that holds its
// entry with the entry pointed.
void ShowDocumentEntry(App& app, const std::string& ksefNo);

// The download folder a caption names, with its closing separator; empty
// when the caption is empty.
std::string DownloadFolderOf(const std::string& caption);

// A document is fresh up to this age in seconds.
constexpr int kFreshSeconds = 10;
// A scan that has filed documents for this long leaves the rest to the next.
constexpr std::chrono::milliseconds kFilingBudget{500};
// The window's colour for three ticks after a document is filed ($FFAA55).
constexpr Colour kFiledColour = 0xFFAA55;

} // namespace ksef
