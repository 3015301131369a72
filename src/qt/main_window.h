#pragma once
// The main window: one widget per control of the form model. It mirrors the
// model into the widgets (sync) and feeds the user's input back into the model
// before it calls the handler. It holds no rule of its own.
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/app.h"
#include "qt/qt_canvas.h"
#include "qt/qt_clipboard.h"
#include "qt/qt_clock.h"
#include "qt/qt_printer.h"
#include "qt/qt_shell.h"
#include "qt/qt_window.h"

namespace ksef {

constexpr int kSheetImageWidth = 1950;
constexpr int kSheetImageHeight = 2800;

// The handlers the window calls for the user's actions; tests replace them.
struct Handlers {
    using Handler = std::function<void(App&)>;
    Handler activate; // the form's activation inside the program
    Handler impKlik, endKlik, A4LKlik, A4DblKl, A4de, usuKlik, usuExit, zazKlik;
    Handler arkChan, rejChan, druChan;
    Handler druKlik, drwKlik, zatKlik, govKlik, gTst, przKlik, potKlik;
    Handler tick;  // TiTimer
    Handler paint; // the form's paint message
    static Handlers standard();
};

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    enum class Timer { Running, Stopped };

    // Runs the start-up order of the form; show() it afterwards. The printer
    // list is filled once the window is on the screen (at its first paint),
    // and in any case before its first tick or handler.
    explicit MainWindow(const StartEnvironment& environment, Timer timer = Timer::Running,
                        Handlers handlers = Handlers::standard());
    ~MainWindow() override;

    App& app() { return app_; }
    // Copies the model into the widgets; raises no change events.
    void sync();
    // The widget of a control by its name; nullptr for an unknown name.
    QWidget* widget(const std::string& name) const;
    // The sheet image with everything drawn so far.
    const QImage& sheetImage();
    QtCanvas& sheetCanvas() { return canvas_; }
    QtPrinter& printer() { return printer_; }

    // One timer tick, now.
    void tick();
    // What the timer does each second: queue a tick, so that a tick can also
    // run inside a long operation that lets messages through. Until the
    // window is first on the screen (5 s at most) it queues none.
    void queueTick();
    // The pointer's row in the sheet image's pixels.
    int pointerImageY();
    bool printerListPending() const { return printersPending_; }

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
    void flushSheet();
    void matchSheetRatio();
    void whitenSheet();
    void fillPendingPrinterList();
    void run(const Handlers::Handler& handler);
    void runNow(const Handlers::Handler& handler);
    void deliver(std::function<void()> action);
    void choose(Control& list, int index, const Handlers::Handler& handler);
    void clickOnSheet(const Handlers::Handler& handler, int imageY);
    void userFocusChanged(QWidget* now);
    void focusWindowChanged(QWindow* now);
    Mirror* mirrorOf(const std::string& name);

    QImage image_;
    bool sheetWhite_ = false; // the image is filled at its first use, not before the window shows
    QtWindow windowPort_;
    QtClipboard clipboard_;
    QtShell shell_;
    QtPrinter printer_;
    QtCanvas canvas_;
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
};

} // namespace ksef
