#pragma once
// The printer renderer: draws the sheet lines of the current sheet on the open
// page of a print job, at the page's own resolution.
#include "ports/colour.h"
#include "print/print_font.h"

namespace ksef {

struct App;
class Canvas;

enum class PageAnswer {
    Finished,
    Stopped, // BBzat was hidden: the user stopped the job
    NoScale, // the page is too small for the lowest rung: nothing was drawn
};

// Draws on the printer's page canvas, sized by the printer's page.
PageAnswer RenderSheetPage(App& app, FontSearch search = FontSearch::Fast);
// Draws on a canvas whose printable area is pageWidth x pageHeight device pixels.
PageAnswer RenderSheetPage(App& app, Canvas& canvas, int pageWidth, int pageHeight,
                           FontSearch search = FontSearch::Fast);

// The fills a page remembers for the backgrounds of its texts; later fills are
// drawn but not remembered.
constexpr int kPageFillLimit = 200;
constexpr Colour kGreyRuleColour = 0x808080;

} // namespace ksef
