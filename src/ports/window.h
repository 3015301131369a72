#pragma once
#include <string>

namespace ksef {

// A rectangle of the screen in the window system's coordinates.
struct ScreenRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// The main window as the rules see it. The form model holds the state of the
// controls; the window mirrors it into real widgets.
class Window {
  public:
    virtual ~Window() = default;
    // Mirror the form model into the widgets, then let queued events
    // (repaints, clicks, timer ticks) run.
    virtual void processPendingMessages() = 0;
    // The screen the window is on, and its work area: the part that windows
    // may cover, without the taskbar and other docked bars wherever they stand.
    virtual ScreenRect screenArea() = 0;
    virtual ScreenRect workArea() = 0;
    // Width and height the window frame adds around the client area.
    virtual int frameWidth() = 0;
    virtual int frameHeight() = 0;
    // Width in pixels of a CP1250 text in the form's font.
    virtual int textWidth(const std::string& text) = 0;
    // Vertical position of the mouse pointer in the image A4's pixels.
    virtual int pointerImageY() = 0;
    // Close the form, which ends the program.
    virtual void close() = 0;
};

} // namespace ksef
