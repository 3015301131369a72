// The sheet as a screenshot of a real X server whose screen is scaled, as many
// office screens are: drawn at the screen's own resolution, its texts are
// sharper than the same sheet drawn in logical pixels and enlarged, as it was
// drawn before. Run by tests/scripts/test_sheet_hidpi_x11.sh.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

#include "fakes/fake_ports.h"
#include "fakes/temp_dir.h"
#include "qt/main_window.h"
#include "sheet/sheet_painter.h"
#include "text/cp1250.h"

namespace ksef {
namespace {

// Lets events through until the condition holds, at most the time given.
template <class Condition> bool waitFor(Condition condition, int milliseconds = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

int grey(QRgb pixel) {
    return qGray(pixel);
}

// Mean difference of grey levels between the area of a and the same area of
// b moved by the offset.
double difference(const QImage& a, QRect area, const QImage& b, QPoint offset) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += std::abs(grey(a.pixel(x, y)) - grey(b.pixel(x + offset.x(), y + offset.y())));
    return sum / double(area.width() * area.height());
}

// Strong edges: neighbouring pixels that differ by more than a third of the
// grey scale. Crisp glyph outlines make many; blurred or blocky ones few.
int strongEdges(const QImage& image, QRect area) {
    int edges = 0;
    for (int y = area.top(); y < area.bottom(); ++y)
        for (int x = area.left(); x < area.right(); ++x) {
            const int here = grey(image.pixel(x, y));
            edges += std::abs(here - grey(image.pixel(x + 1, y))) > 85;
            edges += std::abs(here - grey(image.pixel(x, y + 1))) > 85;
        }
    return edges;
}

TEST(SheetOnScreen, SharperThanTheSheetEnlarged) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !screen ||
        screen->devicePixelRatio() <= 1)
        GTEST_SKIP() << "needs a scaled X11 screen (tests/scripts/test_sheet_hidpi_x11.sh)";
    const qreal ratio = screen->devicePixelRatio();

    test::TempDir folder;
    folder.enter();
    std::filesystem::create_directories(folder.path() / "26");
    std::filesystem::copy_file(std::filesystem::path(KSEF_SAMPLES_DIR) / "purchases-register-z.oks",
                               folder.path() / "26" / "KSeF-Z.OKS");
    StartEnvironment environment;
    environment.executablePath = folder.str() + "KSeF";
    environment.arguments = {"x", folder.str() + "26/KSeF", "2611", "3330007771",
                             pl("Firma Demo Sp. z o.o.")};
    auto window = std::make_unique<MainWindow>(environment, MainWindow::Timer::Stopped);
    window->show();
    ASSERT_TRUE(waitFor([&] { return window->windowHandle()->isExposed(); }));
    for (int i = 0; i < 3; ++i)
        window->tick();
    App& app = window->app();
    ASSERT_GE(app.sheet.SheetEntryCount(), 4);

    // What the screen shows, in device pixels, once the X server's window has
    // the size of the laid out form: the picture is painted and read back on
    // one connection, so a repaint is on the screen when it is read.
    QImage shot;
    const QSize device = (QSizeF(window->size()) * ratio).toSize();
    ASSERT_TRUE(waitFor([&] {
        window->repaint();
        shot = screen->grabWindow(window->winId()).toImage();
        return window->windowHandle()->isExposed() &&
               std::abs(shot.width() - device.width()) <= 1 &&
               std::abs(shot.height() - device.height()) <= 1;
    })) << "the window on screen is " << shot.width() << " x " << shot.height();
    // The sheet as it is drawn now, and the same sheet drawn in logical pixels
    // and enlarged by the screen's ratio, as the window drew it before.
    const QImage drawn = window->sheetImage().convertToFormat(QImage::Format_RGB32);
    QImage logical(kSheetImageWidth, kSheetImageHeight, QImage::Format_RGB32);
    {
        QtCanvas canvas(logical);
        test::TestApp fakes;
        App copy{
            Ports{fakes.window, fakes.clipboard, fakes.shell, fakes.printer, canvas, fakes.clock}};
        copy.sheet = app.sheet;
        copy.shell.SheetPixelHeight = app.shell.SheetPixelHeight;
        copy.form.A2.width = app.form.A2.width;
        copy.form.A2.height = app.form.A2.height;
        PaintSheet(copy);
    }
    QImage enlarged(drawn.size(), QImage::Format_RGB32);
    enlarged.setDevicePixelRatio(ratio);
    {
        QPainter painter(&enlarged);
        painter.drawImage(QPointF(0, 0), logical);
    }

    // The first four rows, in the image's device pixels: numbers, names and
    // amounts (below the button on the heading).
    const double scale = app.shell.SheetPixelHeight / 560.0;
    const QRect rows =
        QRectF(QPointF(2, 31 * scale), QPointF(app.form.A2.width - 4, 82 * scale)).toAlignedRect();
    const QRect area(rows.topLeft() * ratio, rows.size() * ratio);

    // Where the sheet lies in the screenshot: near its logical place times
    // the ratio; the best match of a few pixels around it.
    const QPointF place = QPointF(window->widget("A4")->mapTo(window.get(), QPoint(0, 0))) * ratio;
    struct Match {
        double difference = std::numeric_limits<double>::max();
        QPoint offset;
    };
    auto bestMatch = [&](const QImage& reference) {
        Match best;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint offset(int(std::floor(place.x())) + dx,
                                    int(std::floor(place.y())) + dy);
                const double d = difference(reference, area, shot, offset);
                if (d < best.difference) best = {d, offset};
            }
        return best;
    };
    const Match toDrawn = bestMatch(drawn);
    const Match toEnlarged = bestMatch(enlarged);
    const int shotEdges = strongEdges(shot, area.translated(toDrawn.offset));
    const int enlargedEdges = strongEdges(enlarged, area);
    std::printf("ratio %.2f: mean grey difference to the drawn sheet %.2f, to the enlarged "
                "one %.2f; strong edges %d on screen, %d enlarged\n",
                ratio, toDrawn.difference, toEnlarged.difference, shotEdges, enlargedEdges);

    EXPECT_LT(toDrawn.difference, 1.0) << "the screen shows the sheet pixel for pixel";
    EXPECT_GT(toEnlarged.difference, 5.0);
    EXPECT_GT(shotEdges, enlargedEdges * 11 / 10) << "sharper than the enlarged sheet";
}

} // namespace
} // namespace ksef
