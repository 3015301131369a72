#pragma once
// The widgets of the form that Qt has no exact counterpart for: buttons with the
// glyph to the right of the caption, panels with bevels, the sheet image, and
// list rows of a fixed height.
#include <QIcon>
#include <QListWidget>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

#include "core/form_model.h"

class QImage;

namespace ksef {

// The least room a glyph button keeps between its edges and its caption, and
// the smallest face it shows its caption in when it is narrow.
constexpr int kButtonPadding = 3;
constexpr int kSmallestCaption = 10;

// A push button that draws its caption and then, to its right, its glyph;
// the pair is centred on the button.
class GlyphButton : public QPushButton {
    Q_OBJECT
  public:
    GlyphButton(const QIcon& glyph, int spacing, QWidget* parent);
    // Right clicks (context menu requests) go here.
    std::function<void()> onContextMenu;

    // What the button shows at its width.
    struct Face {
        QString caption; // empty: the glyph alone
        QFont font;
        bool glyph = false;
    };
    Face face() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QIcon glyph_;
    int spacing_;
};

// A panel: a filled rectangle with an outer and an inner bevel and a centred
// caption. A caption wider than the panel (a message of the status line
// naming a long path) shows its beginning, the end cut visibly, and whole in
// its tooltip.
class BevelPanel : public QWidget {
    Q_OBJECT
  public:
    explicit BevelPanel(QWidget* parent);
    void setLook(Bevel outer, Bevel inner, int bevelWidth, int borderWidth);
    void setCaption(const QString& caption);
    void setColours(const QColor& fill, const QColor& text);
    QString caption() const { return caption_; }
    // The caption as the panel shows it: whole where it fits, else cut.
    QString shownCaption() const;
    std::function<void()> onClick;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QRect captionRect() const; // inside the bevels and the border

    Bevel outer_ = Bevel::Raised;
    Bevel inner_ = Bevel::None;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    QString caption_;
    QColor fill_;
    QColor text_;
};

// The sheet image A4: shows a QImage at its top left corner and reports clicks,
// double clicks and right clicks with the row of the image they hit.
class SheetImageView : public QWidget {
    Q_OBJECT
  public:
    SheetImageView(const QImage& image, QWidget* parent);
    std::function<void()> beforePaint; // readies the image
    std::function<void(int imageY)> onClick;
    std::function<void(int imageY)> onDoubleClick;
    std::function<void(int imageY)> onContextMenu;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    const QImage& image_;
    bool pressed_ = false;
    bool afterDoubleClick_ = false;
};

// The history list: lines of one fixed height that are only ever appended.
// A line wider than the list can be scrolled to (the scroll bar shows when a
// line needs it) and shows whole in its tooltip.
class HistoryList : public QListWidget {
    Q_OBJECT
  public:
    HistoryList(int rowHeight, QWidget* parent);
    void appendLines(const QStringList& lines);
    // The text of the line cut at an edge of the list, at a point of its
    // viewport; empty where the line shows whole.
    QString cutLineAt(const QPoint& point) const;

  protected:
    bool viewportEvent(QEvent* event) override;

  private:
    int rowHeight_;
};

// Drop-down lists with a narrow arrow button, so that their short items fit
// the widths the form gives them, and a list that drops down below them. One
// instance lives with the application.
class DropDownStyle : public QProxyStyle {
    Q_OBJECT
  public:
    static DropDownStyle* instance();
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget)
        const override; // The list drops down below the box with its own number of lines, instead
    // of a menu over the box with every item.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};

// Rows of one fixed height in lists and drop-down lists.
class FixedRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    FixedRowDelegate(int rowHeight, QObject* parent);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    int rowHeight_;
};

} // namespace ksef
