#pragma once
// The program names its fonts as on the machines it was written for: the form's
// "Tahoma" and the sheet's "Arial CE", "Arial Black CE" and "Small Fonts".
// Here they are mapped to installed faces, metric-compatible where one exists.
#include <QFont>
#include <QString>
#include <string>
#include <thread>

namespace ksef {

// Reads the system's font configuration (fontconfig parses some dozens of
// files, about 10 ms) on a thread of its own, begun before the QApplication
// so that both go on side by side; installFonts() waits for it. Where Qt
// does not use fontconfig it does nothing.
class FontConfigurationReader {
  public:
    FontConfigurationReader();
    ~FontConfigurationReader();
    FontConfigurationReader(const FontConfigurationReader&) = delete;
    FontConfigurationReader& operator=(const FontConfigurationReader&) = delete;
    void wait();

  private:
    std::thread thread_;
};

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
