#include "qt/accessibility.h"

#include <QAccessible>
#include <QByteArray>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

namespace ksef {

namespace {

#if defined(Q_OS_LINUX)
constexpr char kBusVariable[] = "DBUS_SESSION_BUS_ADDRESS";

// What libdbus tries for the session bus when the environment names none:
// the user's bus socket, then dbus-launch (its own folder first, then PATH).
bool sessionBusWithin() {
    if (qEnvironmentVariableIsSet(kBusVariable)) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"))) return true;
    if (QFileInfo(QStringLiteral("/usr/bin/dbus-launch")).isExecutable()) return true;
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty();
}
#endif

} // namespace

void startAccessibility() {
#if defined(Q_OS_LINUX)
    if (!sessionBusWithin()) {
        // An address D-Bus refuses at once; the bridge keeps its answer (no
        // bus), and programs started later see the environment unchanged.
        qputenv(kBusVariable, QByteArrayLiteral("disabled:"));
        QAccessible::isActive();
        qunsetenv(kBusVariable);
        return;
    }
#endif
    QAccessible::isActive();
}

} // namespace ksef
