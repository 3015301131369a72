#pragma once
#include <string>

namespace ksef {

// The system clipboard, plain text only, as CP1250.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    // Open the clipboard for this program; false when another program holds it.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool hasText() = 0;
    virtual std::string text() = 0;
    // The text the clipboard holds now, asked of the system even where
    // reads are otherwise served from the last fetch; empty without text.
    virtual std::string freshText() = 0;
    // An empty text empties the clipboard's text.
    virtual void setText(const std::string& text) = 0;
};

} // namespace ksef
