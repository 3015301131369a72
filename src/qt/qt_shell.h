#pragma once
#include <QUrl>

#include "ports/shell.h"

namespace ksef {

// "Open" through the desktop: a web address in the browser, a document in the
// program the desktop associates with it.
class QtShell : public Shell {
  public:
    void open(const std::string& target) override;
};

// The URL the desktop is asked to open: a web address stays one, anything
// else is a file path, relative to the current folder.
QUrl shellUrl(const std::string& cp1250Target);

} // namespace ksef
