// The window on a real X server under a real window manager (openbox), where
// placement and activation are the window manager's to grant. Run by
// tests/scripts/test_window_openbox.sh; skipped elsewhere.
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <xcb/xcb.h>

#include "app/shell_cycle.h"
#include "core/busy.h"
#include "fakes/temp_dir.h"
#include "qt/main_window.h"
#include "text/cp1250.h"

namespace ksef {
namespace {

void wait(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

template <class Condition> bool waitFor(Condition condition, int milliseconds = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        wait(20);
    }
    return true;
}

// A connection of its own to the X server, as another client has.
class X11 {
  public:
    X11() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~X11() { xcb_disconnect(connection_); }
    X11(const X11&) = delete;
    X11& operator=(const X11&) = delete;
    bool ok() const { return xcb_connection_has_error(connection_) == 0; }

    // The window's client area in root coordinates, as the X server has it.
    QRect clientArea(xcb_window_t window) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        QRect area;
        if (auto* at = xcb_translate_coordinates_reply(
                connection_, xcb_translate_coordinates(connection_, window, root, 0, 0), nullptr)) {
            area.moveTopLeft(QPoint(at->dst_x, at->dst_y));
            free(at);
        }
        if (auto* size = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window),
                                                nullptr)) {
            area.setSize(QSize(size->width, size->height));
            free(size);
        }
        return area;
    }

    // What a window manager sends a client whose window it has moved: a
    // synthetic ConfigureNotify with the position in root coordinates.
    void sendConfigureNotify(xcb_window_t window, QRect area) {
        xcb_configure_notify_event_t event{};
        event.response_type = XCB_CONFIGURE_NOTIFY;
        event.event = window;
        event.window = window;
        event.above_sibling = XCB_NONE;
        event.x = int16_t(area.x());
        event.y = int16_t(area.y());
        event.width = uint16_t(area.width());
        event.height = uint16_t(area.height());
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

  private:
    xcb_connection_t* connection_;
};

class WindowManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb") ||
            qEnvironmentVariableIsEmpty("KSEF_WINDOW_MANAGER"))
            GTEST_SKIP()
                << "needs X11 with a window manager (tests/scripts/test_window_openbox.sh)";
        ASSERT_TRUE(x11.ok());
        folder.enter();
        std::filesystem::create_directories(folder.path() / "26");
    }

    MainWindow& start(Handlers handlers = Handlers::standard()) {
        StartEnvironment e;
        e.executablePath = folder.str() + "KSeF";
        e.arguments = {"x", folder.str() + "26/KSeF", "2611", "3330007771",
                       pl("Firma Demo Sp. z o.o.")};
        window = std::make_unique<MainWindow>(e, MainWindow::Timer::Stopped, std::move(handlers));
        window->show();
        // Managed: the window manager has put its frame around the window.
        EXPECT_TRUE(waitFor(
            [this] {
                return window->windowHandle()->isExposed() &&
                       !window->windowHandle()->frameMargins().isNull();
            },
            120000));
        return *window;
    }

    xcb_window_t id() const { return xcb_window_t(window->winId()); }

    X11 x11;
    test::TempDir folder;
    std::unique_ptr<MainWindow> window;
};

