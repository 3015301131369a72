#include "qt/fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QPaintDevice>
#include <QStringList>

#include "qt/qt_text.h"

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

namespace ksef {

FontConfigurationReader::FontConfigurationReader() {
#if defined(Q_OS_UNIX)
    // Qt's own fontconfig, already loaded with Qt: no library of our own.
    using Init = int (*)();
    if (auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit")))
        thread_ = std::thread([init] { init(); });
#endif
}

FontConfigurationReader::~FontConfigurationReader() {
    wait();
}

void FontConfigurationReader::wait() {
    if (thread_.joinable()) thread_.join();
}

namespace {

struct Mapping {
    const char* name;
    QStringList candidates; // installed faces, best first
};

// Where Tahoma is not installed, DejaVu Sans Condensed stands in: it shares
// Tahoma's design and, in bold, its widths within a pixel or two. (Wine's
// Tahoma Bold has the right widths but regular strokes, so it is not used.)
// Liberation Sans has Arial's metrics; DejaVu Sans Bold is the closest in width
// to Arial Black among the common free faces. "Small Fonts" is the last resort
// for texts too wide for their cell, so it must scale to any height: a narrow
// outline face serves (Wine's Small Fonts has a single bitmap size).
const QList<Mapping>& mappings() {
    static const QList<Mapping> list = {
        {"Tahoma", {"Tahoma", "DejaVu Sans Condensed", "DejaVu Sans", "Liberation Sans"}},
        {"Arial CE", {"Arial", "Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans"}},
        {"Arial Black CE", {"Arial Black", "DejaVu Sans", "Liberation Sans"}},
        {"Small Fonts",
         {"Liberation Sans Narrow", "Arial Narrow", "Nimbus Sans Narrow", "DejaVu Sans Condensed",
          "Arial", "Liberation Sans"}},
    };
    return list;
}

QHash<QString, QString>& resolved() {
    static QHash<QString, QString> map;
    return map;
}

QString resolve(const Mapping& m) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : m.candidates)
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    return m.candidates.last();
}

} // namespace

void installFonts() {
    for (const Mapping& m : mappings()) {
        const QString name = QString::fromLatin1(m.name);
        const QString family = resolve(m);
        resolved().insert(name, family);
        if (family.compare(name, Qt::CaseInsensitive) != 0)
            QFont::insertSubstitutions(name, m.candidates);
    }
}

QString mappedFamily(const QString& name) {
    auto it = resolved().constFind(name);
    if (it != resolved().constEnd()) return *it;
    for (const Mapping& m : mappings())
        if (name == QLatin1String(m.name)) return resolve(m);
    return name;
}

QFont formFont() {
    QFont font(mappedFamily(QStringLiteral("Tahoma")));
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

QFont cellFont(const std::string& cp1250Name, int cellHeight, bool bold, QPaintDevice* device) {
    const QString name = toQString(cp1250Name);
    QFont font(mappedFamily(name));
    // Arial Black has one weight only, heavier than bold.
    const bool black = name.contains(QLatin1String("Black"), Qt::CaseInsensitive);
    font.setWeight(black ? QFont::Black : bold ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::PreferDefault);
    if (cellHeight < 1) cellHeight = 1;

    // The largest em size whose cell still fits, remembered per face and device.
    static QHash<QString, int> sizes;
    const int dpi = device ? device->logicalDpiY() : 0;
    const QString key = font.family() + QLatin1Char('/') + QString::number(int(font.weight())) +
                        QLatin1Char('/') + QString::number(cellHeight) + QLatin1Char('/') +
                        QString::number(dpi);
    auto it = sizes.constFind(key);
    if (it != sizes.constEnd()) {
        font.setPixelSize(*it);
        return font;
    }
    int size = cellHeight;
    for (;;) {
        font.setPixelSize(size);
        const int height =
            device ? QFontMetrics(font, device).height() : QFontMetrics(font).height();
        if (height <= cellHeight || size == 1) break;
        --size;
    }
    sizes.insert(key, size);
    return font;
}

} // namespace ksef
