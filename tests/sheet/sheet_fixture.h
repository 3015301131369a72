#pragma once
// Records and an application ready to show a sheet, for the sheet's tests.
#include <string>
#include <vector>

#include "core/invoice.h"
#include "fakes/fake_ports.h"
#include "text/short_text.h"

namespace ksef::test {

// A purchase of month yymm whose fields name its number n.
inline TInvoice makeRecord(int n, const std::string& yymm = "2601", uint8_t mark = 0) {
    TInvoice r{};
    r.monthKey.set(yymm);
    r.dayKey.set(yymm + "15");
    r.partyId.set(NumberText(5260000000LL + n));
    r.partyName.set("Dostawca " + NumberText(n));
    r.ksefNo.set("5260000000-20" + yymm + "15-ABCDEF" + padLeft(NumberText(n), 6) + "-01");
    r.invoiceNo.set("FV/" + NumberText(n) + "/2026");
    r.issueDate.set("15.01.2026");
    r.ksefDate.set("15.01.2026");
    r.net.set("100,00");
    r.gross.set("123,00");
    r.vat.set("23,00");
    r.sendMode.set("Online");
    r.vatClass = 'A';
    r.mark = mark;
    return r;
}

inline std::string recordBytes(const std::vector<TInvoice>& records) {
    return std::string(reinterpret_cast<const char*>(records.data()),
                       records.size() * sizeof(TInvoice));
}

// An application past its start-up ticks with the sheet area at scale 1.
struct SheetApp : TestApp {
    SheetApp() {
        app.shell.TickCount = 5;
        app.shell.IdleLimit = 540;
        app.form.BBimp.enabled = false;
        app.shell.RegisterCode = "2601Z";
        app.shell.SheetPixelHeight = 560;
        app.form.A2.width = 370;
        app.form.A2.height = 561;
        app.config.CompanyNip = "1234567890";
        app.config.CompanyName = "Firma Testowa";
        app.form.Pusu.visible = false; // hidden from the first tick on
    }
    void load(int count, const std::string& yymm = "2601") {
        for (int n = 1; n <= count; ++n)
            app.reg.Entries.push_back(makeRecord(n, yymm));
    }
    const std::vector<std::string>& lines() const { return app.sheet.SheetLines; }
    bool hasLine(const std::string& line) const {
        for (const std::string& l : lines())
            if (l == line) return true;
        return false;
    }
    bool historyHas(const std::string& line) const {
        for (const std::string& l : history())
            if (l == line) return true;
        return false;
    }
};

} // namespace ksef::test
