#pragma once
// The pictures that glyph buttons show to the right of their captions.
#include <QIcon>

#include "core/form_model.h"

namespace ksef {

constexpr int kGlyphSize = 16;

// Every picture is drawn here, the OK, Cancel and Retry kinds' as well: the
// same on every platform, and no icon theme is searched (nor image files read)
// before the window can show.
QIcon glyphIcon(Glyph glyph);

} // namespace ksef
