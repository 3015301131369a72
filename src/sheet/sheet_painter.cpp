/*
 * Paints the sheet lines onto the sheet canvas in four passes over the parsed lines. Pass 0 finds
 * the smallest top and left, which become the pixel origin; pass 1 paints the fills, pass 2 the
 * texts and pass 3 the rules. Paint carries the origin, the fills painted so far and the name
 * heading from one step to the next, so texts take the colour of the fill beneath them and the
 * Zaznacz button is placed from the two headings. Sheet units map to pixels at SheetPixelHeight
 * per 560 units. Font fits are cached per canvas in app.sheet, and the busy tag "xG" keeps a paint
 * from starting inside another.
 */
#include "sheet/sheet_painter.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/app.h"
#include "core/busy.h"
#include "sheet/mark_button.h"
#include "sheet/sheet_lines.h"
#include "text/cp1250.h"

namespace ksef {

namespace {

constexpr const char* kSmallFonts = "Small Fonts";

// numerator / denominator rounded to the nearest whole number, halves to even.
int64_t roundDiv(int64_t numerator, int64_t denominator) {
    // The denominator is made positive first so the floor step works. Examples: (5,2) gives 2,
    // (7,2) gives 4, (−5,2) gives −2.
    if (denominator < 0) numerator = -numerator, denominator = -denominator;
    int64_t q = numerator / denominator, r = numerator % denominator;
    if (r < 0) --q, r += denominator; // floor
    int64_t twice = 2 * r;
    if (twice > denominator || (twice == denominator && (q & 1))) ++q;
    return q;
}

// A painted fill in pixels, in the order left, right, top, bottom; text drawn later uses it to
// choose its background.
struct Fill {
    int left, right, top, bottom;
    Colour colour;
};

struct Paint {
    App& app;
    Canvas& canvas;
    int sph; // SheetPixelHeight
    // The starting value 9999 lets the first measured line set both minimums.
    int minTop = 9999, minLeft = 9999;
    std::vector<Fill> fills;
    // The heading "Nazwa sprzedawcy": its cell and its text as drawn.
    std::optional<std::pair<PixelBox, PixelBox>> nameHeading;
    const CellValueIndex& values;

