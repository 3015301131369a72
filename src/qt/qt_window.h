/*
 * Adapts the Window port to the program's main window, passing each call on to the MainWindow it
 * is given.
 */
#pragma once
#include "ports/window.h"

namespace ksef {

class MainWindow;

// The window port on the real main window.
class QtWindow : public Window {
  public:
    explicit QtWindow(MainWindow& window) : window_(window) {}
    void processPendingMessages() override;
    ScreenRect screenArea() override;
    ScreenRect workArea() override;
    int frameWidth() override;
    int frameHeight() override;
    int textWidth(const std::string& text) override;
    int pointerImageY() override;
    void close() override;

  private:
    // Held by reference, not owned: the main window must outlive this object.
    MainWindow& window_;
};

} // namespace ksef
