#pragma once

namespace ksef {

struct App;

// Files freshly downloaded invoice documents.
void Housekeeping(App& app);

} // namespace ksef
