/*
 * Puts the Qt application clipboard behind the Clipboard port and keeps a copy of its text. A
 * connection to QClipboard::changed sets changed_ for the Clipboard mode only. Where the
 * platform's notices are relied on, hasText and text fetch once after each change and then return
 * the kept copy; elsewhere every read asks the system. setText and freshText also mark the copy
 * stale, and fetches_ counts each trip to the system.
 */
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

// Only these three platform names count as sending change notices; any other name gives Absent, so
// there every read fetches.
QtClipboard::ChangeNotices QtClipboard::platformNotices() {
    const QString platform = QGuiApplication::platformName();
    for (const char* trusted : {"xcb", "windows", "offscreen"})
        if (platform == QLatin1String(trusted)) return ChangeNotices::Trusted;
    return ChangeNotices::Absent;
}

// The clipboard is the connection's context object, and the destructor disconnects it because the
// lambda captures this; selection and find-buffer changes leave changed_ alone.
QtClipboard::QtClipboard(ChangeNotices notices) : trusted_(notices == ChangeNotices::Trusted) {
    if (!clipboard()) return;
    notices_ = QObject::connect(clipboard(), &QClipboard::changed, clipboard(),
                                [this](QClipboard::Mode mode) {
                                    if (mode == QClipboard::Clipboard) changed_ = true;
                                });
}

QtClipboard::~QtClipboard() {
    QObject::disconnect(notices_);
}

// Qt serialises access itself; the clipboard is available whenever the
// application has one.
bool QtClipboard::open() {
    return clipboard() != nullptr;
}

void QtClipboard::close() {}

void QtClipboard::fetchIfChanged() {
    // The flag is cleared before the fetch, so a notice handled after it marks the next read stale
    // again.
    if (!changed_) return;
    changed_ = false;
    ++fetches_;
    const QMimeData* data = clipboard() ? clipboard()->mimeData() : nullptr;
    hasText_ = data && data->hasText();
    text_ = hasText_ ? fromQString(data->text()) : std::string();
}

bool QtClipboard::hasText() {
    if (trusted_) {
        fetchIfChanged();
        return hasText_;
    }
    const QMimeData* data = clipboard() ? clipboard()->mimeData() : nullptr;
    return data && data->hasText();
}

std::string QtClipboard::text() {
    if (trusted_) {
        fetchIfChanged();
        return text_;
    }
    // The untrusted path fetches on each text() call, so fetches_ grows once per read here.
    ++fetches_;
    return clipboard() ? fromQString(clipboard()->text()) : std::string();
}

// Fetched whatever the notices say, and kept: the notice of this change may
// still be on its way.
std::string QtClipboard::freshText() {
    changed_ = true;
    fetchIfChanged();
    return text_;
}

void QtClipboard::setText(const std::string& text) {
    // Marking the copy stale first means the next read fetches what the system now holds instead
    // of assuming this text arrived.
    changed_ = true;
    if (!clipboard()) return;
    // An empty text clears the clipboard instead of writing an empty string to it.
    if (text.empty())
        clipboard()->clear();
    else
        clipboard()->setText(toQString(text));
}

} // namespace ksef
