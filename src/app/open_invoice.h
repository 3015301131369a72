#pragma once
// Opening the invoice document of a KSeF number in the desktop's PDF viewer.
#include <string>
#include <string_view>

namespace ksef {

struct App;

// Searches the five filing places of the current register in their fixed
// order, opens the first document found and puts its path on the clipboard;
// without a document, suffix "" puts the KSeF number itself on the clipboard.
void OpenInvoicePdf(App& app, const std::string& ksefNo, std::string_view suffix,
                    const std::string& currentFolder);

// A KSeF number may only name a file when it cannot step out of its folder.
bool IsSafeDocumentName(std::string_view ksefNo);

// True when the file can be opened for reading.
bool DocumentPresent(const std::string& path);

// The current working folder as a program text, without a trailing separator
// except for a root.
std::string CurrentFolder();

} // namespace ksef
