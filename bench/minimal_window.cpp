// The least a Qt Widgets program does to put a window on the screen: the
// program's start-up and memory are measured against it
// (tests/scripts/measure_startup.sh, measure_sheet.sh). With --say-painted its
// caption says when its first paint is over.
#include <QApplication>
#include <QWidget>

namespace {

class Window : public QWidget {
  public:
    explicit Window(bool sayPainted) : sayPainted_(sayPainted) {}

  protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (!sayPainted_) return;
        sayPainted_ = false;
        setWindowTitle(QStringLiteral("Minimal painted"));
    }

  private:
    bool sayPainted_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const bool sayPainted = argc > 1 && QByteArray(argv[1]) == "--say-painted";
    Window window(sayPainted);
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(492, 272);
    window.show();
    return application.exec();
}
