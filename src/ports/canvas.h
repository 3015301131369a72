#pragma once
#include <string>

#include "ports/colour.h"

namespace ksef {

// A drawing surface: the sheet image on screen or a printer page. Both
// renderers draw only through it.
class Canvas {
  public:
    virtual ~Canvas() = default;
    // Font by name (the program's own names: "Arial CE", "Small Fonts", ...),
    // character cell height in pixels and weight.
    virtual void setFont(const std::string& name, int pixelHeight, bool bold) = 0;
    virtual int textWidth(const std::string& text) = 0;
    virtual int textHeight(const std::string& text) = 0;
    // Both corners included.
    virtual void fillRect(int x1, int y1, int x2, int y2, Colour colour) = 0;
    // A filled rectangle from corner to corner whose outline, a pen penWidth
    // wide centred on its edges, is drawn in the same colour (paper's fills).
    virtual void rectangle(int x1, int y1, int x2, int y2, Colour colour, int penWidth) = 0;
    // The end point itself is not set.
    virtual void line(int x1, int y1, int x2, int y2, Colour colour, int width) = 0;
    // Text with its top left corner at x, y on an opaque background.
    virtual void textOut(int x, int y, const std::string& text, Colour textColour,
                         Colour background) = 0;
    // Device pixels per drawing pixel for what follows: 1, or more for a page
    // drawn at a lower resolution and scaled up to the device's.
    virtual void setScale(double factor) = 0;
};

} // namespace ksef
