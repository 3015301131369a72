/*
 * Draws the current sheet on one printer page in four passes over its parsed lines. The first pass
 * only finds the rightmost edge and places the sheet on the page. Fills, texts and rules follow in
 * that order, so texts lie over fills and rules over both. Before each line other than 'F', and
 * after each pass, the job stops once BBzat is hidden. The first fills are remembered, and each
 * text takes as its background the colour of a fill around its corner.
 */
#include "print/print_renderer.h"

#include <algorithm>
#include <vector>

#include "core/app.h"
#include "print/page_geometry.h"
#include "sheet/sheet_lines.h"

namespace ksef {

namespace {

constexpr const char* kTextFont = "Arial CE";
constexpr const char* kTagFont = "Arial Black CE";

struct PageFill {
    int left, right, top, bottom;
    Colour colour;
};

struct Page {
    App& app;
    Canvas& canvas;
    FontSearch search;
    const CellValueIndex& values;
    PageGeometry g;
    std::vector<PageFill> fills;

    // Sheet units to drawing pixels: scaled, rounded half to even, then shifted by the margin;
    // with s = 2.5 and top = 10, y = 3 gives RoundHalfEven(7.5) = 8, plus 10 = 18.
    int X(int x) const { return RoundHalfEven(x * g.s) + g.left; }
    int Y(int y) const { return RoundHalfEven(y * g.s) + g.top; }
};

bool stopped(const App& app) {
    return !app.form.BBzat.visible;
}

void PrintFill(Page& p, const SheetLine& line) {
    const int left = p.X(line.left), right = p.X(line.right);
    const int top = p.Y(line.top), bottom = p.Y(line.bottom);
    const Colour colour = LineColour(line.text, p.app.sheet.Random);
    p.canvas.rectangle(left, top, right, bottom, colour, p.g.pw);
    // Past kPageFillLimit a fill is still drawn, but texts over it take an earlier fill's colour
    // or white.
    if (p.fills.size() < size_t(kPageFillLimit))
        p.fills.push_back({left, right, top, bottom, colour});
}

void PrintRule(Page& p, const SheetLine& line) {
    int x1 = p.X(line.left), y1 = p.Y(line.top);
    int x2 = p.X(line.right), y2 = p.Y(line.bottom);
    const int pw = p.g.pw;
    if (line.kind == 'L') return p.canvas.line(x1, y1, x2, y2, clBlack, pw);
    // A grey band seven pen widths thick, beside the rule's own place.
    for (int stroke = 0; stroke < 7; ++stroke) {
        // The shift comes before each stroke, so the band starts one pen width below a horizontal
        // rule (or right of any other) and the rule's own place stays undrawn.
        if (y1 == y2)
            y1 += pw, y2 += pw;
        else
            x1 += pw, x2 += pw;
        p.canvas.line(x1, y1, x2, y2, kGreyRuleColour, pw);
    }
}

void PrintText(Page& p, const SheetLine& line) {
    // Boxes under three sheet units high or wide draw nothing.
    if (line.bottom < line.top + 3 || line.right < line.left + 3) return;
    const double s = p.g.s;
    const int y1 = RoundHalfEven(line.top * s);
    const int boxHeight = (RoundHalfEven(line.bottom * s) - y1) * 5 / 3;
    int y = y1 - boxHeight / 5;
    int x = RoundHalfEven(line.left * s);
    const int boxWidth = RoundHalfEven(line.right * s) - x;

    std::string font = kTextFont;
    std::string text = line.text;
    // A text starting with a dot is resolved through the cell values and drawn in the tag font.
    if (!text.empty() && text[0] == '.') {
        font = kTagFont;
        text = ResolveCellText(p.app, p.values, text);
    }
    // A text of spaces only has npos clamped to its size, so all of it is erased.
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    if (text.empty()) {
        // Of empty texts only kind 'q' is drawn, as a 0.
        if (line.kind != 'q') return;
        text = "0";
    }
    // Lower-case kinds are bold.
    const bool bold = line.kind >= 'a' && line.kind <= 'z';
    const PrintFontFit fit =
        FitPrintFont(p.canvas, font, bold, text, boxWidth, boxHeight, p.search);
    if (fit.height == 0) return; // no height fits a box this small

    // P, p and q align right, C and c centre, any other kind stays left.
    if (line.kind == 'P' || line.kind == 'p' || line.kind == 'q')
        x += boxWidth - fit.textWidth;
    else if (line.kind == 'C' || line.kind == 'c')
        x += (boxWidth - fit.textWidth) / 2;
    x += p.g.left;
    y += p.g.top;

    Colour background = clWhite;
    // The last remembered fill that strictly contains the corner wins; the test uses the box's top
    // before the text is centred in height.
    for (const PageFill& f : p.fills)
        if (f.left < x && x < f.right && f.top < y && y < f.bottom) background = f.colour;
    y += (boxHeight - fit.textHeight) / 2;
    p.canvas.textOut(x, y, text, clBlack, background);
}

} // namespace

PageAnswer RenderSheetPage(App& app, FontSearch search) {
    Printer& printer = app.ports.printer;
    return RenderSheetPage(app, printer.canvas(), printer.pageWidth(), printer.pageHeight(),
                           search);
}

PageAnswer RenderSheetPage(App& app, Canvas& canvas, int pageWidth, int pageHeight,
                           FontSearch search) {
    std::vector<SheetLine> lines;
    lines.reserve(app.sheet.SheetLines.size());
    for (const std::string& text : app.sheet.SheetLines)
        lines.push_back(ReadSheetLine(text));
    const CellValueIndex values(app);
    Page p{app, canvas, search, values, {}, {}};

    int maxX = 0;
    for (int pass = 0; pass < 4; ++pass) {
        for (const SheetLine& line : lines) {
            if (line.kind == 'F') continue; // printed texts keep their own faces
            if (stopped(app)) return PageAnswer::Stopped;
            const bool text = IsTextKind(line.kind);
            const bool rule = line.kind == 'G' || line.kind == 'L';
            const bool fill = line.kind == 'K';
            // A line of a kind no pass draws is ignored in all four.
            if (pass == 0 && (text || rule || fill))
                maxX = std::max(maxX, line.right);
            else if (pass == 1 && fill)
                PrintFill(p, line);
            else if (pass == 2 && text)
                PrintText(p, line);
            else if (pass == 3 && rule)
                PrintRule(p, line);
        }
        if (pass == 0) {
            const std::optional<PageGeometry> g = PlaceSheetOnPage(pageWidth, pageHeight, maxX);
            if (!g) return PageAnswer::NoScale;
            p.g = *g;
            // Set once, after placement and before anything is drawn.
            canvas.setScale(p.g.pageScale);
        }
        if (stopped(app)) return PageAnswer::Stopped;
    }
    return PageAnswer::Finished;
}

} // namespace ksef
