// The adapters of the clipboard, the shell, the printer and the clock.
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QSignalBlocker>
#include <algorithm>
#include <gtest/gtest.h>

#include "core/app.h"
#include "core/clipboard_ops.h"
#include "fakes/fake_ports.h"
#include "qt/accessibility.h"
#include "qt/qt_clipboard.h"
#include "qt/qt_clock.h"
#include "qt/qt_printer.h"
#include "qt/qt_shell.h"
#include "qt/qt_text.h"
#include "text/cp1250.h"

namespace ksef {
namespace {

TEST(QtClipboardTest, PolishLettersRoundTripAsCp1250) {
    QtClipboard clipboard;
    ASSERT_TRUE(clipboard.open());
    const std::string text = pl("Zażółć gęślą jaźń\tŻÓŁĆ\r\n");
    clipboard.setText(text);
    clipboard.close();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromUtf8("Zażółć gęślą jaźń\tŻÓŁĆ\r\n"));
    EXPECT_TRUE(clipboard.hasText());
    EXPECT_EQ(clipboard.text(), text);

    // What another program leaves there arrives converted, '?' for what CP1250 lacks.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("Łódź – 日本 €"));
    EXPECT_EQ(clipboard.text(), pl("Łódź – ?? €"));
}

TEST(QtClipboardTest, EmptyTextEmptiesTheClipboard) {
    QtClipboard clipboard;
    clipboard.setText("1234567890");
    ASSERT_TRUE(clipboard.hasText());
    clipboard.setText("");
    EXPECT_FALSE(clipboard.hasText());
    EXPECT_EQ(clipboard.text(), "");

    auto* image = new QMimeData;
    image->setImageData(QImage(2, 2, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(image);
    EXPECT_FALSE(clipboard.hasText());
}

// A large text copied in another program is fetched and converted once, not
// at every tick: reads between changes get the text of the last fetch.
TEST(QtClipboardTest, FetchesOnlyAfterAChange) {
    QtClipboard clipboard(QtClipboard::ChangeNotices::Trusted);
    test::TestApp fakes;
    App app{Ports{fakes.window, clipboard, fakes.shell, fakes.printer, fakes.canvas, fakes.clock}};

    QGuiApplication::clipboard()->setText(QString::fromUtf8("Nr KSeF\tŁódź\r\n"));
    for (int read = 0; read < 3; ++read) {
        ASSERT_TRUE(clipboard.hasText());
        EXPECT_EQ(clipboard.text(), pl("Nr KSeF\tŁódź\r\n"));
    }
    EXPECT_EQ(clipboard.fetches(), 1);

    // Another program's change.
    QGuiApplication::clipboard()->setText(QStringLiteral("drugi"));
    EXPECT_EQ(clipboard.text(), "drugi");
    EXPECT_EQ(clipboard.text(), "drugi");
    EXPECT_EQ(clipboard.fetches(), 2);

    // The program's own copies, as after a KSeF number and after an import.
    CopyToClipboard(app, "1234567890");
    EXPECT_EQ(clipboard.text(), "1234567890");
    EXPECT_EQ(clipboard.fetches(), 3);
    CopyToClipboard(app, "");
    EXPECT_FALSE(clipboard.hasText());
    EXPECT_EQ(clipboard.text(), "");
    EXPECT_EQ(clipboard.fetches(), 4);

    // Something that is no text.
    auto* image = new QMimeData;
    image->setImageData(QImage(2, 2, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(image);
    EXPECT_FALSE(clipboard.hasText());
    EXPECT_EQ(clipboard.fetches(), 5);
}

TEST(QtClipboardTest, WithoutChangeNoticesEveryReadFetches) {
    QtClipboard clipboard(QtClipboard::ChangeNotices::Absent);
    QGuiApplication::clipboard()->setText(QStringLiteral("KSeF"));
    EXPECT_EQ(clipboard.text(), "KSeF");
    EXPECT_EQ(clipboard.text(), "KSeF");
    EXPECT_EQ(clipboard.fetches(), 2);
}

// Text copied decomposed, with amounts grouped by narrow no-break spaces,
// arrives as the letters and spaces CP1250 holds.
TEST(QtClipboardTest, DecomposedLettersAndOtherSpacesArriveAsCp1250Holds) {
    QtClipboard clipboard;
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8("Ro\u0301z\u0307nych\t1\u202F234\u2007567,89\u202FPLN\t1\u2009250,00"));
    EXPECT_EQ(clipboard.text(), toCp1250("Różnych\t1\u00A0234\u00A0567,89\u00A0PLN\t1 250,00"));
}

// Every letter of CP1250 that Unicode decomposes, in the decomposed form
// Qt's own normalisation gives, becomes that letter again.
TEST(QtClipboardTest, EveryDecomposedLetterOfCp1250IsComposed) {
    int decomposed = 0;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const std::string letter(1, char(byte));
        const QString composed = toQString(letter);
        const QString nfd = composed.normalized(QString::NormalizationForm_D);
        if (nfd == composed) continue;
        ++decomposed;
        EXPECT_EQ(fromQString(nfd), letter) << composed.toStdString();
    }
    EXPECT_GE(decomposed, 70);
}

// The table that the import read leaves the clipboard only while the
// clipboard still holds it: asked of the system, not of the last fetch, since
// the notice of another program's copy may still be on its way.
TEST(QtClipboardTest, FreshTextAsksTheSystem) {
    QtClipboard clipboard(QtClipboard::ChangeNotices::Trusted);
    QGuiApplication::clipboard()->setText(QStringLiteral("strona 2"));
    EXPECT_EQ(clipboard.text(), "strona 2");
    {
        // A copy whose notice has not come yet.
        const QSignalBlocker quiet(QGuiApplication::clipboard());
        QGuiApplication::clipboard()->setText(QStringLiteral("strona 3"));
    }
    EXPECT_EQ(clipboard.text(), "strona 2") << "between notices the last fetch serves";
    EXPECT_EQ(clipboard.freshText(), "strona 3");
    EXPECT_EQ(clipboard.text(), "strona 3") << "and the fresh text serves from then on";
    {
        const QSignalBlocker quiet(QGuiApplication::clipboard());
        QGuiApplication::clipboard()->clear();
    }
    EXPECT_EQ(clipboard.freshText(), "");
    EXPECT_FALSE(clipboard.hasText());
}

TEST(QtShellTest, WebAddressesStayAddressesAndPathsBecomeFiles) {
    struct Case {
        const char* target;
        QUrl expected;
    } cases[] = {
        {"https://ksef.mf.gov.pl/web/login", QUrl("https://ksef.mf.gov.pl/web/login")},
        {"http://example.pl/a?b=1", QUrl("http://example.pl/a?b=1")},
        {"www.example.pl/x", QUrl("https://www.example.pl/x")},
#ifdef _WIN32
        // Paths as Windows writes them: drive letters, backslashes, shares.
        {"C:\\srv\\ksef\\26\\01\\ABC.PDF", QUrl::fromLocalFile("C:/srv/ksef/26/01/ABC.PDF")},
        {"\\\\serwer\\ksef\\26\\01\\ABC.PDF", QUrl::fromLocalFile("//serwer/ksef/26/01/ABC.PDF")},
        {"26\\KSeF\\01\\ABC.PDF",
         QUrl::fromLocalFile(QDir::current().absoluteFilePath("26/KSeF/01/ABC.PDF"))},
#else
        {"/srv/ksef/26/01/ABC.PDF", QUrl::fromLocalFile("/srv/ksef/26/01/ABC.PDF")},
#endif
        {"26/KSeF/01/ABC.PDF",
         QUrl::fromLocalFile(QDir::current().absoluteFilePath("26/KSeF/01/ABC.PDF"))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shellUrl(c.target), c.expected) << c.target;

#ifdef _WIN32
    const char* folder = "C:\\dane\\";
    const QString expected = QString::fromUtf8("C:/dane/Faktura żółta.PDF");
#else
    const char* folder = "/dane/";
    const QString expected = QString::fromUtf8("/dane/Faktura żółta.PDF");
#endif
    const QUrl polish = shellUrl(folder + pl("Faktura żółta.PDF"));
    EXPECT_TRUE(polish.isLocalFile());
    EXPECT_EQ(polish.toLocalFile(), expected);
}

TEST(QtPrinterTest, UnknownPrinterLeavesNoCurrentPrinter) {
    QtPrinter printer;
    printer.setCurrentPrinter("No such printer 4711");
    EXPECT_EQ(printer.currentPrinterName(), "");
    EXPECT_EQ(printer.printer(), nullptr);
}

// Run by tests/scripts/test_printers.sh after it has installed a queue (a
// cups-pdf queue, printable to its edges, on A4 or Letter as the system's
// paper size makes its default). A document for it is made on that sheet.
TEST(QtPrinterTest, ListsTheInstalledDefaultPrinter) {
    const QByteArray expected = qgetenv("KSEF_EXPECT_PRINTER");
    if (expected.isEmpty()) GTEST_SKIP() << "KSEF_EXPECT_PRINTER names no printer queue";
    QtPrinter printer;
    const std::vector<std::string> names = printer.printerNames();
    EXPECT_NE(std::find(names.begin(), names.end(), expected.toStdString()), names.end());
    EXPECT_EQ(printer.defaultPrinterName(), expected.toStdString());
    printer.setCurrentPrinter(expected.toStdString());
    EXPECT_EQ(printer.currentPrinterName(), expected.toStdString());
#ifndef _WIN32
    ASSERT_TRUE(printer.beginDoc());
    const QSize page(printer.pageWidth(), printer.pageHeight());
    bool whole = false;
    for (const QPageSize::PageSizeId paper : {QPageSize::A4, QPageSize::Letter})
        whole = whole || QPageLayout(QPageSize(paper), QPageLayout::Portrait, QMarginsF())
                                 .paintRectPixels(QtPrinter::kPdfResolution)
                                 .size() == page;
    EXPECT_TRUE(whole) << page.width() << " x " << page.height();
    printer.abort();
    EXPECT_FALSE(printer.printing());
#endif
}

TEST(QtPrinterTest, NoPrinterGivesAnEmptyList) {
    if (qgetenv("KSEF_EXPECT_NO_PRINTER").isEmpty()) GTEST_SKIP() << "printers may be installed";
    QtPrinter printer;
    EXPECT_TRUE(printer.printerNames().empty());
    EXPECT_EQ(printer.defaultPrinterName(), "");
}

TEST(QtClockTest, TodayIsTheSystemDate) {
    QtClock clock;
    const QDate before = QDate::currentDate();
    const Date today = clock.today();
    const QDate after = QDate::currentDate();
    const QDate got(today.year, today.month, today.day);
    EXPECT_TRUE(got == before || got == after);
}

// The address that keeps D-Bus from starting a bus is the bridge's alone:
// programs started later (a browser, a PDF viewer) find the session bus
// setting as the user left it.
TEST(AccessibilityTest, LeavesTheSessionBusSettingAsItWas) {
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const bool wasSet = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    const struct {
        bool set;
        const char* value;
    } cases[] = {{false, ""}, {true, "unix:path=/nowhere/bus"}, {true, ""}};
    for (const auto& c : cases) {
        if (c.set)
            qputenv("DBUS_SESSION_BUS_ADDRESS", c.value);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Windows holds no empty variable: setting one to "" removes it.
        const bool set = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
        startAccessibility();
        EXPECT_EQ(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), set) << c.value;
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray(c.value));
    }
    if (wasSet)
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
} // namespace ksef
