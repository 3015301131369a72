/*
 * Decides whether the program runs for a company, which it does only when the command line gave a
 * non-empty data prefix. It also builds the window caption and the start-up report from that and
 * the demo flag. The report takes one of three forms: where the demo company lies, nothing for an
 * ordinary company, or the no-company warning.
 */
#include "app/company.h"

#include "core/app.h"
#include "core/status.h"
#include "text/cp1250.h"
#include "text/paths.h"

namespace ksef {

bool HasCompany(const App& app) {
    return !app.config.DataPrefix.empty();
}

std::string CaptionTitle(const App& app) {
    return app.config.Demo ? pl("     Import danych KSeF  –  DEMO") : "     Import danych KSeF";
}

void ReportCompanyStart(App& app) {
    const Config& c = app.config;
    // A demo whose folder was made has a company, so only its location is reported and the
    // no-company warning is skipped.
    if (c.Demo && HasCompany(app)) {
        ShowBlankLine(app);
        ShowStatus(app, pl("Pokaz: firma demonstracyjna, skopiowana"));
        ShowStatus(app, pl("na nowo do folderu tymczasowego:"));
        ShowStatus(app, "   " + fromFsPath(c.DemoFolder));
        return;
    }
    if (HasCompany(app)) return;
    ShowBlankLine(app);
    // A demo that was asked for but could not be prepared first says why, then falls through to
    // the same warning as a plain start without a company.
    if (c.Demo) {
        ShowStatus(app, pl("Nie przygotowano pokazu:"));
        ShowStatus(app, "   " + c.DemoFailure);
        ShowBlankLine(app);
    }
    ShowStatus(app, pl("Uruchomiono bez firmy: KSeF nie zapisuje"));
    ShowStatus(app, pl("rejestrów ani ustawień i nie przenosi"));
    ShowStatus(app, pl("pobranych faktur."));
    ShowStatus(app, pl("Uruchom KSeF z programu ORV, dla firmy."));
}

} // namespace ksef
