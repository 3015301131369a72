#include "qt/main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QScreen>
#include <QSignalBlocker>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "app/shell_cycle.h"
#include "core/input_gate.h"
#include "qt/fonts.h"
#include "qt/form_widgets.h"
#include "qt/glyphs.h"
#include "qt/qt_text.h"

namespace ksef {

namespace {

const QEvent::Type kTickEvent = QEvent::Type(QEvent::registerEventType());

void setRole(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    if (widget->palette().color(role) == colour &&
        widget->palette().isBrushSet(QPalette::Active, role))
        return;
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

MainWindow::MainWindow(const StartEnvironment& environment, Timer timer, Handlers handlers)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      sheet_([this] { return devicePixelRatioF(); },
             [this] {
                 const PixelSize extent = SheetImageExtent(app_);
                 return QSize(extent.width, extent.height);
             }),
      windowPort_(*this), app_(Ports{windowPort_, clipboard_, shell_, printer_, sheet_.canvas(),
                                     clock_, &downloadsWatch_}),
      handlers_(std::move(handlers)) {
    setFont(formFont());
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    createWidgets();
    connectHandlers();

    FCreate(app_, environment, PrinterListAt::AfterShow);
    sync();

    // The print system's answer about a document ends its job as soon as it
    // comes, outside any other work; the ticks look for it too.
    printer_.onDeliveryAnswer([this] {
        QMetaObject::invokeMethod(
            this, [this] { run(handlers_.delivery); }, Qt::QueuedConnection);
    });

    printerWait_.setSingleShot(true);
    printerWait_.setInterval(kPrinterListWait);
    connect(&printerWait_, &QTimer::timeout, this, &MainWindow::printerListDue);

    sinceCreation_.start();
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &MainWindow::queueTick);
    if (timer == Timer::Running) timer_.start();
}

MainWindow::~MainWindow() {
    // The widgets outlive this part of the window; nothing they do while they
    // go may reach it.
    closed_ = true;
    timer_.stop();
    printerWait_.stop();
    printer_.giveUpPrinterList(); // a late answer reaches nothing
    printer_.onDeliveryAnswer(nullptr);
    disconnect(focusConnection_);
    disconnect(activationConnection_);
    for (const Mirror& mirror : mirrors_)
        mirror.widget->removeEventFilter(this);
}

QWidget* MainWindow::widget(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : mirrors_[it->second].widget;
}

MainWindow::Mirror* MainWindow::mirrorOf(const std::string& name) {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &mirrors_[it->second];
}

void MainWindow::createWidgets() {
    for (Control* control : app_.form.controls()) {
        QWidget* parent = this;
        if (control->parent) parent = widget(control->parent->name);
        QWidget* w = createWidget(*control, parent ? parent : this);
        w->setObjectName(QString::fromLatin1(control->name.c_str()));
        // Only the glyph buttons show their hints; the lists' hint fits neither list.
        if (control->kind == ControlKind::GlyphButton && !control->hint.empty())
            w->setToolTip(toQString(control->hint));
        byName_[control->name] = mirrors_.size();
        mirrors_.push_back({control, w, {}});
    }
    sheet_.showIn(widget("A4"));
}

QWidget* MainWindow::createWidget(Control& c, QWidget* parent) {
    const Qt::FocusPolicy focus = c.tabStop ? Qt::StrongFocus : Qt::ClickFocus;
    switch (c.kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setAutoFillBackground(!c.transparent);
        return label;
    }
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        auto* view = new QListView(combo);
        view->setUniformItemSizes(true);
        view->setItemDelegate(new FixedRowDelegate(c.itemHeight, view));
        combo->setView(view);
        // The style after the view: a style set first makes the box build a
        // default list of its own, only to throw it away.
        combo->setStyle(DropDownStyle::instance());
        combo->setMaxVisibleItems(c.dropDownCount);
        combo->setFocusPolicy(focus);
        combo->setBackgroundRole(QPalette::Window);
        combo->setAutoFillBackground(true);
        return combo;
    }
    case ControlKind::GlyphButton: {
        auto* button = new GlyphButton(glyphIcon(c.glyph), c.glyphSpacing, parent);
        button->setFocusPolicy(focus);
        button->setBackgroundRole(QPalette::Window);
        button->setAutoFillBackground(true);
        return button;
    }
    case ControlKind::ListBox: {
        auto* list = new HistoryList(c.itemHeight, parent);
        list->setSelectionMode(c.multiSelect ? QAbstractItemView::ExtendedSelection
                                             : QAbstractItemView::SingleSelection);
        list->setFocusPolicy(focus);
        list->setAutoFillBackground(true);
        return list;
    }
    case ControlKind::Panel:
        return new BevelPanel(parent);
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(parent);
        edit->setFocusPolicy(focus);
        edit->setAutoFillBackground(true);
        return edit;
    }
    case ControlKind::Image: {
        auto* view = new SheetImageView(sheet_.image(), parent);
        view->beforePaint = [this] { sheet_.ready(); };
        return view;
    }
    }
    return new QWidget(parent);
}

