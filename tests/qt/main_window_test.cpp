// The real window on Qt's offscreen platform, started as the accounting program
// starts it, with ticks driven directly.
#include "qt/main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDeadlineTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <QtMath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "app/print_jobs.h"
#include "app/shell_cycle.h"
#include "core/input_gate.h"
#include "core/status.h"
#include "fakes/help_text.h"
#include "fakes/temp_dir.h"
#include "qt/fonts.h"
#include "qt/form_widgets.h"
#include "qt/glyphs.h"
#include "qt/qt_text.h"
#include "qt/silent_cups_server.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_painter.h"
#include "text/cp1250.h"
#include "text/paths.h"

namespace ksef {
namespace {

using test::TempDir;

using test::kHelpLines;

std::string caption(int counter, const std::string& tag) {
    return "     Import danych KSeF     wersja 3.5     " + std::to_string(counter) + "     " + tag;
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.enter();
        std::filesystem::create_directories(folder.path() / "26");
        QGuiApplication::clipboard()->clear();
    }

    StartEnvironment environment() const {
        StartEnvironment e;
        e.executablePath = folder.str() + "KSeF";
        e.arguments = {"x", folder.str() + "26/KSeF", "2611", "3330007771",
                       pl("Firma Demo Sp. z o.o.")};
        return e;
    }

    MainWindow& start(Handlers handlers = Handlers::standard()) {
        window = std::make_unique<MainWindow>(environment(), MainWindow::Timer::Stopped,
                                              std::move(handlers));
        window->show();
        QCoreApplication::processEvents();
        waitForPrinterList(*window);
        return *window;
    }

    // The purchases of tests/data in the company's register.
    void copySamplePurchases() const {
        std::filesystem::copy_file(std::filesystem::path(KSEF_SAMPLES_DIR) /
                                       "purchases-register-z.oks",
                                   folder.path() / "26" / "KSeF-Z.OKS");
    }

    // The rest of the start-up order comes once the window is on the screen.
    static void waitForPrinterList(MainWindow& w) {
        const QDeadlineTimer deadline(30000);
        while (w.printerListPending() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    App& app() { return window->app(); }
    // The sheet image holds what the view A2 shows, at the screen's ratio,
    // and no more of A4, which A2 clips.
    QSize shownInDevicePixels() const {
        const qreal ratio = window->devicePixelRatioF();
        const QSize view = window->widget("A2")->size();
        return QSize(qCeil(view.width() * ratio), qCeil(view.height() * ratio));
    }
    template <class W> W* widget(const char* name) {
        return qobject_cast<W*>(window->widget(name));
    }

    TempDir folder;
    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowTest, FirstTicksWriteTheStartUpScreenAndTheCaption) {
    start();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("     Import danych KSeF"));
    for (int i = 0; i < 3; ++i)
        window->tick();

    EXPECT_EQ(app().form.caption, caption(2, ""));
    EXPECT_EQ(window->windowTitle(), toQString(caption(2, "")));

    const std::vector<std::string>& lines = app().form.LBhis.items;
    ASSERT_GE(lines.size(), 6u + std::size(kHelpLines));
    EXPECT_EQ(lines[0], " ");
    EXPECT_EQ(lines[1], " Program   " + folder.str() + "KSeF   wersja 3.5");
    EXPECT_EQ(lines[2], " ");
    EXPECT_EQ(lines[3], " Import tabeli faktur KSeF  -  NIP  3330007771");
    EXPECT_EQ(lines[5], " ");
    for (size_t i = 0; i < std::size(kHelpLines); ++i)
        EXPECT_EQ(lines[6 + i], " " + test::helpLine(i)) << "help line " << i + 1;

    // The company line ends at the list's right edge, measured in the form's font.
    const std::string company = lines[4].substr(1);
    const std::string name = pl("Firma Demo Sp. z o.o.");
    ASSERT_GE(company.size(), name.size());
    EXPECT_EQ(company.substr(company.size() - name.size()), name);
    EXPECT_EQ(company.find_first_not_of(' '), company.size() - name.size());
    const int limit = app().form.LBhis.width - 20;
    Window& port = app().ports.window;
    EXPECT_LT(port.textWidth(company), limit);
    if (company.size() < 36 + name.size()) {
        EXPECT_GE(port.textWidth(" " + company), limit);
    }

    // The list widget shows the same lines, the last one current.
    auto* list = widget<QListWidget>("LBhis");
    ASSERT_EQ(list->count(), int(lines.size()));
    for (int i = 0; i < list->count(); ++i)
        EXPECT_EQ(list->item(i)->text(), toQString(lines[size_t(i)])) << i;
    EXPECT_EQ(list->currentRow(), list->count() - 1);
}

TEST_F(WindowTest, LayoutFillsTheScreenHeightInTheSheetProportion) {
    start();
    window->tick();
    const FormModel& f = app().form;
    const int screenHeight = window->screen()->geometry().height();
    EXPECT_EQ(f.left, 1);
    EXPECT_EQ(f.top, 1);
    EXPECT_FALSE(f.centred);
    EXPECT_EQ(f.clientHeight + app().ports.window.frameHeight(), screenHeight - 29);
    EXPECT_EQ(f.A1.width, (f.A1.height - 6) * 370 / 560 + 7);
    EXPECT_EQ(app().shell.SheetPixelHeight, f.A2.height - 1);
    EXPECT_EQ(QRect(f.A2.left, f.A2.top, f.A2.width, f.A2.height),
              QRect(3, 3, f.A1.width - 6, f.A1.height - 6));

    EXPECT_EQ(window->size(), QSize(f.clientWidth, f.clientHeight));
    EXPECT_EQ(window->pos(), QPoint(1, 1));
    // The right column keeps its distance to the right edge.
    EXPECT_EQ(f.clientWidth - (f.CBrej.left + f.CBrej.width), 492 - 485);
    EXPECT_EQ(f.clientHeight - (f.Psta.top + f.Psta.height), 272 - 265);
}

TEST_F(WindowTest, WidgetsFollowTheModel) {
    start();
    window->tick();
    FormModel& f = app().form;
    f.Pusu.visible = true;
    f.BBimp.enabled = true;
    f.Psta.caption = pl("Zażółć gęślą jaźń");
    f.colour = clGreen;
    f.BBzaz.left = 40;
    f.BBzaz.top = 70;
    f.L2.caption = pl("... Pobrane ...");
    window->sync();

    for (Control* c : f.controls()) {
        QWidget* w = window->widget(c->name);
        ASSERT_NE(w, nullptr) << c->name;
        const QWidget* expectedParent = c->parent ? window->widget(c->parent->name) : window.get();
        EXPECT_EQ(w->parentWidget(), expectedParent) << c->name;
        EXPECT_EQ(w->pos(), QPoint(c->left, c->top)) << c->name;
        EXPECT_EQ(w->height(), c->height) << c->name;
        if (c->kind == ControlKind::Label) {
            EXPECT_GE(w->width(), c->width) << c->name;
        } else {
            EXPECT_EQ(w->width(), c->width) << c->name;
        }
        EXPECT_EQ(!w->isHidden(), c->visible) << c->name;
        EXPECT_EQ(w->testAttribute(Qt::WA_Disabled), !c->enabled) << c->name;
        const bool showsHint = c->kind == ControlKind::GlyphButton;
        EXPECT_EQ(w->toolTip(), showsHint ? toQString(c->hint) : QString()) << c->name;
    }
    EXPECT_EQ(static_cast<BevelPanel*>(window->widget("Psta"))->caption(),
              QString::fromUtf8("Zażółć gęślą jaźń"));
    EXPECT_EQ(widget<QPushButton>("BBimp")->text(), QString::fromUtf8("Wznów import listy faktur"));
    EXPECT_EQ(widget<QPushButton>("BBgov")->text(), QStringLiteral("ap.ksef.mf.gov.pl/web/login"));
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0, 0x80, 0));
    EXPECT_TRUE(window->widget("BBzat")->isHidden());
    EXPECT_TRUE(window->testAttribute(Qt::WA_WState_Visible));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()); // not resizable by the user
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window->cursor().shape(), Qt::PointingHandCursor);

    auto* registers = widget<QComboBox>("CBrej");
    ASSERT_EQ(registers->count(), int(f.CBrej.items.size()));
    EXPECT_EQ(registers->itemText(0), QStringLiteral(" 2611S "));
    EXPECT_EQ(registers->itemText(1), QStringLiteral(" 2611Z "));
    EXPECT_EQ(registers->currentIndex(), f.CBrej.itemIndex);
    EXPECT_EQ(registers->maxVisibleItems(), 20);
    EXPECT_FALSE(registers->isEditable());
}

