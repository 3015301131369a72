#pragma once
// Fixed texts and names of the program, kept in one place.
#include <string_view>

namespace ksef {

// The version is the project's (CMakeLists.txt), shared with the Windows
// version resource and the installer.
#ifndef KSEF_VERSION
#error "KSEF_VERSION comes from the build (CMakeLists.txt)"
#endif
constexpr std::string_view kVersion = "wersja " KSEF_VERSION;

// The PDF printer preferred at start when it is installed under exactly this name.
constexpr std::string_view kPreferredPdfPrinter = " Foxit  PDF  Printer";

// Development aid: the accounting program's folder on the development machine,
// where the start parameters are captured, and the program's own development
// folder, where they are replayed from "Par.pas". Backslashes stand for the
// platform's separator.
constexpr std::string_view kCaptureProgramFolder = "F:\\ORV\\!RV!\\";
constexpr std::string_view kCaptureFile = "F:\\Oxx\\Krotkie\\KSeF\\Par.pas";
constexpr std::string_view kReplayProgramFolder = "F:\\Oxx\\Krotkie\\KSeF\\";
constexpr std::string_view kReplayFile = "Par.pas";

constexpr std::string_view kStartupClipboardFile = "OLD.pas";
constexpr std::string_view kSettingsFileName = "KSeF.INI";

// The e-invoice system's login page (BBgov shows it without its scheme), the
// test address beside it, and the state's login service. The test address is
// KSeF's own test environment: any NIP logs in, its invoices are fictitious,
// so downloading and filing can be tried without touching real ones.
constexpr std::string_view kLoginScheme = "https://";
constexpr std::string_view kLoginHost = "ap.ksef.mf.gov.pl";
constexpr std::string_view kLoginPath = "/web/login";
constexpr std::string_view kTestAddress = "https://ap-test.ksef.mf.gov.pl/web/login";
constexpr std::string_view kStateLoginHost = "login.gov.pl";

// Contact details of the program's maker, shown in the sheet's footer.
constexpr std::string_view kMakerContact =
    "  ORV Systemy Księgowe,  ul. Przykładowa 1,  00-001 Warszawa,   tel. 22 000 00 00,"
    "   biuro@orv.example.pl,   www.orv.example.pl";

} // namespace ksef
