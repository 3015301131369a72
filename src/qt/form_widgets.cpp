/*
 * Custom widgets for the form, each painting itself and reporting clicks through callbacks that
 * are tested before use. GlyphButton draws the style's bevel, then its own caption and glyph,
 * dropping or shrinking them when the button is narrow. BevelPanel draws up to two bevels around a
 * border and a caption that is elided when too wide, with the whole caption in a tooltip.
 * SheetImageView copies a prepared image of device pixels to the screen and reports clicks by
 * their y position. HistoryList measures each line once and shows a cut line in a tooltip, helped
 * by FixedRowDelegate, while DropDownStyle lays out combo boxes.
 */
#include "qt/form_widgets.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>

#include "qt/glyphs.h"

namespace ksef {

GlyphButton::GlyphButton(const QIcon& glyph, int spacing, QWidget* parent)
    : QPushButton(parent), glyph_(glyph), spacing_(spacing) {
    // Opaque is correct because paintEvent fills the whole rect itself, corners included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Not auto-default, so a dialog does not make it the default button; keyPressEvent handles
    // Enter itself.
    setAutoDefault(false);
}

// A button made narrower than its caption and glyph (the sheet's own button
// on a small sheet) shows its caption alone, in a smaller face if need be, or
// else its glyph alone.
GlyphButton::Face GlyphButton::face() const {
    // Starts with everything: the caption, the widget's font, and the glyph if there is an icon.
    Face shown{text(), font(), !glyph_.isNull()};
    const int room = width() - 2 * kButtonPadding;
    const auto widthOf = [&shown](const QString& t) {
        return t.isEmpty() ? 0 : QFontMetrics(shown.font).horizontalAdvance(t);
    };
    // For example, with room 50, spacing 4 and a 16-pixel glyph, a caption 40 wide needs 60, so
    // the glyph is dropped and the caption shrinks one pixel size at a time until it fits or
    // reaches kSmallestCaption.
    if (!shown.glyph || shown.caption.isEmpty() ||
        widthOf(shown.caption) + spacing_ + kGlyphSize <= room)
        return shown;
    shown.glyph = false;
    while (widthOf(shown.caption) > room && shown.font.pixelSize() > kSmallestCaption)
        shown.font.setPixelSize(shown.font.pixelSize() - 1);
    // Even the smallest face is too wide, so the glyph is shown alone instead.
    if (widthOf(shown.caption) > room) {
        shown.caption.clear();
        shown.glyph = true;
    }
    return shown;
}

void GlyphButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    p.fillRect(rect(), palette().window()); // the parent's colour behind the rounded corners