TEST_F(WindowTest, DropDownListsOpenBelowWithTheirLineCountOfFixedRows) {
    StartEnvironment e = environment();
    e.arguments[2] = "2401"; // three years of registers: more items than lines
    window = std::make_unique<MainWindow>(e, MainWindow::Timer::Stopped);
    window->show();
    auto* registers = widget<QComboBox>("CBrej");
    ASSERT_GT(registers->count(), 20);
    EXPECT_EQ(widget<QComboBox>("CBark")->maxVisibleItems(), 50);
    registers->showPopup();
    QCoreApplication::processEvents();
    EXPECT_EQ(registers->view()->sizeHintForRow(0), 16);
    EXPECT_EQ(registers->view()->height(), 20 * 16);
    registers->hidePopup();
    window->tick();
    EXPECT_EQ(widget<QListWidget>("LBhis")->sizeHintForRow(0), 16);
}

TEST_F(WindowTest, HistoryLineChosenByTheUserStaysUntilTheNextMessage) {
    start();
    window->tick();
    auto* list = widget<QListWidget>("LBhis");
    list->setCurrentRow(3); // as a click on a line does
    EXPECT_EQ(app().form.LBhis.itemIndex, 3);
    window->tick();
    EXPECT_EQ(list->currentRow(), 3);
    app().shell.IdleLimit = app().shell.TickCount + 1; // the switch-off writes two lines
    window->tick();
    EXPECT_EQ(list->currentRow(), list->count() - 1);
}

