#include "qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "qt/qt_text.h"

namespace ksef {

namespace {
QClipboard* clipboard() {
    return QGuiApplication::clipboard();
}
} // namespace

// Qt serialises access itself; the clipboard is available whenever the
// application has one.
bool QtClipboard::open() {
    return clipboard() != nullptr;
}

void QtClipboard::close() {}

bool QtClipboard::hasText() {
    const QMimeData* data = clipboard() ? clipboard()->mimeData() : nullptr;
    return data && data->hasText();
}

std::string QtClipboard::text() {
    if (!clipboard()) return {};
    return fromQString(clipboard()->text());
}

void QtClipboard::setText(const std::string& text) {
    if (!clipboard()) return;
    if (text.empty())
        clipboard()->clear();
    else
        clipboard()->setText(toQString(text));
}

} // namespace ksef
