#pragma once
// The edge between the program's CP1250 texts and colours and Qt's.
#include <QColor>
#include <QString>
#include <string>
#include <string_view>

#include "ports/colour.h"

namespace ksef {

QString toQString(std::string_view cp1250);
std::string fromQString(const QString& text);

// Windows colour values are $BBGGRR.
inline QColor toQColor(Colour colour) {
    return QColor(redOf(colour), greenOf(colour), blueOf(colour));
}

} // namespace ksef