// Paths in "Zapisano ustawienia w …", "Zapis: …", "Odczyt: …" are wider than
// the list: the line can be scrolled to its end, and its tooltip shows it
// whole; its text stays as it was written.
TEST_F(WindowTest, LongHistoryLinesCanBeReadToTheirEnd) {
    start();
    window->tick();
    auto* list = widget<HistoryList>("LBhis");
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->horizontalScrollBar();

    const std::string message = pl("Zapisano ustawienia w ") + folder.str() + "Program Files" +
                                kSep + "KSeF biuro rachunkowe" + kSep + "KSeF.INI";
    ShowStatus(app(), message);
    ShowStatus(app(), "OK");
    window->sync();
    QCoreApplication::processEvents();
    QListWidgetItem* line = list->item(list->count() - 2);
    ASSERT_EQ(line->text(), toQString(" " + message));
    const int textWidth = list->fontMetrics().horizontalAdvance(line->text());
    ASSERT_GT(textWidth, list->viewport()->width());

    // The scroll bar shows and reaches the line's end; the last line stays in
    // sight above it.
    EXPECT_FALSE(bar->isHidden());
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    EXPECT_GE(last.top(), 0);
    EXPECT_LE(last.bottom(), list->viewport()->height() - 1);
    bar->setValue(bar->maximum());
    const QRect scrolled = list->visualItemRect(line);
    EXPECT_LE(scrolled.left() + textWidth, list->viewport()->width());
    EXPECT_EQ(list->cutLineAt(scrolled.center()), line->text()) << "its start is out of sight";
    bar->setValue(0);

    // Its tooltip shows it whole; a line that fits has none.
    const QPoint at = list->visualItemRect(line).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), line->text());
    const QPoint fits = list->visualItemRect(list->item(list->count() - 1)).center();
    EXPECT_EQ(list->cutLineAt(fits), QString());
    QHelpEvent none(QEvent::ToolTip, fits, list->viewport()->mapToGlobal(fits));
    QCoreApplication::sendEvent(list->viewport(), &none);
    const QDeadlineTimer deadline(10000);
    while (QToolTip::isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(QToolTip::isVisible());
}

// A message wider than the status line shows its beginning from the left
// edge, its end cut visibly, and whole in its tooltip; a short one stays
// centred, with no tooltip.
TEST_F(WindowTest, TheStatusLineShowsAMessagesBeginning) {
    start();
    window->tick();
    auto* status = widget<BevelPanel>("Psta");
    ASSERT_NE(status, nullptr);
    // The columns of the panel's image that carry the caption's ink.
    const auto inked = [status] {
        const QImage image = status->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        int first = -1, last = -1;
        for (int x = int(3 * ratio); x < image.width() - int(3 * ratio); ++x)
            for (int y = int(4 * ratio); y < image.height() - int(4 * ratio); ++y)
                if (QColor(image.pixel(x, y)).red() < 200 &&
                    QColor(image.pixel(x, y)).blue() < 80) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return std::pair{first / ratio, (image.width() - 1 - last) / ratio};
    };
    // A tooltip goes a moment after it is told to.
    const auto tooltipGoes = [] {
        const QDeadlineTimer deadline(10000);
        while (QToolTip::isVisible() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return !QToolTip::isVisible();
    };
    const auto tooltipOver = [status] {
        const QPoint at = status->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, status->mapToGlobal(at));
        QCoreApplication::sendEvent(status, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };

    const std::string message = pl("Brak dostępu do folderu pobieranych faktur ") + "C:" + kSep +
                                "Users" + kSep + "biuro" + kSep + "AppData" + kSep + "Local" +
                                kSep + "Programs" + kSep + "KSeF" + kSep + "Pobrane" + kSep;
    ShowStatus(app(), message);
    window->sync();
    const QString whole = toQString(message);
    ASSERT_EQ(status->caption(), whole);
    ASSERT_GT(status->fontMetrics().horizontalAdvance(whole), status->width());
    const QString shown = status->shownCaption();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("Brak dostępu do folderu")));
    EXPECT_LE(status->fontMetrics().horizontalAdvance(shown), status->width());
    const auto [leftOfLong, rightOfLong] = inked();
    EXPECT_GE(leftOfLong, 0);
    EXPECT_LE(leftOfLong, 8) << "the message's beginning stands at the left edge";
    EXPECT_EQ(tooltipOver(), whole);
    // A longer message that begins the same shows the same beginning in the
    // same place.
    const QImage before = status->grab().toImage();
    ShowStatus(app(), message + "Faktury" + kSep + "2026" + kSep + "grudzien" + kSep);
    window->sync();
    const QImage after = status->grab().toImage();
    EXPECT_TRUE(tooltipGoes()) << "the tooltip of the message before went with it";
    const QRect beginning(0, 0, before.width() / 2, before.height());
    EXPECT_EQ(before.copy(beginning), after.copy(beginning));

    ShowStatus(app(), "OK");
    window->sync();
    EXPECT_TRUE(tooltipGoes()) << "the long message's tooltip went with it";
    EXPECT_EQ(status->shownCaption(), QStringLiteral("OK"));
    const auto [left, right] = inked();
    EXPECT_GT(left, status->width() / 3);
    EXPECT_LE(std::abs(left - right), 3) << "a short message stays centred";
    tooltipOver();
    EXPECT_TRUE(tooltipGoes()) << "a message shown whole has no tooltip";
}

// Records which handler ran and what the model held when it ran.
struct Recorder {
    std::vector<std::string> calls;
    int itemIndex = -99;
    int imageY = -99;
};

Handlers recording(Recorder& r) {
    Handlers h = Handlers::standard();
    h.activate = {};
    h.rejChan = [&r](App& a) {
        r.calls.push_back("rejChan");
        r.itemIndex = a.form.CBrej.itemIndex;
    };
    h.A4LKlik = [&r](App& a) {
        r.calls.push_back("A4LKlik");
        r.imageY = a.ports.window.pointerImageY();
    };
    h.A4DblKl = [&r](App& a) {
        r.calls.push_back("A4DblKl");
        r.imageY = a.ports.window.pointerImageY();
    };
    h.A4de = [&r](App& a) {
        r.calls.push_back("A4de");
        r.imageY = a.ports.window.pointerImageY();
    };
    return h;
}

