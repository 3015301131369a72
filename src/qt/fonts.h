#pragma once
// The program names its fonts as on the machines it was written for: the form's
// "Tahoma" and the sheet's "Arial CE", "Arial Black CE" and "Small Fonts".
// Here they are mapped to installed faces, metric-compatible where one exists.
#include <QFont>
#include <QString>
#include <string>

namespace ksef {

// Chooses the installed faces and registers the substitutions. Call once after
// the QApplication exists.
void installFonts();

// The installed family that stands for one of the program's font names; other
// names are returned unchanged.
QString mappedFamily(const QString& name);

// The form's font: Tahoma, 13 pixels, bold.
QFont formFont();

// A font by the program's name whose character cell (ascent + descent) is at
// most cellHeight pixels on the given paint device (nullptr: the screen).
QFont cellFont(const std::string& cp1250Name, int cellHeight, bool bold,
               class QPaintDevice* device = nullptr);

} // namespace ksef
