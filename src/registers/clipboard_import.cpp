#include "registers/clipboard_import.h"

#include "app/app.h"

namespace ksef {

void ImportClipboard(App&) {}

} // namespace ksef