TEST_F(WindowTest, ChoosingARegisterReachesTheModelBeforeTheHandler) {
    Recorder r;
    start(recording(r));
    auto* registers = widget<QComboBox>("CBrej");
    app().form.CBrej.itemIndex = 0;
    window->sync(); // a change by the program raises no change event
    EXPECT_TRUE(r.calls.empty());

    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(registers, &down);
    ASSERT_EQ(r.calls, std::vector<std::string>{"rejChan"});
    EXPECT_EQ(r.itemIndex, 1);
    EXPECT_EQ(app().form.CBrej.itemIndex, 1);
}

void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

TEST_F(WindowTest, ClicksOnTheSheetReachTheirHandlersWithTheImageRow) {
    Recorder r;
    start(recording(r));
    window->tick();
    QWidget* sheet = window->widget("A4");
    const QPoint at(40, 123);

    mouse(sheet, QEvent::MouseButtonPress, at);
    mouse(sheet, QEvent::MouseButtonRelease, at);
    ASSERT_EQ(r.calls, std::vector<std::string>{"A4LKlik"});
    EXPECT_EQ(r.imageY, 123);

    // A double click: one click, then the double click, and no second click.
    r.calls.clear();
    mouse(sheet, QEvent::MouseButtonPress, at + QPoint(0, 10));
    mouse(sheet, QEvent::MouseButtonRelease, at + QPoint(0, 10));
    mouse(sheet, QEvent::MouseButtonDblClick, at + QPoint(0, 10));
    mouse(sheet, QEvent::MouseButtonRelease, at + QPoint(0, 10));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"A4LKlik", "A4DblKl"}));
    EXPECT_EQ(r.imageY, 133);

    r.calls.clear();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 77),
                           sheet->mapToGlobal(QPoint(5, 77)));
    QApplication::sendEvent(sheet, &menu);
    EXPECT_EQ(r.calls, std::vector<std::string>{"A4de"});
    EXPECT_EQ(r.imageY, 77);

    // "NIE" on the delete panel is a click on the sheet too.
    r.calls.clear();
    app().form.Pusu.visible = true;
    window->sync();
    widget<QPushButton>("BBnus")->click();
    EXPECT_EQ(r.calls, std::vector<std::string>{"A4LKlik"});
}

// While a tick works on the registers, the user's clicks and choices wait for
// its end, each with the row or the item it was made on; a choice whose list
// changed meanwhile is dropped. The print job's stop acts at once.
TEST_F(WindowTest, ClicksDuringWorkWaitWithTheirOwnRowAndItem) {
    Recorder r;
    Handlers h = recording(r);
    h.zatKlik = [&r](App&) { r.calls.push_back("zatKlik"); };
    h.arkChan = [&r](App&) { r.calls.push_back("arkChan"); };
    h.tick = [this, &r](App& a) {
        RunAsWork(a, [this, &r](App& work) {
            mouse(window->widget("A4"), QEvent::MouseButtonPress, QPoint(40, 123));
            mouse(window->widget("A4"), QEvent::MouseButtonRelease, QPoint(40, 123));
            // The wheel turns a list without opening it (and without the focus).
            QWidget* registers = window->widget("CBrej");
            const QPointF inside(20, 10);
            QWheelEvent turn(inside, registers->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                             Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(registers, &turn);
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(window->widget("CBark"), &down);
            work.form.CBark.items = {"  1 "}; // the sheet list rebuilt
            widget<QPushButton>("BBzat")->click();
            QCursor::setPos(window->widget("A4")->mapToGlobal(QPoint(40, 400)));
            r.calls.push_back("work done");
        });
    };
    start(h);
    app().form.CBrej.itemIndex = 0;
    app().form.CBark.items = {"  1 ", "  2 "};
    app().form.CBark.itemIndex = 0;
    app().form.BBzat.visible = true;
    window->sync();
    window->tick();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"zatKlik", "work done", "A4LKlik", "rejChan"}));
    EXPECT_EQ(r.imageY, 123);
    EXPECT_EQ(r.itemIndex, 1);
    EXPECT_EQ(app().form.CBark.itemIndex, 0);
}

// A click on the sheet that waited while the work switched the sheet shown is
// dropped, and the user told; the handler never sees it.
TEST_F(WindowTest, ClicksDuringWorkThatChangesTheSheetAreDropped) {
    Recorder r;
    Handlers h = recording(r);
    h.tick = [this, &r](App& a) {
        RunAsWork(a, [this, &r](App& work) {
            QWidget* sheet = window->widget("A4");
            mouse(sheet, QEvent::MouseButtonPress, QPoint(40, 123));
            mouse(sheet, QEvent::MouseButtonRelease, QPoint(40, 123));
            mouse(sheet, QEvent::MouseButtonDblClick, QPoint(40, 123));
            mouse(sheet, QEvent::MouseButtonRelease, QPoint(40, 123));
            QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(40, 123),
                                   sheet->mapToGlobal(QPoint(40, 123)));
            QApplication::sendEvent(sheet, &menu);
            work.shell.RegisterCode = "2612Z"; // another month on the sheet
            BuildSheet(work);
            r.calls.push_back("work done");
        });
    };
    start(h);
    window->tick();
    EXPECT_EQ(r.calls, std::vector<std::string>{"work done"});
    const std::vector<std::string>& lines = app().form.LBhis.items;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), pl(" Arkusz zmienił się – kliknij jeszcze raz."));
}

