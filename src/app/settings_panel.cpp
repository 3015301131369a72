#include "app/settings_panel.h"

#include "app/company.h"
#include "app/housekeeping.h"
#include "app/settings_file.h"
#include "core/app.h"
#include "core/busy.h"
#include "core/status.h"
#include "registers/downloads.h"
#include "text/cp1250.h"
#include "text/paths.h"

namespace ksef {

void CloseSettingsEditor(App& app) {
    FormModel& f = app.form;
    f.E1.visible = false;
    f.CB.visible = false;
    f.BBpot.visible = false;
    f.L2.visible = true;
}

void przKlik(App& app) {
    FormModel& f = app.form;
    // The filing folder is the company's, and without one no file is written.
    if (!HasCompany(app)) {
        ShowBlankLine(app);
        ShowStatus(app, pl("Bez firmy nie zmieniam ustawień."));
        return;
    }
    // A second click while the editor is open keeps what the user has typed.
    if (!f.BBpot.visible) {
        f.BBpot.visible = true;
        f.E1.caption = f.L1.caption;
        f.E1Unheld = false;
        f.CB.itemIndex = f.CB.indexOf(f.L3.caption);
    }
    f.L2.visible = false;
    f.E1.visible = true;
    f.CB.visible = true;
    f.focus = "E1";
    f.selectAllInFocus = true;
}

namespace {

// Why the typed download folder is refused; empty when it is not.
std::string refusal(App& app) {
    const std::string& folder = app.form.E1.caption;
    // KSeF.INI holds CP1250: a name it cannot hold would come back as "?".
    if (app.form.E1Unheld || ShowsUnheldDefaultFolder(app.downloads, folder))
        return pl("folder pobranych ma w nazwie znaki spoza strony kodowej 1250");
    std::string reason = UnstorableDownloadFolder(folder);
    // The housekeeping would take the filed documents there for downloads.
    if (reason.empty() && IsInsideFolder(folder, app.config.DataPrefix))
        reason = pl("folder pobranych w folderze KSeF firmy");
    // Trying the demo never moves a real download.
    const std::filesystem::path& demo = app.config.DemoFolder;
    if (reason.empty() && !demo.empty() && !IsInsideFolder(toFsPath(folder), demo))
        reason = pl("w pokazie folder pobranych musi leżeć w folderze pokazu");
    return reason;
}

} // namespace

void potKlik(App& app) {
    FormModel& f = app.form;
    const Config& c = app.config;
    if (f.CB.selectedText().empty() || !HasCompany(app)) return;
    // A confirmation arms the import again whatever comes of it; what it came
    // to is the status line's last word.
    const std::string refused = refusal(app);
    if (!refused.empty()) {
        ResumeImport(app);
        ShowBlankLine(app);
        ShowStatus(app, pl("Nie zapisano ustawień: ") + refused);
        return;
    }
    const SettingsSave saved =
        WriteSettingsFile(c.IniPath, c.MachineKey, f.E1.caption, c.CompanyNip, f.CB.itemIndex);
    if (!saved.ok) {
        ResumeImport(app);
        ShowBlankLine(app);
        ShowStatus(app, pl("Błąd zapisu ustawień: ") + saved.reason);
        return;
    }
    CloseSettingsEditor(app);
    f.L1.caption = f.E1.caption;
    f.L3.caption = f.CB.selectedText();
    ResumeImport(app);
    ShowBlankLine(app);
    ShowStatus(app, pl("Zapisano ustawienia w ") + c.IniFileName);
}

} // namespace ksef
