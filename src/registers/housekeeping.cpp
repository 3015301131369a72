#include "registers/housekeeping.h"

#include "app/app.h"

namespace ksef {

// The filing of downloaded documents comes with its own change.
void Housekeeping(App&) {}

} // namespace ksef
