#pragma once
// The canvas port on any Qt paint device: the sheet image on screen (a QImage)
// or a printer page.
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "ports/canvas.h"

class QPaintDevice;

namespace ksef {

class QtCanvas : public Canvas {
  public:
    // Draws on the device through a painter of its own, begun at the first
    // drawing call and ended by end() or the destructor. A QImage can be read
    // between paints only after end().
    explicit QtCanvas(QPaintDevice& device);
    // Draws through a painter that the caller has begun and will end (a print
    // job's painter, which spans all pages).
    explicit QtCanvas(QPainter& painter);
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    // Ends the canvas's own painter so that the device can be read or handed on.
    void end();
    // Runs before the canvas's own painter begins on the device, so that the
    // owner can replace the device's contents first (a new pixel ratio).
    void beforeDrawing(std::function<void()> prepare) { prepare_ = std::move(prepare); }
    // Whether anything was drawn since the last call.
    bool takeDrawn() { return std::exchange(drawn_, false); }

    void setFont(const std::string& name, int pixelHeight, bool bold) override;
    int textWidth(const std::string& text) override;
    int textHeight(const std::string& text) override;
    void fillRect(int x1, int y1, int x2, int y2, Colour colour) override;
    void rectangle(int x1, int y1, int x2, int y2, Colour colour, int penWidth) override;
    void line(int x1, int y1, int x2, int y2, Colour colour, int width) override;
    void textOut(int x, int y, const std::string& text, Colour textColour,
                 Colour background) override;
    void setScale(double factor) override;

  private:
    // A text as measured and laid out in a font: a sheet is painted again
    // and again with the same texts, and each measurement or drawing of a
    // text lays it out anew.
    struct LaidOutText {
        int width = -1; // as QFontMetrics measures it; -1 until measured
        bool laidOut = false;
        QList<QGlyphRun> glyphs; // positioned from the line's top left
        qreal ascent = 0;        // of the line laid out
    };
    // A font as the canvas uses it, with the texts measured or drawn in it.
    struct CanvasFont {
        CanvasFont(const QFont& f, QPaintDevice* device) : font(f), metrics(f, device) {}
        QFont font;
        QFontMetrics metrics;
        std::unordered_map<std::string, LaidOutText> texts;
    };
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>()(text);
        }
    };

    QPainter& painter();
    CanvasFont& current();
    void takeDefaultFont();
    LaidOutText& textIn(CanvasFont& font, const std::string& text);
    int widthOf(const std::string& text, const QString* shown);

    struct FontRequest {
        std::string name;
        int pixelHeight;
        bool bold;
    };

    QPaintDevice* device_ = nullptr;
    std::unique_ptr<QPainter> own_;
    QPainter* external_ = nullptr;
    std::function<void()> prepare_;
    // The font before the first setFont, chosen at its first use: finding
    // its size loads font files the window's start need not wait for.
    std::optional<FontRequest> defaultFont_ = FontRequest{"Arial CE", 16, false};
    // By name, height and weight; the fonts stay while the canvas lives.
    std::unordered_map<std::string, CanvasFont, TextHash, std::equal_to<>> fonts_;
    std::string key_; // of the font looked up last, its room used again
    // A full sheet whose fits are searched afresh measures a few thousand.
    static constexpr size_t kTextsKept = 8192;
    size_t textsKept_ = 0;
    CanvasFont* font_ = nullptr;
    bool drawn_ = false;
};

} // namespace ksef
