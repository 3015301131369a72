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

int QtWindow::screenHeight() {
    const QScreen* screen = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 768;
}

int QtWindow::frameWidth() {
    return window_.frameGeometry().width() - window_.width();
}

int QtWindow::frameHeight() {
    return window_.frameGeometry().height() - window_.height();
}

int QtWindow::textWidth(const std::string& text) {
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
