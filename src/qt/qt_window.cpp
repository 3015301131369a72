/*
 * Answers the window port's questions from the main window and from the screen it is on. With no
 * screen of its own the window falls back to the primary screen; with no screen at all, fixed
 * sizes are used.
 */
#include "qt/qt_window.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include "qt/fonts.h"
#include "qt/main_window.h"
#include "qt/qt_text.h"

namespace ksef {

void QtWindow::processPendingMessages() {
    window_.sync();
    QCoreApplication::processEvents();
}

namespace {

ScreenRect rectOf(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

const QScreen* screenOf(const QWidget& window) {
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

} // namespace

ScreenRect QtWindow::screenArea() {
    const QScreen* screen = screenOf(window_);
    // With no screen at all, the answer is 1024 by 768 at the origin.
    return screen ? rectOf(screen->geometry()) : ScreenRect{0, 0, 1024, 768};
}

ScreenRect QtWindow::workArea() {
    const QScreen* screen = screenOf(window_);
    // Without a screen the work area is screenArea's fixed answer.
    return screen ? rectOf(screen->availableGeometry()) : screenArea();
}

int QtWindow::frameWidth() {
    // The frame's extra width is the outer geometry minus the client width; for example 1216 -
    // 1200 gives 16, both borders together.
    return window_.frameGeometry().width() - window_.width();
}

int QtWindow::frameHeight() {
    return window_.frameGeometry().height() - window_.height();
}

int QtWindow::textWidth(const std::string& text) {
    // The metrics are made once from the form font, so a later change to that font is not seen
    // here.
    static const QFontMetrics metrics(formFont());
    return metrics.horizontalAdvance(toQString(text));
}

int QtWindow::pointerImageY() {
    return window_.pointerImageY();
}

void QtWindow::close() {
    window_.close();
}

} // namespace ksef
