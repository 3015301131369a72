/*
 * Draws every glyph as a 16-pixel square QPixmap with QPainter, starting from a transparent
 * canvas. The pictures share two helpers, drawSheet for paper with lines and drawTick for a tick
 * mark, and glyphIcon picks one picture per Glyph kind, building it afresh on each call.
 */
#include "qt/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ksef {

namespace {

// A new QPixmap's pixels are undefined, so the fill makes every pixel a picture leaves untouched
// see-through.
QPixmap canvasPixmap() {
    QPixmap pixmap(kGlyphSize, kGlyphSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A sheet of paper with a few lines of text, its top left corner at x, y.
void drawSheet(QPainter& p, int x, int y, int w, int h) {
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    // With a one-pixel pen a rectangle covers one pixel more to the right and below, so w - 1 and
    // h - 1 make the sheet exactly w by h pixels; the text lines go every second row while they
    // stay above the bottom edge, so h 7 gives one line (y + 3) and h 12 gives four.
    p.drawRect(x, y, w - 1, h - 1);
    p.setPen(QColor(120, 140, 200));
    for (int line = y + 3; line < y + h - 2; line += 2)
        p.drawLine(x + 2, line, x + w - 3, line);
}

QPixmap printerPicture() {
    QPixmap pixmap = canvasPixmap();
    QPainter p(&pixmap);
    drawSheet(p, 4, 0, 8, 7); // the page coming out at the top
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(170, 170, 175));
    // The body covers rows 6 to 12 and, drawn after the page, hides the page's last row, so the
    // page seems to come out of it.
    p.drawRect(0, 6, 15, 6); // the body
    p.setBrush(QColor(110, 110, 115));
    p.drawRect(2, 12, 11, 3);                   // the tray
    p.fillRect(12, 8, 2, 1, QColor(0, 170, 0)); // the power light
    return pixmap;
}

QPixmap sheetsPicture() {
    QPixmap pixmap = canvasPixmap();
    QPainter p(&pixmap);
    // Drawn from back to front, each sheet 3 pixels further left and 2 lower, so the front sheet
    // hides part of the ones behind it.
    drawSheet(p, 6, 0, 10, 12);
    drawSheet(p, 3, 2, 10, 12);
    drawSheet(p, 0, 4, 10, 12);
    return pixmap;
}

// A tick mark through three points.
void drawTick(QPainter& p, const QColor& colour, double width, QPointF from, QPointF bottom,
              QPointF to) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(from);
    tick.lineTo(bottom);
    tick.lineTo(to);
    p.drawPath(tick);
}

QPixmap markPicture() {
    QPixmap pixmap = canvasPixmap();
    QPainter p(&pixmap);
    p.fillRect(0, 5, 16, 6, QColor(215, 215, 215)); // the grey band of a marked row
    drawTick(p, QColor(0, 120, 0), 2.2, {2.5, 8.5}, {6.0, 12.5}, {13.5, 2.5});
    return pixmap;
}

QPixmap okPicture() {
    QPixmap pixmap = canvasPixmap();
    QPainter p(&pixmap);
    drawTick(p, QColor(0, 140, 0), 2.5, {2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5});
    return pixmap;
}

QPixmap cancelPicture() {
    QPixmap pixmap = canvasPixmap();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    return pixmap;
}

QPixmap retryPicture() {
    QPixmap pixmap = canvasPixmap();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 130, 0), 2.2, Qt::SolidLine, Qt::FlatCap));
    // Angles are in sixteenths of a degree: the arc runs counter-clockwise from 100 degrees for
    // 280, leaving open the upper right, and the arrowhead drawn next sits at its start near the
    // top, pointing right.
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 100 * 16, 280 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 130, 0));
    p.drawPolygon(QPolygonF({QPointF(7.5, 0.0), QPointF(11.5, 3.0), QPointF(7.5, 6.0)}));
    return pixmap;
}

} // namespace

QIcon glyphIcon(Glyph glyph) {
    switch (glyph) {
    case Glyph::Ok:
        return QIcon(okPicture());
    case Glyph::Cancel:
        return QIcon(cancelPicture());
    case Glyph::Retry:
        return QIcon(retryPicture());
    case Glyph::Print:
        return QIcon(printerPicture());
    case Glyph::PrintAll:
        return QIcon(sheetsPicture());
    case Glyph::Mark:
        return QIcon(markPicture());
    case Glyph::None:
        break;
    }
    // Glyph::None, and any value the switch lacks, gets an empty icon.
    return {};
}

} // namespace ksef
