// The settings panel and the filing of a download through the real widgets on
// Qt's offscreen platform, with real files and ticks driven directly.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

#include "fakes/temp_dir.h"
#include "qt/main_window.h"
#include "qt/qt_text.h"
#include "sheet/sheet_painter.h"
#include "text/cp1250.h"
#include "text/paths.h"

namespace ksef {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOnDisk = "5213017228-20261120-77ff66ee55dd-ac.pdf";
constexpr const char* kUpper = "5213017228-20261120-77FF66EE55DD-AC.PDF";

void clickLabel(QWidget* label) {
    const QPointF at(4, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, label->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, label->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &press);
    QApplication::sendEvent(label, &release);
}

void type(QWidget* edit, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

TEST(HousekeepingWindow, DownloadFolderSetInThePanelAndADocumentFiledThere) {
    test::TempDir folder;
    folder.enter();
    fs::create_directories(folder.path() / "26");
    fs::create_directories(folder.path() / "Pobrane");
    fs::copy_file(fs::path(KSEF_SAMPLES_DIR) / "purchases-register-z.oks",
                  folder.path() / "26" / "KSeF-Z.OKS");
    StartEnvironment environment{
        folder.str() + "KSeF",
        {"x", folder.str() + "26" + kSep + "KSeF", "2611", "3330007771", "Firma"}};
    MainWindow window(environment, MainWindow::Timer::Stopped);
    window.show();
    QCoreApplication::processEvents();
    window.tick();
    App& app = window.app();

    // The panel: a click on L1 opens the editor, typing replaces the selected
    // folder, BBpot saves and closes.
    clickLabel(window.widget("L1"));
    auto* edit = qobject_cast<QLineEdit*>(window.widget("E1"));
    ASSERT_TRUE(edit->isVisible());
    EXPECT_TRUE(window.widget("L2")->isHidden());
    EXPECT_EQ(edit->selectedText(), edit->text());
    const QString typed = toQString(fromFsPath(folder.path() / "Pobrane")); // no closing separator
    type(edit, typed);
    EXPECT_EQ(edit->text(), typed);
    qobject_cast<QPushButton*>(window.widget("BBpot"))->click();
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(qobject_cast<QLabel*>(window.widget("L1"))->text(), typed);
    EXPECT_NE(folder.read("KSeF.INI").find(fromQString(typed) + "\r\n"), std::string::npos);

    // A finished download, two ticks later filed and shown.
    const std::string pdf = "%PDF-1.7 invoice\n%%EOF\n";
    std::ofstream(folder.path() / "Pobrane" / kOnDisk, std::ios::binary) << pdf;
    window.tick();
    window.tick();
    EXPECT_EQ(folder.read("26/KSeF/11/" + std::string(kUpper)), pdf);
    EXPECT_FALSE(fs::exists(folder.path() / "Pobrane" / kOnDisk));
    EXPECT_EQ(qobject_cast<QLabel*>(window.widget("L2"))->text(), QString::fromLatin1(kUpper));
    auto* history = qobject_cast<QListWidget*>(window.widget("LBhis"));
    const int n = history->count();
    ASSERT_GE(n, 3);
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << history->item(i)->text();
    EXPECT_TRUE(
        lines.contains(QString::fromUtf8(" Widzę i przenoszę do ") +
                       toQString(folder.str() + "26" + kSep + "KSeF" + kSep + "11" + kSep)));
    EXPECT_TRUE(lines.contains(QStringLiteral(" ") + QString::fromLatin1(kUpper)));
    EXPECT_EQ(qobject_cast<QComboBox*>(window.widget("CBrej"))->currentText(),
              QStringLiteral(" 2611Z "));
    EXPECT_EQ(window.palette().color(QPalette::Window), toQColor(0xFFAA55));

    // The sheet of November: the first entry's row has its document box,
    // the second's (no document, marked) has only the band of its mark.
    window.repaint();
    const QImage sheet = window.widget("A4")->grab().toImage();
    const int sph = app.shell.SheetPixelHeight;
    const QColor first = sheet.pixelColor(SheetToPixel(4, 0, sph), SheetToPixel(32 + 4, 2, sph));
    const QColor second = sheet.pixelColor(SheetToPixel(4, 0, sph), SheetToPixel(45 + 4, 2, sph));
    EXPECT_NE(first, second);
    EXPECT_NE(first, QColor(Qt::white));
}

// A folder typed with letters CP1250 cannot hold would come back from
// KSeF.INI with "?" for them: refused, saying why; the editor stays open.
TEST(HousekeepingWindow, AFolderTypedInAnotherAlphabetIsRefused) {
    test::TempDir folder;
    folder.enter();
    StartEnvironment environment{
        folder.str() + "KSeF",
        {"x", folder.str() + "26" + kSep + "KSeF", "2611", "3330007771", "Firma"}};
    MainWindow window(environment, MainWindow::Timer::Stopped);
    window.show();
    QCoreApplication::processEvents();
    window.tick();
    const std::string ini = folder.read("KSeF.INI");

    clickLabel(window.widget("L1"));
    auto* edit = qobject_cast<QLineEdit*>(window.widget("E1"));
    const QString typed = toQString(folder.str()) + QString::fromUtf8("Олена");
    type(edit, typed);
    qobject_cast<QPushButton*>(window.widget("BBpot"))->click();
    EXPECT_TRUE(edit->isVisible()) << "the editor stays open";
    // It shows the folder as KSeF.INI would give it back.
    EXPECT_EQ(edit->text(), toQString(fromQString(typed)));
    EXPECT_NE(edit->text(), typed);
    EXPECT_EQ(folder.read("KSeF.INI"), ini);
    EXPECT_EQ(window.app().form.Psta.caption,
              pl("Nie zapisano ustawień: folder pobranych ma w nazwie znaki spoza strony kodowej "
                 "1250"));

    // Polish letters are CP1250's own: saved as typed.
    edit->selectAll();
    const QString polish = toQString(folder.str()) + QString::fromUtf8("Żaneta");
    type(edit, polish);
    qobject_cast<QPushButton*>(window.widget("BBpot"))->click();
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(qobject_cast<QLabel*>(window.widget("L1"))->text(), polish);
    EXPECT_NE(folder.read("KSeF.INI").find(fromQString(polish) + "\r\n"), std::string::npos);
}

} // namespace
} // namespace ksef