// The print system is asked on a thread; its answer, or the end of the wait
// for it, comes back to printerListDue.
void MainWindow::askForPrinters() {
    if (printersAsked_ || closed_) return;
    printersAsked_ = true;
    printerWait_.start();
    printer_.askInBackground([this] {
        QMetaObject::invokeMethod(this, &MainWindow::printerListDue, Qt::QueuedConnection);
    });
}

// The rest of the start-up order, before the first tick or handler: the
// settings, with the printer list when it is in.
void MainWindow::completeStartUp() {
    if (settingsRead_ || closed_) return;
    askForPrinters();
    settingsRead_ = true;
    if (printer_.printerListAnswered()) {
        printersPending_ = false;
        printerWait_.stop();
        FillPrinterList(app_);
    } else {
        FillPrinterListWithoutSystem(app_);
    }
    sync();
}

// The print system has answered, or the wait for it is over. The list changes
// only between the user's actions, never inside a print job.
void MainWindow::printerListDue() {
    if (!printersPending_ || closed_) return;
    deliver([this] {
        if (!printersPending_) return;
        printersPending_ = false;
        printerWait_.stop();
        if (printer_.printerListAnswered()) {
            ListSystemPrinters(app_);
        } else {
            printer_.giveUpPrinterList();
            PrintersNotListed(app_);
        }
    });
}

// The first tick lays the window out and needs the frame the window manager
// puts around the window, which is known once the window is on the screen: a
// window manager still busy at the start of a session can take a while. The
// ticks wait for that, a few seconds at most.
void MainWindow::queueTick() {
    if (!onScreen_) {
        const QWindow* handle = windowHandle();
        onScreen_ = (handle && handle->isExposed()) || sinceCreation_.elapsed() > 5000;
        if (!onScreen_) return;
    }
    QCoreApplication::postEvent(this, new QEvent(kTickEvent));
}

void MainWindow::tick() {
    completeStartUp();
    if (closed_ || !handlers_.tick) return;
    handlers_.tick(app_);
    sync();
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == kTickEvent) {
        tick();
        return true;
    }
    return QWidget::event(event);
}

