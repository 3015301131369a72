#pragma once
// The web links of BBgov: the login page of KSeF with the company's NIP on the
// clipboard, and the test address on a right click.
#include <string>
#include <string_view>

namespace ksef {

struct App;

// Reports the address in the status line and lets the shell open it.
void OpenWebPage(App& app, std::string_view address);
void govKlik(App& app);
void gTst(App& app);

// The login page's address, as the status line shows it.
std::string LoginPageAddress();
// Letters A to Z become lower case; nothing else changes.
std::string LowerCaseAscii(std::string_view text);

} // namespace ksef