// The start-up layout moves the window to 1,1 and resizes it step by step,
// each step a request the window manager grants in its own time. When its
// answer to an earlier step arrives after a later request was sent, Qt takes
// the old position for the window's own: the window must still end where the
// form model says. The window manager is held still while the layout runs and
// the late answer is played to the window first.
TEST_F(WindowManagerTest, LayoutEndsAtTheModelsPlaceThoughTheWindowManagerAnswersLate) {
    const pid_t manager = pid_t(qEnvironmentVariableIntValue("KSEF_WINDOW_MANAGER_PID"));
    ASSERT_GT(manager, 0) << "KSEF_WINDOW_MANAGER_PID names no process";
    bool inTick = false;
    Handlers h = Handlers::standard();
    h.tick = [&inTick](App& a) {
        inTick = true;
        TiTimer(a);
        inTick = false;
    };
    start(h);
    const QRect centred = x11.clientArea(id());

    bool sent = false;
    QTimer late;
    late.setInterval(0);
    QObject::connect(&late, &QTimer::timeout, [&] {
        if (!inTick || sent || window->app().form.centred) return;
        x11.sendConfigureNotify(id(), QRect(centred.topLeft(), window->size()));
        sent = true;
    });
    late.start();
    ASSERT_EQ(kill(manager, SIGSTOP), 0);
    window->tick();
    ASSERT_EQ(kill(manager, SIGCONT), 0);
    late.stop();
    ASSERT_TRUE(sent);

    const FormModel& f = window->app().form;
    // The window manager grants the requests in its own time: the window must
    // come to the model's place, and be there still after a tick.
    const auto placed = [&] {
        const QMargins frame = window->windowHandle()->frameMargins();
        const QRect real = x11.clientArea(id());
        return real.topLeft() - QPoint(frame.left(), frame.top()) == QPoint(1, 1) &&
               real.size() == QSize(f.clientWidth, f.clientHeight) &&
               real.height() + frame.top() + frame.bottom() ==
                   window->screen()->geometry().height() - 29;
    };
    for (const char* when : {"after the layout", "a tick later"}) {
        waitFor(placed, 30000);
        const QMargins frame = window->windowHandle()->frameMargins();
        const QRect real = x11.clientArea(id());
        EXPECT_EQ(real.topLeft() - QPoint(frame.left(), frame.top()), QPoint(1, 1)) << when;
        EXPECT_EQ(real.size(), QSize(f.clientWidth, f.clientHeight)) << when;
        EXPECT_EQ(real.height() + frame.top() + frame.bottom(),
                  window->screen()->geometry().height() - 29)
            << when;
        window->tick();
    }

    // A late answer can name an old size too, so that the next tick resizes
    // the window: that resize must not take the window back to the old place.
    // The window manager is held still so that its own answers come after.
    const QSize client(f.clientWidth, f.clientHeight);
    ASSERT_EQ(kill(manager, SIGSTOP), 0);
    x11.sendConfigureNotify(id(), QRect(centred.topLeft(), client - QSize(40, 40)));
    const bool resizedLate = waitFor([&] { return window->size() != client; }, 30000);
    window->tick();
    const QMargins margins = window->windowHandle()->frameMargins();
    const QRect lastRequest = window->windowHandle()->geometry();
    ASSERT_EQ(kill(manager, SIGCONT), 0);
    ASSERT_TRUE(resizedLate) << "the late answer did not reach the window";
    EXPECT_EQ(lastRequest, QRect(QPoint(1 + margins.left(), 1 + margins.top()), client))
        << "the last request after the resize";
    const auto inPlace = [&] {
        const QMargins frame = window->windowHandle()->frameMargins();
        return x11.clientArea(id()).topLeft() - QPoint(frame.left(), frame.top()) == QPoint(1, 1);
    };
    // The window manager may first grant the stale request; the window ends in place.
    EXPECT_TRUE(waitFor([&] { return inPlace() && x11.clientArea(id()).size() == client; }))
        << "after a resize that followed a late answer";
}

QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

// Switching to another program and back is no activation of the form: an open
// question stays open, an import that switched itself off stays off, and no
// mark changes, wherever the pointer is.
TEST_F(WindowManagerTest, SwitchingToAnotherProgramAndBackChangesNothing) {
    std::filesystem::copy_file(std::filesystem::path(KSEF_SAMPLES_DIR) / "purchases-register-z.oks",
                               folder.path() / "26" / "KSeF-Z.OKS");
    start();
    for (int i = 0; i < 3; ++i)
        window->tick();
    App& app = window->app();
    ASSERT_GE(app.sheet.SheetEntryCount(), 2);
    auto marks = [&app] {
        std::vector<int> m;
        for (const TInvoice& entry : app.reg.Entries)
            m.push_back(entry.mark);
        return m;
    };
    const std::vector<int> before = marks();
    QWidget* sheet = window->widget("A4");
    QCursor::setPos(sheet->mapToGlobal(QPoint(40, int(49 * app.shell.SheetPixelHeight / 560))));

    QProcess other;
    other.start(QStringLiteral("xmessage"), {"-title", "InnyProgram", "Inny program"});
    ASSERT_TRUE(other.waitForStarted());
    const QString otherWindow =
        xdotool({"search", "--sync", "--onlyvisible", "--name", "^InnyProgram$"})
            .section('\n', 0, 0);
    ASSERT_FALSE(otherWindow.isEmpty());
    auto awayAndBack = [&] {
        xdotool({"windowactivate", "--sync", otherWindow});
        EXPECT_TRUE(waitFor([] { return QGuiApplication::focusWindow() == nullptr; }));
        xdotool({"windowactivate", "--sync", QString::number(id())});
        EXPECT_TRUE(
            waitFor([this] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
        window->tick();
    };

    // The import switched off, the delete question open.
    app.shell.IdleLimit = app.shell.TickCount + 1;
    window->tick();
    ASSERT_TRUE(app.form.BBimp.enabled);
    app.form.Pusu.visible = true;
    window->sync();
    awayAndBack();
    EXPECT_TRUE(app.form.BBimp.enabled) << "the import stays off";
    EXPECT_TRUE(app.form.Pusu.visible) << "the question stays open";

    // The import on, no question.
    ResumeImport(app);
    app.form.Pusu.visible = false;
    window->sync();
    awayAndBack();
    EXPECT_FALSE(app.shell.PendingClick);
    EXPECT_EQ(marks(), before);
    for (const std::string& line : app.form.LBhis.items)
        EXPECT_EQ(line.find("znaczono"), std::string::npos) << line;

    other.kill();
    other.waitForFinished();
}

} // namespace
} // namespace ksef