void MainWindow::paintEvent(QPaintEvent*) {
    // On the screen: now the print system is asked (loading its library
    // would hold up the window's building), and the list filled when it answers.
    askForPrinters();
    // The form's own paint message first lets the sheet be drawn into the image.
    if (!handlers_.paint || closed_) return;
    handlers_.paint(app_);
    sheet_.flush();
    // The painter may have moved controls (BBzaz); widgets are not moved while
    // the form paints.
    QMetaObject::invokeMethod(this, &MainWindow::sync, Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    closed_ = true;
    timer_.stop();
    event->accept();
}

void MainWindow::sync() {
    syncForm();
    for (Mirror& mirror : mirrors_)
        syncControl(mirror);
    syncFocus();
    sheet_.flush();
}

void MainWindow::syncForm() {
    const FormModel& f = app_.form;
    const QString title = toQString(f.caption);
    if (windowTitle() != title) setWindowTitle(title);
    setRole(this, QPalette::Window, toQColor(f.colour));

    placeForm();

    const bool onTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (onTop != f.stayOnTop) {
        // Changing the flag of a shown window through the widget would hide it.
        if (QWindow* handle = windowHandle()) {
            handle->setFlag(Qt::WindowStaysOnTopHint, f.stayOnTop);
            overrideWindowFlags(handle->flags());
        } else {
            setWindowFlag(Qt::WindowStaysOnTopHint, f.stayOnTop);
        }
        if (f.stayOnTop && isVisible()) {
            raise();
            activateWindow();
        }
    }
}

// The form's place and size. Qt sends a resize with the position it last
// heard of, and a window manager that answers late can make that an old
// position; so every change goes out as one request with the model's position
// and size. A request goes out when these (or the frame the window manager put
// around the window) change, so a window the user moved stays where it is.
void MainWindow::placeForm() {
    const FormModel& f = app_.form;
    const QSize client(f.clientWidth, f.clientHeight);
    bool resized = false;
    if (size() != client || minimumSize() != client || maximumSize() != client) {
        setFixedSize(client);
        resized = true;
    }

    if (f.centred) {
        if (!placed_) {
            const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
            if (s) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
            placed_ = true;
        }
        return;
    }
    QWindow* handle = windowHandle();
    if (!handle || !testAttribute(Qt::WA_WState_Created)) {
        if (pos() != QPoint(f.left, f.top)) move(f.left, f.top);
        return;
    }
    const QMargins frame = handle->frameMargins();
    const QRect wanted(QPoint(f.left + frame.left(), f.top + frame.top()), client);
    // A resize goes out with the position Qt last heard of, which a late or
    // foreign answer may have made stale: the model's request follows it.
    if (wanted == requested_ && !resized) return;
    requested_ = wanted;
    handle->setGeometry(wanted);
}

void MainWindow::syncControl(Mirror& mirror) {
    const Control& c = *mirror.control;
    QWidget* w = mirror.widget;
    const QSignalBlocker blocker(w);

    QRect geometry(c.left, c.top, c.width, c.height);
    if (c.kind == ControlKind::Label && !c.caption.empty()) {
        // Labels size themselves to their text.
        const int textWidth = w->fontMetrics().horizontalAdvance(toQString(c.caption));
        geometry.setWidth(std::max(c.width, textWidth));
    }
    if (w->geometry() != geometry) w->setGeometry(geometry);
    if (w->isHidden() == c.visible) w->setVisible(c.visible);
    if (w->testAttribute(Qt::WA_Disabled) == c.enabled) w->setEnabled(c.enabled);

    const QColor colour = toQColor(c.colour);
    const QColor fontColour = toQColor(c.fontColour);
    switch (c.kind) {
    case ControlKind::Label: {
        auto* label = static_cast<QLabel*>(w);
        const QString text = toQString(c.caption);
        if (label->text() != text) label->setText(text);
        if (!c.transparent) setRole(w, QPalette::Window, colour);
        setRole(w, QPalette::WindowText, fontColour);
        break;
    }
    case ControlKind::ComboBox: {
        auto* combo = static_cast<QComboBox*>(w);
        if (mirror.items != c.items) {
            combo->clear();
            QStringList items;
            for (const std::string& item : c.items)
                items << toQString(item);
            combo->addItems(items);
            mirror.items = c.items;
        }
        const int index = c.itemIndex < int(c.items.size()) ? c.itemIndex : -1;
        if (combo->currentIndex() != index) combo->setCurrentIndex(index);
        setRole(w, QPalette::Button, colour);
        setRole(w, QPalette::Base, colour);
        setRole(w, QPalette::ButtonText, fontColour);
        setRole(w, QPalette::Text, fontColour);
        break;
    }
    case ControlKind::GlyphButton: {
        auto* button = static_cast<QPushButton*>(w);
        const QString text = toQString(c.caption);
        if (button->text() != text) button->setText(text);
        break;
    }
    case ControlKind::ListBox: {
        auto* list = static_cast<HistoryList*>(w);
        // The history only grows: new lines are appended, the mirrored ones
        // checked by their count and last line; anything else is mirrored anew.
        const size_t shown = size_t(list->count());
        if (shown > c.items.size() ||
            (shown > 0 && list->item(int(shown) - 1)->text() != toQString(c.items[shown - 1]))) {
            list->clear();
        }
        if (size_t(list->count()) < c.items.size()) {
            QStringList lines;
            for (size_t i = size_t(list->count()); i < c.items.size(); ++i)
                lines << toQString(c.items[i]);
            list->appendLines(lines);
        }
        if (c.itemIndex >= 0 && c.itemIndex < list->count() && list->currentRow() != c.itemIndex) {
            list->setCurrentRow(c.itemIndex, QItemSelectionModel::NoUpdate);
            list->scrollToItem(list->item(c.itemIndex));
        }
        setRole(w, QPalette::Base, colour);
        setRole(w, QPalette::Text, fontColour);
        break;
    }
    case ControlKind::Panel: {
        auto* panel = static_cast<BevelPanel*>(w);
        panel->setLook(c.bevelOuter, c.bevelInner, c.bevelWidth, c.borderWidth);
        panel->setCaption(toQString(c.caption));
        panel->setColours(colour, fontColour);
        setRole(w, QPalette::Window, colour); // behind the children's corners
        break;
    }
    case ControlKind::Edit: {
        auto* edit = static_cast<QLineEdit*>(w);
        const QString text = toQString(c.caption);
        if (edit->text() != text) edit->setText(text);
        setRole(w, QPalette::Base, colour);
        setRole(w, QPalette::Text, fontColour);
        break;
    }
    case ControlKind::Image:
        break;
    }
}

void MainWindow::syncFocus() {
    const FormModel& f = app_.form;
    if (f.focus == syncedFocus_) return;
    syncedFocus_ = f.focus;
    QWidget* w = widget(f.focus);
    if (!w) return;
    w->setFocus(Qt::OtherFocusReason);
    if (f.selectAllInFocus)
        if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
}

} // namespace ksef