// A keyboard user confirms with Enter on the focused button, "TAK" above all.
TEST_F(WindowTest, EnterClicksTheFocusedButton) {
    std::vector<std::string> calls;
    auto record = [&calls](const char* name) {
        return [&calls, name](App&) { calls.push_back(name); };
    };
    Handlers h = Handlers::standard();
    h.activate = {};
    h.impKlik = record("impKlik");
    h.endKlik = record("endKlik");
    h.A4LKlik = record("A4LKlik");
    h.usuKlik = record("usuKlik");
    h.zazKlik = record("zazKlik");
    h.druKlik = record("druKlik");
    h.drwKlik = record("drwKlik");
    h.zatKlik = record("zatKlik");
    h.govKlik = record("govKlik");
    h.potKlik = record("potKlik");
    start(h);
    struct Case {
        const char* button;
        const char* handler;
    } cases[] = {{"BBusu", "usuKlik"}, {"BBnus", "A4LKlik"}, {"BBimp", "impKlik"},
                 {"BBend", "endKlik"}, {"BBzaz", "zazKlik"}, {"BBdru", "druKlik"},
                 {"BBdrw", "drwKlik"}, {"BBzat", "zatKlik"}, {"BBgov", "govKlik"},
                 {"BBpot", "potKlik"}};
    for (const Case& c : cases) {
        for (Control* control : app().form.controls())
            if (control->name == c.button) control->enabled = true;
        window->sync();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            calls.clear();
            const auto modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(window->widget(c.button), &press);
            EXPECT_EQ(calls, std::vector<std::string>{c.handler}) << c.button << " " << key;
        }
    }

    // A held key clicks once; Ctrl+Enter is no click.
    calls.clear();
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(window->widget("BBusu"), &repeat);
    QKeyEvent control(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(window->widget("BBusu"), &control);
    EXPECT_TRUE(calls.empty());
}

// The form's activation fires when the focus comes back to it from a window
// of the program's own (a dialog), and at its start: the import resumes and
// an open question closes, as on a click, but no mark changes, wherever the
// pointer is. The form's own drop-down lists are no activation.
TEST_F(WindowTest, ActivationInsideTheProgramResumesButNeverMarks) {
    copySamplePurchases();
    start();
    // The first activation, at the start, hides the delete panel the form is
    // created with.
    EXPECT_FALSE(app().form.Pusu.visible);
    EXPECT_TRUE(window->widget("Pusu")->isHidden());
    for (int i = 0; i < 3; ++i)
        window->tick();
    auto marks = [this] {
        std::vector<int> m;
        for (const TInvoice& entry : app().reg.Entries)
            m.push_back(entry.mark);
        return m;
    };
    const std::vector<int> before = marks();
    ASSERT_GE(app().sheet.SheetEntryCount(), 2);
    QWidget* sheet = window->widget("A4");
    QCursor::setPos(sheet->mapToGlobal(QPoint(40, int(49 * app().shell.SheetPixelHeight / 560))));
    ASSERT_GT(window->pointerImageY(), 0);
    auto activate = [](QWidget* w) {
        w->activateWindow();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

    // A drop-down list opened and closed.
    app().shell.IdleLimit = app().shell.TickCount + 1;
    window->tick();
    ASSERT_TRUE(app().form.BBimp.enabled);
    app().form.Pusu.visible = true;
    window->sync();
    auto* sheets = widget<QComboBox>("CBark");
    sheets->showPopup();
    QCoreApplication::processEvents();
    sheets->hidePopup();
    QCoreApplication::processEvents();
    EXPECT_TRUE(app().form.BBimp.enabled);
    EXPECT_TRUE(app().form.Pusu.visible);

    // Back from a dialog, with the question open and the import off.
    QWidget dialog(window.get(), Qt::Dialog);
    dialog.show();
    activate(&dialog);
    ASSERT_EQ(QGuiApplication::focusWindow(), dialog.windowHandle());
    dialog.hide();
    activate(window.get());
    ASSERT_EQ(QGuiApplication::focusWindow(), window->windowHandle());
    EXPECT_FALSE(app().form.BBimp.enabled) << "the import resumes";
    EXPECT_FALSE(app().form.Pusu.visible) << "the question closes";

    // And once more with no question open: the pointer's row keeps its mark.
    dialog.show();
    activate(&dialog);
    dialog.hide();
    activate(window.get());
    window->tick();
    EXPECT_EQ(marks(), before);
    EXPECT_FALSE(app().shell.PendingClick);
}

TEST_F(WindowTest, IdleSwitchOffAndResumeThroughTheButton) {
    start();
    window->tick();
    app().shell.IdleLimit = app().shell.TickCount + 1;
    window->tick();
    auto* resume = widget<QPushButton>("BBimp");
    EXPECT_TRUE(resume->isEnabled());
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0x80, 0, 0));
    EXPECT_EQ(app().form.Psta.caption, pl("   Wyłączam import listy faktur."));

    resume->click();
    EXPECT_FALSE(resume->isEnabled());
    EXPECT_EQ(window->palette().color(QPalette::Window), toQColor(BaseColour));
    EXPECT_EQ(app().form.LBhis.items.back(), pl("   Wznawiam import listy faktur."));
    EXPECT_EQ(widget<QListWidget>("LBhis")->count(), int(app().form.LBhis.items.size()));
}

TEST_F(WindowTest, EndButtonClosesTheWindowAndStopsTheTicks) {
    start();
    window->tick();
    widget<QPushButton>("BBend")->click();
    EXPECT_FALSE(window->isVisible());
    const int ticks = app().shell.TickCount;
    window->tick();
    EXPECT_EQ(app().shell.TickCount, ticks);
}

