// The main window's part that takes the user's clicks, keys and choices to
// the handlers: they wait while other work on the registers runs, and act on
// what the user saw.
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "app/shell_cycle.h"
#include "core/input_gate.h"
#include "qt/form_widgets.h"
#include "qt/main_window.h"
#include "qt/qt_text.h"

namespace ksef {

void MainWindow::connectHandlers() {
    FormModel& f = app_.form;
    const Handlers& h = handlers_;
    auto list = [&](Control& c, const Handlers::Handler& handler) {
        auto* combo = static_cast<QComboBox*>(widget(c.name));
        connect(combo, &QComboBox::activated, this,
                [this, &c, handler](int index) { choose(c, index, handler); });
    };
    list(f.CBark, h.arkChan);
    list(f.CBrej, h.rejChan);
    // The printer list and the stop button touch no register: they act at
    // once, also while a print job runs.
    connect(static_cast<QComboBox*>(widget("CBdru")), &QComboBox::activated, this,
            [this](int index) {
                app_.form.CBdru.itemIndex = index;
                runNow(handlers_.druChan);
            });
    list(f.CB, {});

    auto click = [&](Control& c, const Handlers::Handler& handler) {
        auto* button = static_cast<GlyphButton*>(widget(c.name));
        connect(button, &QPushButton::clicked, this, [this, handler] { run(handler); });
    };
    click(f.BBimp, h.impKlik);
    click(f.BBend, h.endKlik);
    click(f.BBnus, h.A4LKlik);
    click(f.BBusu, h.usuKlik);
    click(f.BBzaz, h.zazKlik);
    click(f.BBdru, h.druKlik);
    click(f.BBdrw, h.drwKlik);
    connect(static_cast<GlyphButton*>(widget("BBzat")), &QPushButton::clicked, this,
            [this] { runNow(handlers_.zatKlik); });
    click(f.BBgov, h.govKlik);
    click(f.BBpot, h.potKlik);
    static_cast<GlyphButton*>(widget("BBgov"))->onContextMenu = [this] { run(handlers_.gTst); };
    widget("BBusu")->installEventFilter(this);

    for (Control* c : {&f.P1, &f.P2})
        static_cast<BevelPanel*>(widget(c->name))->onClick = [this] { run(handlers_.przKlik); };
    for (Control* c : {&f.L1, &f.L2, &f.L3})
        widget(c->name)->installEventFilter(this);

    // The user's own current line in the history stays until the next message.
    connect(static_cast<QListWidget*>(widget("LBhis")), &QListWidget::currentRowChanged, this,
            [this](int row) { app_.form.LBhis.itemIndex = row; });

    auto* edit = static_cast<QLineEdit*>(widget("E1"));
    connect(edit, &QLineEdit::textEdited, this,
            [this](const QString& text) { app_.form.E1.caption = fromQString(text); });

    auto* sheet = static_cast<SheetImageView*>(widget("A4"));
    sheet->onClick = [this](int y) { clickOnSheet(handlers_.A4LKlik, y); };
    sheet->onDoubleClick = [this](int y) { clickOnSheet(handlers_.A4DblKl, y); };
    sheet->onContextMenu = [this](int y) { clickOnSheet(handlers_.A4de, y); };

    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget*, QWidget* now) { userFocusChanged(now); });
    activationConnection_ =
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &MainWindow::focusWindowChanged);
}

void MainWindow::runNow(const Handlers::Handler& handler) {
    completeStartUp();
    if (!handler || closed_) return;
    handler(app_);
    sync();
}

// A handler of the user's: it waits while other work runs (see
// core/input_gate.h).
void MainWindow::run(const Handlers::Handler& handler) {
    if (!handler) return;
    deliver([this, handler] { handler(app_); });
}

void MainWindow::deliver(std::function<void()> action) {
    completeStartUp();
    if (closed_) return;
    DeliverUserAction(app_, [this, action = std::move(action)](App&) {
        if (!closed_) action();
    });
    sync();
}

// The item chosen is the one the user saw: a list changed meanwhile drops
// the choice.
void MainWindow::choose(Control& list, int index, const Handlers::Handler& handler) {
    completeStartUp();
    if (!handler) {
        list.itemIndex = index;
        sync();
        return;
    }
    const std::string item =
        index >= 0 && index < int(list.items.size()) ? list.items[size_t(index)] : std::string();
    deliver([this, &list, index, item, handler] {
        if (index < 0 || index >= int(list.items.size()) || list.items[size_t(index)] != item)
            return;
        list.itemIndex = index;
        handler(app_);
    });
}

// A click keeps the row of the image it was made on, and acts only on the
// sheet it was made on.
void MainWindow::clickOnSheet(const Handlers::Handler& handler, int imageY) {
    completeStartUp();
    if (closed_) return;
    DeliverSheetClick(app_, [this, handler, imageY](App&) {
        if (closed_) return;
        const std::optional<int> outer = eventImageY_;
        eventImageY_ = imageY;
        handler(app_);
        eventImageY_ = outer;
    });
    sync();
}

int MainWindow::pointerImageY() {
    if (eventImageY_) return *eventImageY_;
    return widget("A4")->mapFromGlobal(QCursor::pos()).y();
}

void MainWindow::userFocusChanged(QWidget* now) {
    std::string name;
    for (QWidget* w = now; w && w != this; w = w->parentWidget()) {
        auto it = std::find_if(mirrors_.begin(), mirrors_.end(),
                               [w](const Mirror& m) { return m.widget == w; });
        if (it != mirrors_.end()) {
            name = it->control->name;
            break;
        }
    }
    if (!now || now->window() != this) return; // another window or none: keep the model's
    app_.form.focus = name;
    syncedFocus_ = name;
}

// The form's activation: the focus comes back to the form from another
// window of this program, such as a dialog. Coming back from another program
// is none, and the form's own drop-down lists leave it active. Before the
// first tick an activation is the program's own start; it hides the delete
// panel the form is created with.
void MainWindow::focusWindowChanged(QWindow* now) {
    if (now && now->type() == Qt::Popup) return;
    const bool fromOwnWindow = std::exchange(ownWindowFocused_, now && now != windowHandle());
    const bool starting = app_.shell.TickCount == 0;
    if (now && now == windowHandle() && (fromOwnWindow || starting)) run(handlers_.activate);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget("BBusu") && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that leaves with the whole window, or to a pop-up, stays put.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(
                this, [this] { run(handlers_.usuExit); }, Qt::QueuedConnection);
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched == widget("L1") || watched == widget("L2") || watched == widget("L3")))
        run(handlers_.przKlik);
    return QWidget::eventFilter(watched, event);
}

} // namespace ksef
