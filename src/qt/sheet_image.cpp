#include "qt/sheet_image.h"

#include <QPainter>
#include <QWidget>
#include <QtMath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace ksef {

// A placeholder until the first use: the window's geometry, which sizes the
// image, is not there yet, and the fonts measured before then need a device.
SheetImage::SheetImage(std::function<qreal()> pixelRatio, std::function<QSize()> extent)
    : pixelRatio_(std::move(pixelRatio)), extent_(std::move(extent)),
      image_(1, 1, QImage::Format_RGB32), canvas_(image_) {
    canvas_.beforeDrawing([this] {
        ready();
        drawnOn_ = true;
    });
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
    const QSize device(qCeil(size.width() * ratio), qCeil(size.height() * ratio));
    const QSize before = logical_;
    if (drawnOn_ && image_.devicePixelRatio() == ratio) {
        // The window's layout grows the view step by step: the drawing grows
        // where it stands, never copied into a second image beside it.
        if (!resizeInPlace(device)) return;
        logical_ = size;
        if (view_) view_->update();
        return;
    }
    if (!drawnOn_) image_ = QImage(); // nothing to keep: its room goes first
    QImage image = newImage(device, ratio);
    if (image.isNull()) return; // no room: the old image stays
    logical_ = size;
    if (!drawnOn_) {
        image_ = std::move(image);
        white_ = false; // white comes at the first use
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

// A block of pixels an image is made on, freed with the last image that uses
// it unless it was taken back to be resized where it stands.
struct PixelBlock {
    uchar* data = nullptr;
    bool takenBack = false;
};

namespace {

void releaseBlock(void* info) {
    auto* block = static_cast<PixelBlock*>(info);
    if (!block->takenBack) std::free(block->data);
    delete block;
}

} // namespace

QImage SheetImage::imageOn(uchar* data, QSize device, qreal ratio) {
    auto* block = new PixelBlock{data};
    QImage image(data, device.width(), device.height(), qsizetype(device.width()) * 4,
                 QImage::Format_RGB32, releaseBlock, block);
    image.setDevicePixelRatio(ratio);
    block_ = block;
    return image;
}

QImage SheetImage::newImage(QSize device, qreal ratio) {
    auto* data =
        static_cast<uchar*>(std::malloc(size_t(device.width()) * 4 * size_t(device.height())));
    if (!data) return {};
    return imageOn(data, device, ratio);
}

// Rows moved within the block to their new length, the block grown or cut
// by the system where it stands (a large block is remapped, not copied); what
// the view gained is white.
bool SheetImage::resizeInPlace(QSize device) {
    PixelBlock* block = block_;
    if (!block || image_.constBits() != block->data || !image_.isDetached()) {
        // Not the image's own block any more (a copy of it was drawn on):
        // a new image, the drawing copied.
        QImage image = newImage(device, image_.devicePixelRatio());
        if (image.isNull()) return false;
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.drawImage(QPoint(0, 0), image_);
        painter.end();
        image_ = std::move(image);
        return true;
    }
    const qreal ratio = image_.devicePixelRatio();
    const QSize old = image_.size();
    const size_t oldLine = size_t(old.width()) * 4, newLine = size_t(device.width()) * 4;
    const size_t oldBytes = oldLine * size_t(old.height()),
                 bytes = newLine * size_t(device.height());
    uchar* data = block->data;
    block->takenBack = true;
    image_ = QImage(); // the block stays
    if (bytes > oldBytes) {
        auto* grown = static_cast<uchar*>(std::realloc(data, bytes));
        if (!grown) {
            image_ = imageOn(data, old, ratio);
            return false;
        }
        data = grown;
    }
    const size_t rows = size_t(std::min(old.height(), device.height()));
    const size_t kept = std::min(oldLine, newLine);
    if (newLine > oldLine) {
        for (size_t y = rows; y-- > 1;)
            std::memmove(data + y * newLine, data + y * oldLine, kept);
    } else if (newLine < oldLine) {
        for (size_t y = 1; y < rows; ++y)
            std::memmove(data + y * newLine, data + y * oldLine, kept);
    }
    for (size_t y = 0; y < rows; ++y)
        std::memset(data + y * newLine + kept, 0xFF, newLine - kept); // white
    std::memset(data + rows * newLine, 0xFF, (size_t(device.height()) - rows) * newLine);
    if (bytes < oldBytes) {
        if (auto* smaller = static_cast<uchar*>(std::realloc(data, bytes))) data = smaller;
    }
    image_ = imageOn(data, device, ratio);
    return true;
}

} // namespace ksef