// The timer only queues its tick, so that a tick can run inside the message
// processing of a long operation, as the first-tick start-up is.
TEST_F(WindowTest, TickQueuedDuringTheStartUpRunsInsideItUnderItsTag) {
    start();
    window->queueTick();
    window->tick();
    EXPECT_EQ(app().shell.TickCount, 2);
    EXPECT_EQ(app().form.caption, caption(1, "xT"));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("xT")));
    // The start-up screen was written once.
    int programLines = 0;
    for (const std::string& line : app().form.LBhis.items)
        if (line.rfind(" Program   ", 0) == 0) ++programLines;
    EXPECT_EQ(programLines, 1);
}

TEST_F(WindowTest, FormPaintDrawsIntoTheSheetImageThatA4Shows) {
    Handlers h = Handlers::standard();
    int paints = 0;
    h.paint = [&paints](App& a) {
        ++paints;
        a.ports.sheetCanvas.fillRect(0, 0, 30, 30, clRed);
    };
    start(h);
    window->repaint();
    EXPECT_GT(paints, 0);
    const QImage shown = window->widget("A4")->grab().toImage();
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(window->sheetImage().size(), shownInDevicePixels());
}

// The sheet is drawn at the screen's own resolution; the rules keep their
// logical pixels. Run again at a scale of 200 % (ksef_qt_tests_ratio2).
TEST_F(WindowTest, SheetAtTheScreensPixelRatio) {
    copySamplePurchases();
    start();
    for (int i = 0; i < 3; ++i)
        window->tick();
    ASSERT_GE(app().sheet.SheetEntryCount(), 3);
    for (TInvoice& entry : app().reg.Entries) // the import left them marked
        entry.mark = 0;
    BuildSheet(app());
    window->sync();

    const qreal ratio = window->devicePixelRatioF();
    const QByteArray expected = qgetenv("KSEF_EXPECT_RATIO");
    if (!expected.isEmpty()) {
        EXPECT_EQ(ratio, expected.toDouble());
    }
    {
        const QImage& image = window->sheetImage();
        EXPECT_EQ(image.devicePixelRatio(), ratio);
        EXPECT_EQ(image.size(), shownInDevicePixels());
        EXPECT_LT(image.width(), kSheetImageWidth * ratio);
    }

    // A click on the second row marks it, after the next tick, on its band.
    const double scale = app().shell.SheetPixelHeight / 560.0;
    const int rowY = int(49 * scale); // sheet units 43 to 55 answer for row 2
    QWidget* sheet = window->widget("A4");
    mouse(sheet, QEvent::MouseButtonPress, QPoint(40, rowY));
    mouse(sheet, QEvent::MouseButtonRelease, QPoint(40, rowY));
    window->tick();
    EXPECT_EQ(app().sheet.SheetEntries[1].mark, 1);
    EXPECT_EQ(app().sheet.SheetEntries[0].mark, 0);

    // The band, looked up in device pixels, in the image and on the screen.
    const QPointF band(14 * scale, 48.5 * scale);
    const QPoint device = (band * ratio).toPoint();
    EXPECT_EQ(window->sheetImage().pixelColor(device), toQColor(0xF0F0F0));
    const QImage shown = sheet->grab().toImage();
    EXPECT_EQ(shown.devicePixelRatio(), ratio);
    EXPECT_EQ(shown.pixelColor(device), toQColor(0xF0F0F0));
    const QPoint unmarked = (QPointF(14 * scale, 61.5 * scale) * ratio).toPoint();
    EXPECT_EQ(shown.pixelColor(unmarked), toQColor(kPageColour));
}

