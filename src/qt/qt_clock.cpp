/*
 * Reads the local calendar date from Qt and the current time from the system clock.
 */
#include "qt/qt_clock.h"

#include <QDate>

namespace ksef {

Date QtClock::today() {
    const QDate date = QDate::currentDate();
    return {date.year(), date.month(), date.day()};
}

std::chrono::system_clock::time_point QtClock::now() {
    return std::chrono::system_clock::now();
}

} // namespace ksef