    int Y(int u) const { return SheetToPixel(u, minTop, sph); }
    int X(int u) const { return SheetToPixel(u, minLeft, sph); }
    void measure(int top, int left) {
        minTop = std::min(minTop, top);
        minLeft = std::min(minLeft, left);
    }
};

void fillStep(Paint& p, int pass, const SheetLine& line) {
    if (pass == 0) return p.measure(line.top, line.left);
    if (pass != 1) return;
    const int y1 = p.Y(line.top), y2 = p.Y(line.bottom);
    const int x1 = p.X(line.left), x2 = p.X(line.right);
    const Colour colour = LineColour(line.text, p.app.sheet.Random);
    static const std::string shadow = pl("Cień");
    if (line.text.find(shadow) != std::string::npos) {
        // The "Cień" fill is the band of a marked row; the last one painted is the one recorded.
        p.app.sheet.MarkedBandTop = int16_t(y1);
        p.app.sheet.MarkedBandBottom = int16_t(y2);
    }
    p.canvas.fillRect(x1, y1, x2, y2, colour);
    // Only the first 99 fills are kept; later fills are painted but are never used as a text
    // background.
    if (p.fills.size() < 99) p.fills.push_back({x1, x2, y1, y2, colour});
}

void ruleStep(Paint& p, int pass, const SheetLine& line) {
    if (pass == 0) return p.measure(line.top, line.left);
    if (pass != 3) return;
    // L rules are drawn in the light colour, and G rules in black.
    p.canvas.line(p.X(line.left), p.Y(line.top), p.X(line.right), p.Y(line.bottom),
                  line.kind == 'L' ? kLightRuleColour : clBlack, 1);
}

// The fit of a text and its size in the fitted font.
FontFit cachedFit(App& app, Canvas& canvas, const std::string& font, bool bold,
                  const std::string& text, int width, int height) {
    SheetState& s = app.sheet;
    // The cache is dropped when a different canvas is used, or once it holds more than 20000 fits.
    if (s.fitCanvas != &canvas || s.fitCache.size() > 20000) {
        s.fitCache.clear();
        s.fitCanvas = &canvas;
    }
    FontFitKey key{font, bold, text, width, height};
    if (auto found = s.fitCache.find(key); found != s.fitCache.end()) {
        // A cache hit sets the fitted font itself, so the canvas is left as a fresh fit would
        // leave it.
        canvas.setFont(found->second.fontName, found->second.height, bold);
        return found->second;
    }
    FittedFont fit = FitFont(canvas, font, bold, text, width, height);
    // FitFont's last setFont was the fitted one, so the measurements here are taken in that font.
    FontFit result{fit.name, fit.height, canvas.textWidth(text), canvas.textHeight(text)};
    s.fitCache.emplace(std::move(key), result);
    return result;
}

void textStep(Paint& p, int pass, const SheetLine& line) {
    // TextCellBox reaches a third of the span above the line's top, so the origin is measured from
    // there.
    const int d = (line.bottom - line.top) / 3;
    if (pass == 0) return p.measure(line.top - d, line.left);
    if (pass != 2) return;
    SheetState& s = p.app.sheet;
    FormModel& f = p.app.form;

    CellBox box =
        TextCellBox(line.top, line.bottom, line.left, line.right, p.minTop, p.minLeft, p.sph);
    const PixelBox cell{box.left, box.top, box.width, box.height};

    std::string font = s.TextFontName;
    std::string text = line.text;
    if (!text.empty() && text[0] == '.') {
        font = s.TagFontName;
        text = ResolveCellText(p.app, p.values, text);
    }
    // Leading spaces are dropped before drawing; text that is empty after that is not drawn,
    // except that a q cell shows "0".
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    if (text.empty()) {
        if (line.kind != 'q') return;
        text = "0";
    }
    // Lower-case kinds are bold. C and c are centred, P, p and q are right-aligned, and all other
    // kinds are left-aligned.
    const bool bold = line.kind >= 'a' && line.kind <= 'z';
    const FontFit fit = cachedFit(p.app, p.canvas, font, bold, text, box.width, box.height);

    const int w = fit.textWidth;
    int x = box.left;
    if (line.kind == 'C' || line.kind == 'c')
        x += (box.width - w) / 2;
    else if (line.kind == 'P' || line.kind == 'p' || line.kind == 'q')
        x += box.width - w;

    Colour background = clWhite;
    // The newest fills are searched first, so the fill painted last under the text's left edge and
    // top gives the background.
    for (auto fill = p.fills.rbegin(); fill != p.fills.rend(); ++fill) {
        if (fill->left <= x && x < fill->right && fill->top <= box.top && box.top < fill->bottom) {
            background = fill->colour;
            break;
        }
    }
    const int y = box.top + (box.height - fit.textHeight) / 2;
    p.canvas.textOut(x, y, text, clBlack, background);

    const PixelBox drawn{x, y, w, fit.textHeight};
    // The name heading must come before "Nr KSeF" in the lines for the button to span both
    // headings.
    if (line.text == "Nazwa sprzedawcy") p.nameHeading.emplace(cell, drawn);
    if (line.text.find("Nr KSeF") != std::string::npos) {
        // Without a name heading before it the button stands on this cell alone.
        const auto [nameCell, nameText] =
            p.nameHeading.value_or(std::pair{cell, PixelBox{cell.left, cell.top, 0, 0}});
        const PixelBox button = MarkButtonBox(nameCell, nameText, cell, drawn);
        f.BBzaz.left = button.left;
        f.BBzaz.top = button.top;
        f.BBzaz.width = button.width;
        f.BBzaz.height = button.height;
    }
}

} // namespace

int SheetToPixel(int units, int origin, int sheetPixelHeight) {
    // The factor 5/2800 is 1/560. Example: 13 units at 1120 pixels give 26.
    return int(roundDiv(int64_t(units - origin) * sheetPixelHeight * 5, 2800));
}

CellBox TextCellBox(int top, int bottom, int left, int right, int minTop, int minLeft,
                    int sheetPixelHeight) {
    // Heights in hundredths of a pixel, as exact fractions.
    const int64_t y1 = roundDiv(int64_t(top - minTop) * 100 * sheetPixelHeight * 5, 2800);
    const int64_t y2 = roundDiv(int64_t(bottom - minTop) * 100 * sheetPixelHeight * 5, 2800);
    // Example: top 13, bottom 18, minTop 0 and 560 pixels give y1 1300 and y2 1800, so e is 166,
    // the top is 11 and the height is 8, reaching one third of the span above and below.
    const int64_t e = (y2 - y1) / 3;
    CellBox box;
    box.top = int(roundDiv(y1 - e, 100));
    box.height = int(roundDiv(5 * e, 100));
    box.left = SheetToPixel(left, minLeft, sheetPixelHeight);
    box.width = SheetToPixel(right, minLeft, sheetPixelHeight) - box.left;
    return box;
}

FittedFont FitFont(Canvas& canvas, const std::string& fontName, bool bold, const std::string& text,
                   int width, int height) {
    std::string name = fontName;
    // The size first goes up to 21, since the loop raises it before each try.
    int h = 20;
    auto fits = [&] {
        return canvas.textHeight(text) <= height && canvas.textWidth(text) <= width;
    };
    // Upwards while it fits, at most to 39.
    for (;;) {
        ++h;
        canvas.setFont(name, h, bold);
        // Setting 40 ends the climb; the way down then starts at 39, one below the size that
        // stopped the climb.
        if (h == 40) break;
        if (canvas.textHeight(text) > height) break;
        if (canvas.textWidth(text) > width) break;
    }
    // Downwards until it fits; the raster font is the last resort.
    for (;;) {
        --h;
        canvas.setFont(name, h, bold);
        // Size 1 of the named font is never tested. The search moves to Small Fonts and restarts
        // at 19, and Small Fonts at size 1 is returned even when it does not fit.
        if (h == 1) {
            if (name == kSmallFonts) return {name, 1};
            name = kSmallFonts;
            h = 20;
            continue;
        }
        if (fits()) return {name, h};
    }
}

void ClearSheetImage(App& app) {
    app.ports.sheetCanvas.fillRect(0, 0, kSheetImageWidth, kSheetImageHeight, kPageColour);
}

PixelSize SheetImageExtent(const App& app) {
    const int height = app.shell.SheetPixelHeight;
    // The right rule of the frame at 370 units is a pixel wide; so is the
    // last row.
    const int sheetWidth = height > 0 ? SheetToPixel(370, 0, height) + 1 : 0;
    const int sheetHeight = height > 0 ? height + 1 : 0;
    // The extent is at least the form's A2 box and the drawn sheet, and stays within the image
    // bounds.
    return {std::clamp(std::max(app.form.A2.width, sheetWidth), 1, kSheetImageWidth),
            std::clamp(std::max(app.form.A2.height, sheetHeight), 1, kSheetImageHeight)};
}

void PaintSheet(App& app) {
    // While any busy tag is set, the call returns without painting; the tag "xG" set here holds
    // until ClearBusy.
    if (IsBusy(app)) return;
    app.shell.BusyTag = "xG";
    SheetState& s = app.sheet;
    s.TextFontName = "Arial CE";
    s.TagFontName = "Arial Black CE";
    const CellValueIndex values(app);
    Paint p{app, app.ports.sheetCanvas, app.shell.SheetPixelHeight, 9999, 9999, {}, {}, values};
    ClearSheetImage(app);

    std::vector<SheetLine> lines;
    lines.reserve(s.SheetLines.size());
    for (const std::string& text : s.SheetLines)
        lines.push_back(ReadSheetLine(text));
    // Records which build is now on screen.
    s.ShownSheet = s.BuiltSheet;

    for (int pass = 0; pass < 4; ++pass) {
        for (const SheetLine& line : lines) {
            if (line.kind == 'F') {
                // The font names persist across passes, so in the text pass the lines before the
                // first F line use the fonts of the last F line.
                s.TextFontName = line.textFont;
                s.TagFontName = line.tagFont;
            } else if (IsTextKind(line.kind)) {
                textStep(p, pass, line);
            } else if (line.kind == 'G' || line.kind == 'L') {
                ruleStep(p, pass, line);
            } else if (line.kind == 'K') {
                fillStep(p, pass, line);
            }
        }
    }
    ClearBusy(app);
}

} // namespace ksef
