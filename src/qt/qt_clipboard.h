#pragma once
#include <QMetaObject>
#include <string>

#include "ports/clipboard.h"

namespace ksef {

// The system clipboard through QClipboard. Where the clipboard holds Unicode
// (Linux), texts are converted from and to CP1250 here.
//
// The text is fetched from its owner and converted only when the system has
// said that the clipboard changed, or after the program wrote to it; in
// between, reads get the text of the last fetch. On a platform that tells of
// no changes every read fetches.
class QtClipboard : public Clipboard {
  public:
    enum class ChangeNotices { Trusted, Absent };
    // What the running platform does: X11 (through XFixes) and Windows (the
    // clipboard listener) tell of every change; Qt's offscreen clipboard lives
    // in this process, so every change passes through Qt.
    static ChangeNotices platformNotices();

    explicit QtClipboard(ChangeNotices notices = platformNotices());
    ~QtClipboard() override;
    QtClipboard(const QtClipboard&) = delete;
    QtClipboard& operator=(const QtClipboard&) = delete;

    bool open() override;
    void close() override;
    bool hasText() override;
    std::string text() override;
    std::string freshText() override;
    void setText(const std::string& text) override;

    // How often the text was fetched from the system.
    int fetches() const { return fetches_; }

  private:
    void fetchIfChanged();

    bool trusted_;
    bool changed_ = true;
    bool hasText_ = false;
    std::string text_;
    int fetches_ = 0;
    QMetaObject::Connection notices_;
};

} // namespace ksef
