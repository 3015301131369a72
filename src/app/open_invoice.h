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

} // namespace ksef
