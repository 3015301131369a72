/*
 * Converts between CP1250 bytes and Qt strings. Decoding uses a 256-entry table built once from
 * the program's converter, and encoding goes through UTF-8; the file also spells Qt file names the
 * way the system's file functions take them.
 */
#include "qt/qt_text.h"

#include <array>

#include <QDir>
#include <QFile>

#include "text/cp1250.h"

namespace ksef {

namespace {

// One Unicode character per CP1250 byte, built once from the converter.
const std::array<QChar, 256>& cp1250Table() {
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> t{};
        for (int byte = 0; byte < 256; ++byte) {
            const char c = char(byte);
            QString s = QString::fromUtf8(fromCp1250(std::string_view(&c, 1)));
            // A byte the converter turns into nothing shows as '?'. Of each result only the first
            // UTF-16 unit is kept, so every byte maps to exactly one QChar.
            t[size_t(byte)] = s.isEmpty() ? QChar(u'?') : s.at(0);
        }
        return t;
    }();
    return table;
}

} // namespace

QString toQString(std::string_view cp1250) {
    const auto& table = cp1250Table();
    // The result has exactly the input's length, one QChar per byte, and the loop writes every
    // slot of the uninitialised buffer.
    QString result(qsizetype(cp1250.size()), Qt::Uninitialized);
    QChar* out = result.data();
    for (unsigned char c : cp1250)
        *out++ = table[c];
    return result;
}

std::string fromQString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return toCp1250(std::string_view(utf8.constData(), size_t(utf8.size())));
}

std::filesystem::path fsPathOf(const QString& fileName) {
    const QString native = QDir::toNativeSeparators(fileName);
#ifdef _WIN32
    return std::filesystem::path(native.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(native).toStdString());
#endif
}

} // namespace ksef
