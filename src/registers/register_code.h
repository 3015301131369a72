#pragma once
// Register codes "yymm" + kind letter: the current one, its item in CBrej,
// and the code of a KSeF number.
#include <string>

namespace ksef {

struct App;

// The fifth character of RegisterCode when it has exactly five, otherwise 'x'.
char KindLetter(const App& app);
// Chooses the item " " + RegisterCode + " " of CBrej (none when absent).
void SelectRegisterItem(App& app);
// The register code "yymm" + kind of a KSeF number ('S' when it begins with
// the company's NIP); empty when its year and month are not a valid month.
std::string RegisterCodeOf(const App& app, const std::string& ksefNo);
// After a load: shows the month of the newest entry's KSeF number, keeping
// the kind of the register that was loaded.
void FollowNewestEntry(App& app);

} // namespace ksef