    QStyleOptionButton option;
    initStyleOption(&option);
    // The bevel is drawn without text or icon; both are drawn below by hand at the positions
    // face() allows.
    option.text.clear();
    option.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, option);

    const Face shown = face();
    p.setFont(shown.font);
    const QString& caption = shown.caption;
    const bool hasGlyph = shown.glyph;
    const int textWidth =
        caption.isEmpty() ? 0 : QFontMetrics(shown.font).horizontalAdvance(caption);
    const int gap = hasGlyph && !caption.isEmpty() ? spacing_ : 0;
    const int total = textWidth + gap + (hasGlyph ? kGlyphSize : 0);
    // Caption, gap and glyph are centred as one group. For a width of 80, text 40, gap 4 and glyph
    // 16, the total is 60 and x is 10, or 11 while pressed, when everything also moves down a
    // pixel.
    int x = (width() - total) / 2;
    if (isDown()) x += 1;
    const int shift = isDown() ? 1 : 0;

    if (!caption.isEmpty()) {
        const QRect textRect(x, shift, textWidth, height());
        p.drawItemText(textRect, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), caption,
                       QPalette::ButtonText);
    }
    if (hasGlyph) {
        const QPixmap pixmap = glyph_.pixmap(QSize(kGlyphSize, kGlyphSize),
                                             isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // The glyph follows the text and the gap, centred vertically.
        p.drawPixmap(x + textWidth + gap, (height() - kGlyphSize) / 2 + shift, kGlyphSize,
                     kGlyphSize, pixmap);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame sits 4 pixels inside the edge, within the bevel.
        focus.rect = rect().adjusted(4, 4, -4, -4);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void GlyphButton::contextMenuEvent(QContextMenuEvent* event) {
    // Accepted, so the parent does not also get the context menu.
    if (onContextMenu) {
        onContextMenu();
        event->accept();
    } else {
        QPushButton::contextMenuEvent(event);
    }
}

// Enter clicks the focused button, as Space does: the focus goes to "TAK" so
// that Enter confirms. A held key clicks once.
void GlyphButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad modifier is ignored so that the keypad's Enter counts too; Enter with any other
    // modifier goes to QPushButton unchanged.
    const Qt::KeyboardModifiers other = event->modifiers() & ~Qt::KeypadModifier;
    if (!enter || other != Qt::NoModifier) {
        QPushButton::keyPressEvent(event);
        return;
    }
    // Accepted even when it does not click (auto-repeat or disabled), so Enter never reaches the
    // parent.
    event->accept();
    if (!event->isAutoRepeat() && isEnabled()) click();
}

BevelPanel::BevelPanel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BevelPanel::setLook(Bevel outer, Bevel inner, int bevelWidth, int borderWidth) {
    // An unchanged look returns without a repaint.
    if (outer_ == outer && inner_ == inner && bevelWidth_ == bevelWidth &&
        borderWidth_ == borderWidth)
        return;
    outer_ = outer;
    inner_ = inner;
    bevelWidth_ = bevelWidth;
    borderWidth_ = borderWidth;
    update();
}

void BevelPanel::setCaption(const QString& caption) {
    if (caption_ == caption) return;
    // A tooltip of the caption before is no longer true.
    if (QToolTip::isVisible() && QToolTip::text() == caption_) QToolTip::hideText();
    caption_ = caption;
    update();
}

void BevelPanel::setColours(const QColor& fill, const QColor& text) {
    if (fill_ == fill && text_ == text) return;
    fill_ = fill;
    text_ = text;
    update();
}

namespace {

// One bevel of the given width just inside rect; returns the rect inside it.
QRect drawBevel(QPainter& p, QRect rect, Bevel bevel, int width) {
    // Each pass draws one ring, one pixel wide, and moves inward; the bottom and right edges are
    // painted last and so take the corners. A width of 2 on a 10×10 rect returns the 6×6 rect
    // inside.
    if (bevel == Bevel::None) return rect;
    const QColor light(255, 255, 255);
    const QColor dark(160, 160, 160);
    const QColor topLeft = bevel == Bevel::Raised ? light : dark;
    const QColor bottomRight = bevel == Bevel::Raised ? dark : light;
    for (int i = 0; i < width; ++i) {
        p.fillRect(rect.left(), rect.top(), rect.width(), 1, topLeft);
        p.fillRect(rect.left(), rect.top(), 1, rect.height(), topLeft);
        p.fillRect(rect.left(), rect.bottom(), rect.width(), 1, bottomRight);
        p.fillRect(rect.right(), rect.top(), 1, rect.height(), bottomRight);
        rect.adjust(1, 1, -1, -1);
    }
    return rect;
}

} // namespace

QRect BevelPanel::captionRect() const {
    // The count of drawn bevels, times their width, plus the border: with both bevels 1 wide and a
    // border of 2 the inset is 4, the same inset paintEvent reaches.
    const int bevels = (outer_ != Bevel::None) + (inner_ != Bevel::None);
    const int inset = bevels * bevelWidth_ + borderWidth_;
    return rect().adjusted(inset, inset, -inset, -inset);
}

QString BevelPanel::shownCaption() const {
    const QFontMetrics metrics(font());
    const int room = captionRect().width();
    if (metrics.horizontalAdvance(caption_) <= room) return caption_;
    // Elided to the room less a padding on each side, the rect paintEvent draws an elided caption
    // in.
    return metrics.elidedText(caption_, Qt::ElideRight, room - 2 * kButtonPadding);
}

bool BevelPanel::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const QString shown = shownCaption();
    // The tooltip is shown only for a caption that has been cut; its rect is the whole panel, so
    // it goes when the pointer leaves.
    if (shown == caption_) return QWidget::event(event);
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), caption_, this, rect());
    return true;
}

void BevelPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // An invalid fill or text colour falls back to the palette.
    p.fillRect(rect(), fill_.isValid() ? fill_ : palette().window().color());
    QRect inside = drawBevel(p, rect(), outer_, bevelWidth_);
    inside.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
    inside = drawBevel(p, inside, inner_, bevelWidth_);
    if (caption_.isEmpty()) return;
    p.setPen(text_.isValid() ? text_ : palette().windowText().color());
    p.setFont(font());
    // Centred where it fits; else its beginning, from the left edge, so that
    // what it says comes first.
    const QString shown = shownCaption();
    if (shown == caption_)
        p.drawText(inside, Qt::AlignCenter | Qt::TextSingleLine, caption_);
    else
        p.drawText(inside.adjusted(kButtonPadding, 0, -kButtonPadding, 0),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void BevelPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onClick)
        onClick();
}

SheetImageView::SheetImageView(const QImage& image, QWidget* parent)
    : QWidget(parent), image_(image) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SheetImageView::paintEvent(QPaintEvent* event) {
    // Called on every paint, before the painter begins.
    if (beforePaint) beforePaint();
    QPainter p(this);
    const QRect area = event->rect();
    p.fillRect(area, palette().window());
    // The image holds device pixels: they go to the screen's pixel for pixel,
    // from a whole device pixel on, so that none is resampled at a ratio such
    // as 1.5 where the widget begins inside a device pixel.
    const QTransform toDevice = p.deviceTransform();
    // Where the widget's origin falls in device pixels, e.g. 10.5 at a ratio of 1.5; rounded,
    // image pixel 0 goes to device pixel 11.
    const QPointF origin = toDevice.map(QPointF(0, 0));
    const QPoint shift(qRound(origin.x()), qRound(origin.y()));
    // The exposed area in whole device pixels; with the inverted transform the painter draws in
    // device pixels, and the source rect is that area shifted back by the origin.
    const QRect target = toDevice.mapRect(QRectF(area)).toAlignedRect();
    p.setWorldTransform(toDevice.inverted(), true);
    p.drawImage(target, image_, target.translated(-shift));
}

