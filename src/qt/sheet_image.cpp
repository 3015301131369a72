#include "qt/sheet_image.h"

#include <QPainter>
#include <QWidget>
#include <QtMath>
#include <utility>

namespace ksef {

// A placeholder until the first use: the window's geometry, which sizes the
// image, is not there yet, and the fonts measured before then need a device.
SheetImage::SheetImage(std::function<qreal()> pixelRatio, std::function<QSize()> extent)
    : pixelRatio_(std::move(pixelRatio)), extent_(std::move(extent)),
      image_(1, 1, QImage::Format_RGB32), canvas_(image_) {
    canvas_.beforeDrawing([this] { ready(); });
}

const QImage& SheetImage::finished() {
    canvas_.end();
    ready();
    return image_;
}

// Filling the image takes time the window's first appearance need not wait
// for: the image is white from its first drawing or showing on.
void SheetImage::ready() {
    match();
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
// the rules keep drawing in logical pixels. It holds only what the view shows
// and a paint reaches, not the whole of A4, which the view clips: at 200 %
// the whole would take 87 MB. A new ratio (another screen, a changed scale)
// or size takes effect at the next drawing or showing; until the next paint
// the old drawing shows, rescaled.
void SheetImage::match() {
    const qreal ratio = pixelRatio_();
    const QSize size = extent_();
    if (image_.devicePixelRatio() == ratio && logical_ == size) return;
    canvas_.end();
    QImage image(qCeil(size.width() * ratio), qCeil(size.height() * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    const QSize before = std::exchange(logical_, size);
    if (!white_) { // nothing drawn yet: white comes at the first use
        image_ = std::move(image);
        return;
    }
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(before)), image_);
    painter.end();
    image_ = std::move(image);
    if (view_) view_->update();
}

} // namespace ksef
