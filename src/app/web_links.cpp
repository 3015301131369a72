#include "app/web_links.h"

#include "app/company.h"
#include "app/settings_panel.h"
#include "core/app.h"
#include "core/clipboard_ops.h"
#include "core/fixed_texts.h"
#include "core/status.h"

namespace ksef {

std::string LoginPageAddress() {
    return std::string(kLoginScheme) + std::string(kLoginHost) + std::string(kLoginPath);
}

std::string LowerCaseAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

void OpenWebPage(App& app, std::string_view address) {
    ShowStatus(app, address);
    app.ports.shell.open(LowerCaseAscii(address));
}

void govKlik(App& app) {
    if (app.form.BBpot.visible) {
        potKlik(app);
        return;
    }
    // Without a company there is no NIP to paste, and what the user copied
    // stays on the clipboard.
    if (HasCompany(app) && !app.config.CompanyNip.empty())
        CopyToClipboard(app, app.config.CompanyNip);
    OpenWebPage(app, LoginPageAddress());
}

void gTst(App& app) {
    app.ports.shell.open(LowerCaseAscii(kTestAddress));
}

} // namespace ksef
