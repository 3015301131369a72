/*
 * Turns a CP1250 target into a URL and has the desktop open it; a web address stays one, and
 * anything else is treated as a file.
 */
#include "qt/qt_shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>

#include "qt/qt_text.h"

namespace ksef {

QUrl shellUrl(const std::string& cp1250Target) {
    const QString target = toQString(cp1250Target).trimmed();
    // A scheme followed by "://", or a "mailto:" prefix in any case, passes through unchanged.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (scheme.match(target).hasMatch() ||
        target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return QUrl(target);
    if (target.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("https://") + target);
    // A relative path is resolved against the current folder, so "doc/a.pdf" becomes that folder's
    // "doc/a.pdf".
    return QUrl::fromLocalFile(
        QDir::current().absoluteFilePath(QDir::fromNativeSeparators(target)));
}

void QtShell::open(const std::string& target) {
    QDesktopServices::openUrl(shellUrl(target));
}

} // namespace ksef
