#pragma once
// The folders in which the invoice documents of a register are filed, after
// the filing-folder setting.
#include <string>

namespace ksef {

struct App;

// The folder of a code for the filing-folder setting (the caption of L3).
std::string FilingFolderPath(const std::string& layoutSetting, const std::string& code);
// Makes the register code of the KSeF number current and returns the folder
// in which its invoice document is filed, ending with the separator. Empty,
// with nothing changed, when the number's year and month are not a valid month.
std::string FilingFolder(App& app, const std::string& ksefNo);

} // namespace ksef