void SheetImageView::mousePressEvent(QMouseEvent* event) {
    // A release counts only after a press on this widget, not one begun elsewhere.
    if (event->button() == Qt::LeftButton) pressed_ = true;
}

// A click counts when the button goes up, except the release that ends a
// double click, which has had its own event.
void SheetImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool click =
        pressed_ && !afterDoubleClick_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    afterDoubleClick_ = false;
    if (click && onClick) onClick(int(event->position().y()));
}

void SheetImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A double click comes in place of the second press; the flag makes the release that follows
    // it not count as a click.
    pressed_ = true;
    afterDoubleClick_ = true;
    if (onDoubleClick) onDoubleClick(int(event->position().y()));
}

void SheetImageView::contextMenuEvent(QContextMenuEvent* event) {
    // Always accepted, so no parent menu appears, even without a callback.
    event->accept();
    if (onContextMenu) onContextMenu(event->pos().y());
}

HistoryList::HistoryList(int rowHeight, QWidget* parent)
    : QListWidget(parent), rowHeight_(rowHeight) {
    // Every row is rowHeight high; with no eliding and no wrapping a long line stays whole and the
    // horizontal scroll bar reaches it.
    setItemDelegate(new FixedRowDelegate(rowHeight, this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
}

namespace {

// The room the style leaves around the text of a list's line.
int textMargins(const QWidget* list) {
    // The focus frame margin plus one pixel, on both sides: a metric of 2 gives 6.
    return 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
}

} // namespace

// Each line's width is measured once, as it comes: the list lays its lines out
// again whenever one is added, and the history grows all day.
void HistoryList::appendLines(const QStringList& lines) {
    const int margins = textMargins(this);
    for (const QString& line : lines) {
        auto* item = new QListWidgetItem(line);
        // The size hint's width gives the horizontal scroll bar its extent.
        item->setSizeHint(QSize(fontMetrics().horizontalAdvance(line) + margins, rowHeight_));
        addItem(item);
    }
}

QString HistoryList::cutLineAt(const QPoint& point) const {
    const QListWidgetItem* line = itemAt(point);
    if (!line) return {};
    const QRect shown = visualItemRect(line);
    // The text begins half the margins inside the item; it is cut when scrolled past the left edge
    // or when it ends beyond the viewport, and otherwise an empty string is returned.
    const int left = shown.left() + textMargins(this) / 2;
    const int right = left + fontMetrics().horizontalAdvance(line->text());
    return left < 0 || right > viewport()->width() ? line->text() : QString();
}

bool HistoryList::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QListWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = cutLineAt(help->pos());
    // Both branches return true, so the list's own tooltip is never shown.
    if (text.isEmpty())
        QToolTip::hideText();
    else // until the pointer leaves the line
        QToolTip::showText(help->globalPos(), text, viewport(),
                           visualItemRect(itemAt(help->pos())));
    return true;
}

DropDownStyle* DropDownStyle::instance() {
    // Made once, on the first call; as a child of qApp it is deleted with the application.
    static DropDownStyle* style = [] {
        auto* s = new DropDownStyle;
        s->setParent(qApp); // outlives every window
        return s;
    }();
    return style;
}

QRect DropDownStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                    SubControl sub, const QWidget* widget) const {
    if (control != CC_ComboBox) return QProxyStyle::subControlRect(control, option, sub, widget);
    // For a rect 100×22 at x 0 the arrow spans x 81 to 97, inside a 2-pixel frame, and the edit
    // field spans x 3 to 80, a pixel short of the arrow; both are 18 high. visualRect mirrors them
    // for right-to-left.
    constexpr int frame = 2, arrow = 17;
    const QRect r = option->rect;
    switch (sub) {
    case SC_ComboBoxArrow:
        return visualRect(
            option->direction, r,
            QRect(r.right() - frame - arrow + 1, r.top() + frame, arrow, r.height() - 2 * frame));
    case SC_ComboBoxEditField:
        return visualRect(option->direction, r,
                          QRect(r.left() + frame + 1, r.top() + frame,
                                r.width() - 2 * frame - arrow - 1, r.height() - 2 * frame));
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

int DropDownStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    // 0 here makes the popup open as a list below the box rather than a menu over the current
    // item.
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

FixedRowDelegate::FixedRowDelegate(int rowHeight, QObject* parent)
    : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}

QSize FixedRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The width comes from the base delegate; only the height is fixed.
    size.setHeight(rowHeight_);
    return size;
}

} // namespace ksef
