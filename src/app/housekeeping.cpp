#include "app/housekeeping.h"

#include "core/app.h"

namespace ksef {

// The filing of downloaded documents comes with its own change.
void Housekeeping(App&) {}

} // namespace ksef
