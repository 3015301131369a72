#include "qt/sheet_image.h"

#include <QPainter>
#include <QWidget>
#include <QtMath>
#include <utility>

namespace ksef {

SheetImage::SheetImage(std::function<qreal()> pixelRatio)
    : pixelRatio_(std::move(pixelRatio)),
      image_(kSheetImageWidth, kSheetImageHeight, QImage::Format_RGB32), canvas_(image_) {
    matchRatio();
    canvas_.beforeDrawing([this] {
        matchRatio();
        whiten();
    });
}

const QImage& SheetImage::finished() {
    canvas_.end();
    whiten();
    return image_;
}

// Filling 22 MB takes time the window's first appearance need not wait for:
// the image is white from its first drawing or showing on.
void SheetImage::whiten() {
    if (white_) return;
    white_ = true;
    image_.fill(Qt::white);
}

void SheetImage::flush() {
    if (!canvas_.takeDrawn()) return;
    canvas_.end();
    if (view_) view_->update();
}

// The sheet is drawn at the screen's own resolution: the image holds the
// logical size times the window's pixel ratio and carries that ratio, so that
// the rules keep drawing in logical pixels. A new ratio (another screen, a
// changed scale) takes effect at the next paint; until then the old drawing
// shows, rescaled.
void SheetImage::matchRatio() {
    const qreal ratio = pixelRatio_();
    if (image_.devicePixelRatio() == ratio) return;
    canvas_.end();
    QImage image(qCeil(kSheetImageWidth * ratio), qCeil(kSheetImageHeight * ratio),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    if (!white_) { // nothing drawn yet: white comes at the first use
        image_ = std::move(image);
        return;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, kSheetImageWidth, kSheetImageHeight), image_);
    painter.end();
    image_ = std::move(image);
    if (view_) view_->update();
}

} // namespace ksef
