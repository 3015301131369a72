#pragma once
// KSeF tables for tests, built as the web application copies them.
#include <string>
#include <vector>

#include "registers/table_reader.h"
#include "text/cp1250.h"

namespace ksef::test {

// A well-formed KSeF number: the check pair is found by trying them all.
inline std::string wellFormed(const std::string& nip, const std::string& yyyymmdd,
                              const std::string& hex12) {
    static const char hex[] = "0123456789ABCDEF";
    const std::string body = nip + "-" + yyyymmdd + "-" + hex12 + "-";
    for (int c = 0; c < 256; ++c) {
        std::string number = body + hex[c >> 4] + hex[c & 15];
        if (WellFormedKsefNumber(number)) return number;
    }
    return body + "??";
}

struct Row {
    std::string id, name, ksefNo, invoiceNo, issueDate, ksefDate, received, net, gross, vat,
        mode = "Online";
};

inline std::string header(char kind) {
    const std::string word = kind == 'S' ? "nabywcy" : "sprzedawcy";
    return "Identyfikator " + word + "\tNazwa " + word +
           "\tNr KSeF\tNr faktury\tData wystawienia\tData zapisu w KSeF\tData otrzymania\tNetto "
           "PLN\tBrutto PLN\tVAT PLN\t" +
           pl("Tryb wysyłki");
}

// Rows after the first carry the check box in front; every row the actions
// column behind.
inline std::string table(char kind, const std::vector<Row>& rows,
                         const std::string& head = std::string()) {
    std::string text = (head.empty() ? header(kind) : head) + "\r\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        if (i > 0) text += "check_box\t";
        for (const std::string* cell : {&r.id, &r.name, &r.ksefNo, &r.invoiceNo, &r.issueDate,
                                        &r.ksefDate, &r.received, &r.net, &r.gross, &r.vat})
            text += *cell + "\t";
        text += r.mode + "\tbuild\r\n";
    }
    return text;
}

// A purchase row of the day (DD.MM.YYYY) with a serial that makes its number unique.
inline Row purchase(const std::string& date, int serial, const std::string& nip = "5261040828") {
    char hex[13];
    std::snprintf(hex, sizeof hex, "%012X", serial);
    const std::string ymd = date.substr(6, 4) + date.substr(3, 2) + date.substr(0, 2);
    return Row{nip,
               "Dostawca " + std::to_string(serial),
               wellFormed(nip, ymd, hex),
               "FV/" + std::to_string(serial),
               date,
               date,
               date,
               "100,00",
               "123,00",
               "23,00"};
}

inline Row sale(const std::string& date, int serial, const std::string& buyer = "1182225930",
                const std::string& nip = "3330007771") {
    Row r = purchase(date, serial, nip);
    r.id = buyer;
    r.name = "Odbiorca " + std::to_string(serial);
    r.received.clear();
    return r;
}

} // namespace ksef::test
