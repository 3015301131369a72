#pragma once
// The demo company's copied invoice table (demo/OLD.pas) as records, and a
// full sheet of them, for the tests and benchmarks that draw with real faces.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/invoice.h"

namespace ksef::test {

inline std::vector<std::string> splitCells(const std::string& line, char by) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = line.find(by, start)) != std::string::npos; start = at + 1)
        parts.push_back(line.substr(start, at - start));
    parts.push_back(line.substr(start));
    return parts;
}

// The rows of the demo's table (CP1250, tab-separated).
inline std::vector<TInvoice> demoRecords(const std::filesystem::path& oldPas) {
    std::ifstream in(oldPas, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<TInvoice> records;
    for (std::string line : splitCells(text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> cells = splitCells(line, '\t');
        for (size_t k = 2; k + 8 < cells.size(); ++k) {
            if (cells[k].size() != 35 || cells[k][10] != '-') continue; // the KSeF number
            TInvoice r{};
            const std::string& date = cells[k + 3]; // recorded in KSeF, DD.MM.YYYY
            r.monthKey.set(date.substr(8, 2) + date.substr(3, 2));
            r.dayKey.set(date.substr(8, 2) + date.substr(3, 2) + date.substr(0, 2));
            r.partyId.set(cells[k - 2]);
            r.partyName.set(cells[k - 1]);
            r.ksefNo.set(cells[k]);
            r.invoiceNo.set(cells[k + 1]);
            r.issueDate.set(cells[k + 2]);
            r.ksefDate.set(date);
            r.net.set(cells[k + 5]);
            r.gross.set(cells[k + 6]);
            r.vat.set(cells[k + 7]);
            r.sendMode.set(cells[k + 8]);
            r.vatClass = 'A';
            records.push_back(r);
            break;
        }
    }
    return records;
}

// The demo's first month topped up to a full sheet of 40 with copies under new
// numbers; rows 4 and 5 marked, row 18 a German supplier. Empty when the demo
// table cannot be read.
inline std::vector<TInvoice> demoSheetRecords(const std::filesystem::path& oldPas) {
    const std::vector<TInvoice> demo = demoRecords(oldPas);
    std::vector<TInvoice> records;
    for (const TInvoice& r : demo)
        if (r.monthKey.view() == demo.front().monthKey.view()) records.push_back(r);
    if (records.size() < 20) return {};
    for (size_t n = 0; records.size() < 40; ++n) {
        TInvoice copy = records[n];
        copy.invoiceNo.set(copy.invoiceNo.str() + "/K");
        std::string number = copy.ksefNo.str();
        number[20] = 'E';
        copy.ksefNo.set(number);
        records.push_back(copy);
    }
    records[3].mark = 1;
    records[4].mark = 1;
    records[17].country = 10;
    return records;
}

} // namespace ksef::test