// "Zaznacz" covers no heading text of the sheet as drawn, on sheets of the
// heights that screens at 100, 125, 150 and 200 % give (a laptop at 150 %:
// about 620 pixels). Run again at the ratios of those scalings
// (ksef_qt_tests_ratio*).
TEST_F(WindowTest, MarkButtonCoversNoHeadingText) {
    copySamplePurchases();
    start();
    for (int i = 0; i < 3; ++i)
        window->tick();
    QWidget* button = window->widget("BBzaz");
    const qreal ratio = window->devicePixelRatioF();
    for (int height : {500, 560, 620, 680, 770, 870, 985, 1100}) {
        app().shell.SheetPixelHeight = int16_t(height);
        PaintSheet(app());
        window->sync();
        const QImage& image = window->sheetImage();
        const auto X = [&](int u) { return SheetToPixel(u, 0, height); };
        const auto Y = [&](int u) { return SheetToPixel(u, 1, height); };
        // Over the heading of the name column, wide enough for its glyph.
        const QRect at = button->geometry();
        EXPECT_FALSE(button->isHidden());
        EXPECT_GE(at.width(), 24) << height;
        EXPECT_GE(at.left(), X(90)) << height;
        EXPECT_LE(at.right(), X(250)) << height;
        EXPECT_GE(at.top(), Y(10)) << height;
        EXPECT_LE(at.bottom(), Y(29)) << height;
        // No ink of a text under it, in device pixels, between the band's rules.
        int ink = 0;
        const QRect device(QPoint(qFloor(at.left() * ratio), qFloor((Y(10) + 2) * ratio)),
                           QPoint(qCeil(at.right() * ratio), qCeil((Y(29) - 2) * ratio)));
        for (int y = device.top(); y <= device.bottom(); ++y)
            for (int x = device.left(); x <= device.right(); ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        EXPECT_EQ(ink, 0) << "sheet " << height << " high, button at " << at.x() << "," << at.y()
                          << " " << at.width() << "x" << at.height();
        // Both headings are there to be covered, left and right of it.
        int left = 0, right = 0;
        for (int y = device.top(); y <= device.bottom(); ++y) {
            for (int x = qFloor(X(92) * ratio); x < device.left(); ++x)
                left += qGray(image.pixel(x, y)) < 128;
            for (int x = device.right() + 1; x < qCeil(X(248) * ratio); ++x)
                right += qGray(image.pixel(x, y)) < 128;
        }
        EXPECT_GT(left, 0) << height;
        EXPECT_GT(right, 0) << height;
        // What it shows fits it.
        const GlyphButton::Face face = static_cast<GlyphButton*>(button)->face();
        EXPECT_TRUE(face.glyph || !face.caption.isEmpty()) << height;
        const int caption =
            face.caption.isEmpty() ? 0 : QFontMetrics(face.font).horizontalAdvance(face.caption);
        EXPECT_LE(caption + (face.glyph ? kGlyphSize : 0), at.width() - 2 * kButtonPadding)
            << height;
    }
}

// A glyph button narrower than its caption and glyph shows its caption alone,
// in a smaller face if need be, and else its glyph alone.
TEST(GlyphButtonFace, ShowsWhatFitsItsWidth) {
    QWidget parent;
    parent.setFont(formFont());
    GlyphButton button(glyphIcon(Glyph::Mark), 4, &parent);
    button.setText(QStringLiteral("Zaznacz"));
    const int caption = QFontMetrics(formFont()).horizontalAdvance(button.text());
    QFont smallest = formFont();
    smallest.setPixelSize(kSmallestCaption);
    const int least = QFontMetrics(smallest).horizontalAdvance(button.text());
    struct Case {
        int width;
        bool caption, glyph;
        int pixelSize; // 0: the largest smaller than the form's that fits; -1: none shown
    } cases[] = {
        {90, true, true, 13},
        {caption + 4 + kGlyphSize + 2 * kButtonPadding, true, true, 13},
        {caption + 4 + kGlyphSize + 2 * kButtonPadding - 1, true, false, 13},
        {caption + 2 * kButtonPadding, true, false, 13},
        // How many pixels a smaller face saves depends on the installed faces.
        {caption + 2 * kButtonPadding - 1, true, false, 0},
        {least + 2 * kButtonPadding, true, false, 0},
        {least + 2 * kButtonPadding - 1, false, true, -1},
    };
    for (const Case& c : cases) {
        button.resize(c.width, 24);
        const GlyphButton::Face face = button.face();
        EXPECT_EQ(!face.caption.isEmpty(), c.caption) << c.width;
        EXPECT_EQ(face.glyph, c.glyph) << c.width;
        if (c.pixelSize > 0) {
            EXPECT_EQ(face.font.pixelSize(), c.pixelSize) << c.width;
        } else if (c.pixelSize == 0) {
            EXPECT_LT(face.font.pixelSize(), 13) << c.width;
            const auto widthAt = [&](int pixels) {
                QFont f = face.font;
                f.setPixelSize(pixels);
                return QFontMetrics(f).horizontalAdvance(button.text());
            };
            const int room = c.width - 2 * kButtonPadding;
            EXPECT_LE(widthAt(face.font.pixelSize()), room) << c.width;
            EXPECT_GT(widthAt(face.font.pixelSize() + 1), room) << c.width;
        }
    }
}

// Moved to a screen of another ratio, the window draws its next sheet at
// that ratio. Run on two screens by ksef_qt_tests_two_screens.
TEST_F(WindowTest, SheetFollowsTheScreensPixelRatio) {
    copySamplePurchases();
    start();
    QScreen* here = window->screen();
    QScreen* there = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->devicePixelRatio() != here->devicePixelRatio()) there = screen;
    if (!there) GTEST_SKIP() << "needs two screens of different pixel ratios";
    for (int i = 0; i < 3; ++i)
        window->tick();
    ASSERT_EQ(window->screen(), here);
    EXPECT_EQ(window->sheetImage().devicePixelRatio(), here->devicePixelRatio());

    // The user drags the window onto the other screen; it stays there.
    window->move(there->geometry().topLeft() + QPoint(40, 40));
    QCoreApplication::processEvents();
    window->tick();
    ASSERT_EQ(window->screen(), there);

    window->repaint();
    const qreal ratio = there->devicePixelRatio();
    const QImage& image = window->sheetImage();
    EXPECT_EQ(image.devicePixelRatio(), ratio);
    EXPECT_EQ(image.size(), shownInDevicePixels());
    // The sheet is there at that ratio: ink in the first row's number cell,
    // in device pixels.
    const double scale = app().shell.SheetPixelHeight / 560.0;
    bool ink = false;
    for (int y = int(30 * scale * ratio); y < int(37 * scale * ratio) && !ink; ++y)
        for (int x = int(17 * scale * ratio); x < int(88 * scale * ratio) && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 100;
    EXPECT_TRUE(ink);
}

TEST_F(WindowTest, WindowPortMeasuresInTheFormFontAndKnowsTheScreen) {
    start();
    Window& port = app().ports.window;
    const QFontMetrics metrics(window->font());
    EXPECT_EQ(port.textWidth(pl("Wznów import")),
              metrics.horizontalAdvance(QString::fromUtf8("Wznów import")));
    const QRect screen = window->screen()->geometry(), work = window->screen()->availableGeometry();
    EXPECT_EQ(port.screenArea(),
              (ScreenRect{screen.x(), screen.y(), screen.width(), screen.height()}));
    EXPECT_EQ(port.workArea(), (ScreenRect{work.x(), work.y(), work.width(), work.height()}));
    EXPECT_GE(port.frameHeight(), 0);
    EXPECT_GE(port.frameWidth(), 0);
}

// Asking the print system can take long: the window shows without waiting for
// it, and nothing the window runs comes before the printer list.
TEST_F(WindowTest, ThePrinterListComesOnceTheWindowShowsAndBeforeAnyHandler) {
    window = std::make_unique<MainWindow>(environment(), MainWindow::Timer::Stopped);
    EXPECT_TRUE(window->printerListPending());
    EXPECT_TRUE(app().form.CBdru.items.empty());
    window->show();
    waitForPrinterList(*window);
    ASSERT_FALSE(window->printerListPending());
    ASSERT_FALSE(app().form.CBdru.items.empty());
    EXPECT_EQ(app().form.CBdru.items.back(), std::string(kPdfFileItem));
    EXPECT_EQ(widget<QComboBox>("CBdru")->count(), int(app().form.CBdru.items.size()));

    // A window never shown: its first tick asks, and finds the settings read
    // and at least the program's own PDF file listed; the list follows.
    std::vector<size_t> seen;
    Handlers h = Handlers::standard();
    h.tick = [&seen](App& a) { seen.push_back(a.form.CBdru.items.size()); };
    MainWindow hidden(environment(), MainWindow::Timer::Stopped, h);
    EXPECT_TRUE(hidden.printerListPending());
    hidden.tick();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_GE(seen[0], 1u);
    EXPECT_FALSE(hidden.app().form.L1.caption.empty()) << "the settings were read";
    waitForPrinterList(hidden);
    EXPECT_FALSE(hidden.printerListPending());
}

// A CUPS server that takes the question for the printers and never answers
// holds up neither the window nor its end: the ticks run with the settings
// read and only the program's own PDF file listed; when the wait is over the
// history says that the printers could not be listed; and the window goes
// while the question still hangs.
TEST_F(WindowTest, ACupsServerThatNeverAnswersHoldsNothingUp) {
#ifdef _WIN32
    GTEST_SKIP() << "the printers are asked of CUPS on Linux only";
#else
    test::SilentCupsServer cups(folder.str() + "cups.sock");
    ASSERT_TRUE(cups.ok());
    const auto waitFor = [](const std::function<bool()>& done) {
        const QDeadlineTimer deadline(60000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return done();
    };
    window = std::make_unique<MainWindow>(environment(), MainWindow::Timer::Stopped);
    window->setPrinterListWait(10 * 60 * 1000);
    window->show();
    ASSERT_TRUE(waitFor([&cups] { return cups.asked(); })) << "CUPS was not asked";
    for (int i = 0; i < 3; ++i)
        window->tick();
    EXPECT_EQ(app().form.caption, caption(2, ""));
    EXPECT_TRUE(window->printerListPending());
    const std::vector<std::string> pdfOnly = {std::string(kPdfFileItem)};
    EXPECT_EQ(app().form.CBdru.items, pdfOnly);
    EXPECT_EQ(app().form.CBdru.itemIndex, 0);
    EXPECT_TRUE(app().print.PdfFileChosen);
    EXPECT_FALSE(app().form.L1.caption.empty()) << "the settings were read";

    window->setPrinterListWait(1); // the wait is over
    ASSERT_TRUE(waitFor([this] { return !window->printerListPending(); }));
    const std::vector<std::string>& lines = app().form.LBhis.items;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], " ");
    EXPECT_EQ(lines[lines.size() - 2], pl(" System drukowania nie odpowiada:"));
    EXPECT_EQ(lines.back(), pl(" nie można odczytać listy drukarek."));
    EXPECT_EQ(app().form.CBdru.items, pdfOnly);
    EXPECT_TRUE(app().print.PdfFileChosen);
    window->tick();
    EXPECT_EQ(app().form.caption, caption(3, ""));

    window.reset();
    EXPECT_TRUE(cups.clientStillWaits()) << "the window's end waited for CUPS";
#endif
}

