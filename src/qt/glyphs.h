#pragma once
// The pictures that glyph buttons show to the right of their captions.
#include <QIcon>

#include "core/form_model.h"

class QStyle;

namespace ksef {

constexpr int kGlyphSize = 16;

// The standard OK, Cancel and Retry pictures come from the style where it
// has them; the printer, the stack of sheets and the mark are drawn here.
QIcon glyphIcon(Glyph glyph, QStyle* style);

} // namespace ksef
