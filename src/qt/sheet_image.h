#pragma once
// The sheet image A4 that the rules draw on and the window shows: drawn at the
// screen's own resolution, and white from its first use on.
#include <QImage>
#include <functional>

#include "qt/qt_canvas.h"

class QWidget;

namespace ksef {

constexpr int kSheetImageWidth = 1950;
constexpr int kSheetImageHeight = 2800;

class SheetImage {
  public:
    // pixelRatio: the ratio of the screen the window is on, asked before each
    // drawing.
    explicit SheetImage(std::function<qreal()> pixelRatio);
    SheetImage(const SheetImage&) = delete;
    SheetImage& operator=(const SheetImage&) = delete;

    // The view repainted when the image changes under it.
    void showIn(QWidget* view) { view_ = view; }
    // The image a view shows; the same object for the whole run.
    const QImage& image() const { return image_; }
    QtCanvas& canvas() { return canvas_; }
    // Everything drawn so far, the drawing ended.
    const QImage& finished();
    // Makes the image white unless it is already.
    void whiten();
    // Hands what was drawn since the last call to the view.
    void flush();

  private:
    void matchRatio();

    std::function<qreal()> pixelRatio_;
    QImage image_;
    QtCanvas canvas_;
    bool white_ = false; // filled at its first use, not before the window shows
    QWidget* view_ = nullptr;
};

} // namespace ksef