// Run by tests/scripts/test_printers.sh with and without a printer queue.
TEST_F(WindowTest, PrinterListOfTheSystem) {
    const QByteArray expected = qgetenv("KSEF_EXPECT_PRINTER");
    const bool none = !qgetenv("KSEF_EXPECT_NO_PRINTER").isEmpty();
    if (expected.isEmpty() && !none) GTEST_SKIP() << "the printers of this system are unknown";
    start();
    const Control& list = app().form.CBdru;
    auto* combo = widget<QComboBox>("CBdru");
    if (none) {
        // Only the program's own PDF file, and it is chosen.
        EXPECT_EQ(list.items, std::vector<std::string>{std::string(kPdfFileItem)});
        EXPECT_EQ(combo->count(), 1);
        EXPECT_EQ(combo->currentText(), QStringLiteral(" Plik PDF"));
        EXPECT_TRUE(app().print.PdfFileChosen);
        EXPECT_EQ(window->printer().currentPrinterName(), "");
        // The start-up went on after the empty printer list.
        EXPECT_EQ(app().form.colour, BaseColour);
        EXPECT_EQ(app().form.A4.width, kSheetImageWidth);
        EXPECT_FALSE(app().form.BBimp.enabled);
        return;
    }
    const std::string name = expected.toStdString();
    EXPECT_EQ(list.selectedText(), " " + name);
    EXPECT_EQ(combo->currentText(), QString::fromUtf8(" " + expected));
    EXPECT_NE(list.indexOf(std::string(kPdfFileItem)), -1);
    EXPECT_FALSE(app().print.PdfFileChosen);
    EXPECT_EQ(window->printer().currentPrinterName(), name);
}

} // namespace
} // namespace ksef
