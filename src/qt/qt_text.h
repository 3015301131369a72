#pragma once
// The edge between the program's CP1250 texts and colours and Qt's.
#include <QColor>
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

#include "ports/colour.h"

namespace ksef {

QString toQString(std::string_view cp1250);
std::string fromQString(const QString& text);
// A file name as the system spells it (UTF-16 on Windows), whatever CP1250
// holds of it.
std::filesystem::path fsPathOf(const QString& fileName);

// Windows colour values are $BBGGRR.
inline QColor toQColor(Colour colour) {
    return QColor(redOf(colour), greenOf(colour), blueOf(colour));
}

} // namespace ksef
