#pragma once
// The main window: one widget per control of the form model. It mirrors the
// model into the widgets (sync) and feeds the user's input back into the model
// before it calls the handler. It holds no rule of its own.
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/app.h"
#include "qt/handlers.h"
#include "qt/qt_clipboard.h"
#include "qt/qt_clock.h"
#include "qt/qt_printer.h"
#include "qt/qt_shell.h"
#include "qt/qt_window.h"
#include "qt/sheet_image.h"

namespace ksef {

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    enum class Timer { Running, Stopped };

    // Runs the start-up order of the form; show() it afterwards. The print
    // system is asked for its printers once the window is on the screen (at
    // its first paint) or at its first tick or handler, whichever comes
    // first; nothing waits for its answer. The settings are read before the
    // first tick or handler, with the printer list when it is in, otherwise
    // with only the program's own PDF file listed until the answer comes or
    // the wait for it is over.
    explicit MainWindow(const StartEnvironment& environment, Timer timer = Timer::Running,
                        Handlers handlers = Handlers::standard());
    ~MainWindow() override;

    App& app() { return app_; }
    // Copies the model into the widgets; raises no change events.
    void sync();
    // The widget of a control by its name; nullptr for an unknown name.
    QWidget* widget(const std::string& name) const;
    // The sheet image with everything drawn so far.
    const QImage& sheetImage() { return sheet_.finished(); }
    QtCanvas& sheetCanvas() { return sheet_.canvas(); }
    QtPrinter& printer() { return printer_; }

    // One timer tick, now.
    void tick();
    // What the timer does each second: queue a tick, so that a tick can also
    // run inside a long operation that lets messages through. Until the
    // window is first on the screen (5 s at most) it queues none.
    void queueTick();
    // The pointer's row in the sheet image's pixels.
    int pointerImageY();
    // True until the system's printer list is in or the wait for it is over.
    bool printerListPending() const { return printersPending_; }
    // How long the window waits for the print system's answer; set before
    // the window is shown.
    void setPrinterListWait(int milliseconds) { printerWait_.setInterval(milliseconds); }
    static constexpr int kPrinterListWait = 15000;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Mirror {
        Control* control;
        QWidget* widget;
        std::vector<std::string> items; // what a drop-down list shows
    };

    void createWidgets();
    QWidget* createWidget(Control& control, QWidget* parent);
    void connectHandlers();
    void syncForm();
    void placeForm();
    void syncControl(Mirror& mirror);
    void syncFocus();
    void askForPrinters();
    void completeStartUp();
    void printerListDue();
    void run(const Handlers::Handler& handler);
    void runNow(const Handlers::Handler& handler);
    void deliver(std::function<void()> action);
    void choose(Control& list, int index, const Handlers::Handler& handler);
    void clickOnSheet(const Handlers::Handler& handler, int imageY);
    void userFocusChanged(QWidget* now);
    void focusWindowChanged(QWindow* now);
    Mirror* mirrorOf(const std::string& name);

    SheetImage sheet_;
    QtWindow windowPort_;
    QtClipboard clipboard_;
    QtShell shell_;
    QtPrinter printer_;
    QtClock clock_;
    App app_;
    Handlers handlers_;

    QTimer timer_;
    QElapsedTimer sinceCreation_;
    bool onScreen_ = false;
    QMetaObject::Connection focusConnection_;
    QMetaObject::Connection activationConnection_;
    std::vector<Mirror> mirrors_;
    std::map<std::string, size_t> byName_;
    std::string syncedFocus_;
    std::optional<int> eventImageY_;
    bool placed_ = false;
    bool ownWindowFocused_ = false; // another window of this program has the focus
    QRect requested_;               // the client geometry last asked of the window system
    bool closed_ = false;
    bool printersPending_ = true;
    bool printersAsked_ = false;
    bool settingsRead_ = false;
    QTimer printerWait_; // the bound of the wait for the print system
};

} // namespace ksef
