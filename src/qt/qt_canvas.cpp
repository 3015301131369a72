#include "qt/qt_canvas.h"

#include <QPaintDevice>
#include <QPen>
#include <QTextLayout>
#include <algorithm>
#include <cstdlib>

#include "qt/fonts.h"
#include "qt/qt_text.h"

namespace ksef {

QtCanvas::QtCanvas(QPaintDevice& device) : device_(&device) {}

QtCanvas::QtCanvas(QPainter& painter) : device_(painter.device()), external_(&painter) {}

QtCanvas::~QtCanvas() {
    end();
}

void QtCanvas::end() {
    if (own_ && own_->isActive()) own_->end();
    own_.reset();
}

void QtCanvas::takeDefaultFont() {
    if (!defaultFont_) return;
    const FontRequest request = *std::exchange(defaultFont_, std::nullopt);
    setFont(request.name, request.pixelHeight, request.bold);
}

QtCanvas::CanvasFont& QtCanvas::current() {
    takeDefaultFont();
    return *font_;
}

QPainter& QtCanvas::painter() {
    drawn_ = true;
    takeDefaultFont();
    if (external_) return *external_;
    if (!own_) {
        if (prepare_) prepare_();
        own_ = std::make_unique<QPainter>(device_);
        own_->setFont(font_->font);
    }
    return *own_;
}

void QtCanvas::setFont(const std::string& name, int pixelHeight, bool bold) {
    defaultFont_.reset();
    // The name, then the weight and the height in bytes of fixed length.
    key_.assign(name);
    key_ += bold ? '\1' : '\0';
    key_.append(reinterpret_cast<const char*>(&pixelHeight), sizeof pixelHeight);
    auto found = fonts_.find(std::string_view(key_));
    if (found == fonts_.end())
        found = fonts_.try_emplace(key_, cellFont(name, pixelHeight, bold, device_), device_).first;
    CanvasFont* font = &found->second;
    // A print job's painter is shared: it gets the font every time.
    if (font == font_ && !external_) return;
    font_ = font;
    if (external_)
        external_->setFont(font_->font);
    else if (own_)
        own_->setFont(font_->font);
}

QtCanvas::LaidOutText& QtCanvas::textIn(CanvasFont& font, const std::string& text) {
    if (auto found = font.texts.find(text); found != font.texts.end()) return found->second;
    // A few sheets' worth in all fonts together: the texts of sheets long
    // gone are laid out again should they come back.
    if (textsKept_ >= kTextsKept) {
        for (auto& [key, kept] : fonts_)
            kept.texts.clear();
        textsKept_ = 0;
    }
    ++textsKept_;
    return font.texts[text];
}

int QtCanvas::widthOf(const std::string& text, const QString* shown) {
    LaidOutText& laid = textIn(current(), text);
    if (laid.width < 0)
        laid.width = current().metrics.horizontalAdvance(shown ? *shown : toQString(text));
    return laid.width;
}

int QtCanvas::textWidth(const std::string& text) {
    return widthOf(text, nullptr);
}

int QtCanvas::textHeight(const std::string&) {
    return current().metrics.height();
}

void QtCanvas::fillRect(int x1, int y1, int x2, int y2, Colour colour) {
    const QRect rect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                     QPoint(std::max(x1, x2), std::max(y1, y2)));
    painter().fillRect(rect, toQColor(colour));
}

void QtCanvas::rectangle(int x1, int y1, int x2, int y2, Colour colour, int penWidth) {
    // The outline is the fill's own colour: it only widens the fill by half
    // a pen on every side.
    const int outside = std::max(penWidth, 1) / 2;
    const int inside = std::max(penWidth, 1) - 1 - outside;
    painter().fillRect(QRect(QPoint(std::min(x1, x2) - outside, std::min(y1, y2) - outside),
                             QPoint(std::max(x1, x2) + inside, std::max(y1, y2) + inside)),
                       toQColor(colour));
}

void QtCanvas::line(int x1, int y1, int x2, int y2, Colour colour, int width) {
    if (x1 == x2 && y1 == y2) return; // the end point is not set: nothing at all
    QPainter& p = painter();
    const QColor c = toQColor(colour);
    if (width <= 1 && (x1 == x2 || y1 == y2)) {
        // Rules are straight: fill their pixels exactly, leaving out the end point.
        const int dx = x2 > x1 ? -1 : x2 < x1 ? 1 : 0;
        const int dy = y2 > y1 ? -1 : y2 < y1 ? 1 : 0;
        p.fillRect(QRect(QPoint(std::min(x1, x2 + dx), std::min(y1, y2 + dy)),
                         QPoint(std::max(x1, x2 + dx), std::max(y1, y2 + dy))),
                   c);
        return;
    }
    // A slanted or wide line: stop one step short of the end point along the
    // longer axis.
    const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    const double shorter = double(steps - 1) / double(steps);
    const QPointF from(x1, y1);
    const QPointF to(x1 + (x2 - x1) * shorter, y1 + (y2 - y1) * shorter);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(c, std::max(width, 1), Qt::SolidLine, Qt::SquareCap));
    p.drawLine(from, to);
    p.restore();
}

void QtCanvas::textOut(int x, int y, const std::string& text, Colour textColour,
                       Colour background) {
    const QString s = toQString(text);
    QPainter& p = painter();
    const int width = widthOf(text, &s);
    const QFontMetrics& m = current().metrics;
    p.fillRect(QRect(x, y, width, m.height()), toQColor(background));
    p.setPen(toQColor(textColour));
    const QPoint baseline(x, y + m.ascent());
    if (external_) {
        // On paper the text stays text, as the print engine keeps it.
        p.drawText(baseline, s);
        return;
    }
    // The glyphs as drawText places them, laid out once for every paint.
    LaidOutText& laid = textIn(current(), text);
    if (!laid.laidOut) {
        QTextLayout layout(s, current().font, device_);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        laid.glyphs = line.glyphRuns();
        laid.ascent = line.ascent();
        laid.laidOut = true;
    }
    for (const QGlyphRun& run : laid.glyphs)
        p.drawGlyphRun(QPointF(baseline) - QPointF(0, laid.ascent), run);
}

void QtCanvas::setScale(double factor) {
    QPainter& p = painter();
    p.resetTransform();
    if (factor != 1.0) p.scale(factor, factor);
}

} // namespace ksef
