#pragma once
#include "ports/clipboard.h"

namespace ksef {

// The system clipboard through QClipboard. Where the clipboard holds Unicode
// (Linux), texts are converted from and to CP1250 here.
class QtClipboard : public Clipboard {
  public:
    bool open() override;
    void close() override;
    bool hasText() override;
    std::string text() override;
    void setText(const std::string& text) override;
};

} // namespace ksef
