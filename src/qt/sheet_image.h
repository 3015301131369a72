#pragma once
// The sheet image A4 that the rules draw on and the window shows: drawn at the
// screen's own resolution, as large as the view shows and a paint reaches,
// and white from its first use on.
#include <QImage>
#include <QSize>
#include <functional>

#include "qt/qt_canvas.h"
#include "sheet/sheet_painter.h"

class QWidget;

namespace ksef {

struct PixelBlock;

class SheetImage {
  public:
    // pixelRatio: the ratio of the screen the window is on; extent: the
    // image's size in logical pixels that the view shows and a paint reaches
    // (SheetImageExtent). Both are asked before each drawing and showing,
    // never before the first.
    SheetImage(std::function<qreal()> pixelRatio, std::function<QSize()> extent);
    SheetImage(const SheetImage&) = delete;
    SheetImage& operator=(const SheetImage&) = delete;

    // The view repainted when the image changes under it.
    void showIn(QWidget* view) { view_ = view; }
    // The image a view shows; the same object for the whole run.
    const QImage& image() const { return image_; }
    QtCanvas& canvas() { return canvas_; }
    // Everything drawn so far, the drawing ended.
    const QImage& finished();
    // Gives the image the ratio and size asked for, white unless drawn on.
    void ready();
    // Hands what was drawn since the last call to the view.
    void flush();

  private:
    void match();
    QImage imageOn(uchar* data, QSize device, qreal ratio);
    QImage newImage(QSize device, qreal ratio);
    bool resizeInPlace(QSize device);

    std::function<qreal()> pixelRatio_;
    std::function<QSize()> extent_;
    QImage image_;
    QSize logical_; // of image_; empty until the first use
    // The block of pixels image_ was made on; image_ frees it with its last
    // copy.
    PixelBlock* block_ = nullptr;
    QtCanvas canvas_;
    bool white_ = false;   // filled at its first use, not before the window shows
    bool drawnOn_ = false; // the canvas drew on it: a new image keeps the drawing
    QWidget* view_ = nullptr;
};

} // namespace ksef
