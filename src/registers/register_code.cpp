/*
 * Links register codes (four digits of year and month plus a kind letter) to the current selection
 * in CBrej, and derives a code from a KSeF number.
 */
#include "registers/register_code.h"

#include "core/app.h"

namespace ksef {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

char KindLetter(const App& app) {
    const std::string& code = app.shell.RegisterCode;
    return code.size() == 5 ? code[4] : 'x';
}

void SelectRegisterItem(App& app) {
    app.form.CBrej.itemIndex = app.form.CBrej.indexOf(" " + app.shell.RegisterCode + " ");
}

std::string RegisterCodeOf(const App& app, const std::string& number) {
    const std::string k = number.substr(0, 35);
    const std::string& nip = app.config.CompanyNip;
    // For example, a number beginning with the company NIP and holding 2403 at positions 13 to 16
    // gives 2403S; a month of 00 or 13 gives empty.
    const char kind = !nip.empty() && k.starts_with(nip) ? 'S' : 'Z';
    if (k.size() < 17) return {};
    const std::string yymm = k.substr(13, 4);
    for (char c : yymm)
        if (!isDigit(c)) return {};
    const int month = (yymm[2] - '0') * 10 + (yymm[3] - '0');
    if (month < 1 || month > 12) return {};
    return yymm + kind;
}

void FollowNewestEntry(App& app) {
    if (app.reg.Entries.empty()) return;
    const std::string code = RegisterCodeOf(app, app.reg.Entries.back().ksefNo.str());
    if (code.empty()) return;
    // Only year and month follow the entry; the kind stays that of the current code, or 'x'.
    app.shell.RegisterCode = code.substr(0, 4) + KindLetter(app);
    SelectRegisterItem(app);
}

} // namespace ksef
