#pragma once
// The help text of the start-up screen as the user must read it, line by line.
#include <algorithm>
#include <string>

#include "text/cp1250.h"
#include "text/paths.h"

namespace ksef::test {

inline const char* const kHelpLines[] = {
    "1. Uruchom stronę KSeF - przycisk powyżej.",
    "2. Wybierz jedną z trzech metod logowania",
    "    na przykład \"Zaloguj przez login.gov.pl\".",
    "3. W polu \"NIP firmy\" wklej ze schowka.",
    "4. Uwierzytelnij profilem zaufanym lub inaczej.",
    "5. Wybierz: Faktury,Lista faktur,Podmiot2 ew.1.",
    "6. Zmień \"10 wierszy...\" na \"50 wierszy...",
    "7. Zaznacz zawartość tabelki od",
    "    \"Identyfikator sprzedawcy\" w lewym górnym",
    "    do \"Online\" w prawym dolnym.",
    "8. Zapisz do schowka ( kopiuj Ctrl-C ) i już.",
    "",
    "  Po dłuższej bezczynności trzeba uaktywnić",
    "  KSeF klikając w [Wznów import listy faktur].",
    "",
    "Ten program wykrywa w zawartości schowka",
    "\"KSeF\" (dokładnie \"Nr KSeF\" albo \"Numer KSeF\"),",
    "zapisuje listy faktur do KSeF-S.OKS i KSeF-Z.OKS",
    "i tworzy listy podpowiedzi w ...26\\KSeF-x.TXT.",
    "",
    "W ORV w opcji A w polu \"Konto...\" klawisz [F10]",
    "pokazuje listę faktur KSeFowych, wybrać i już.",
    "",
};

// A help line as the program writes it: CP1250, the folder with the
// platform's separator.
inline std::string helpLine(size_t i) {
    std::string line = pl(kHelpLines[i]);
    std::replace(line.begin(), line.end(), '\\', kSep);
    return line;
}

} // namespace ksef::test
