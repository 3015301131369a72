#include "print/print_font.h"

#include <algorithm>
#include <vector>

#include "ports/canvas.h"

namespace ksef {

namespace {

constexpr int kFirstHeight = 51;

struct Metrics {
    int height = 0; // the font height measured
    int textWidth = 0, textHeight = 0;
};

// Measures the text at font heights, each at most once, and knows which
// height the canvas is set to.
class Measure {
  public:
    Measure(Canvas& canvas, const std::string& font, bool bold, const std::string& text)
        : canvas_(canvas), font_(font), bold_(bold), text_(text) {}

    Metrics at(int h) {
        for (const Metrics& m : seen_)
            if (m.height == h) return m;
        set(h);
        seen_.push_back({h, canvas_.textWidth(text_), canvas_.textHeight(text_)});
        return seen_.back();
    }
    void set(int h) {
        if (h == current_) return;
        canvas_.setFont(font_, h, bold_);
        current_ = h;
    }

  private:
    Canvas& canvas_;
    const std::string& font_;
    bool bold_;
    const std::string& text_;
    std::vector<Metrics> seen_;
    int current_ = 0;
};

struct Box {
    int width, height;
    bool over(const Metrics& m) const { return m.textHeight > height || m.textWidth > width; }
    bool fits(const Metrics& m) const { return m.textHeight < height && m.textWidth < width; }
};

PrintFontFit stepSearch(Canvas& canvas, const std::string& font, bool bold, const std::string& text,
                        Box box) {
    int h = kFirstHeight - 1;
    int width = 0, height = 0;
    auto set = [&](int at) {
        canvas.setFont(font, at, bold);
        width = canvas.textWidth(text);
        height = canvas.textHeight(text);
    };
    do {
        set(++h);
    } while (height <= box.height && width <= box.width && h < kMaxPrintFontHeight);
    for (;;) {
        if (--h <= 0) return {};
        set(h);
        if (height < box.height && width < box.width) return {h, width, height};
    }
}

// A height scaled from the measurement at `base` so that the text would just
// reach the box: the first height past it overflows, heights below it fit.
int predictedLimit(const Metrics& base, Box box) {
    double limit = kMaxPrintFontHeight;
    if (base.textHeight > 0)
        limit = std::min(limit, double(box.height) * base.height / base.textHeight);
    if (base.textWidth > 0)
        limit = std::min(limit, double(box.width) * base.height / base.textWidth);
    return int(limit);
}

PrintFontFit fastSearch(Canvas& canvas, const std::string& font, bool bold, const std::string& text,
                        Box box) {
    Measure measure(canvas, font, bold, text);

    // The first height from 51 up at which the text overflows its box.
    int up = kFirstHeight;
    const Metrics base = measure.at(kFirstHeight);
    const int limit = predictedLimit(base, box);
    if (!box.over(base)) {
        int lo = kFirstHeight, hi = 0; // lo does not overflow, hi does (0: none known)
        const int guess = std::clamp(limit + 1, kFirstHeight + 1, kMaxPrintFontHeight);
        if (box.over(measure.at(guess)))
            hi = guess;
        else
            lo = guess;
        for (int step = 1; hi == 0; step *= 2) { // gallop up
            const int probe = std::min(lo + step, kMaxPrintFontHeight);
            if (box.over(measure.at(probe)) || probe == kMaxPrintFontHeight)
                hi = probe;
            else
                lo = probe;
        }
        for (int step = 1; hi - lo > step; step *= 2) { // gallop down
            const int probe = hi - step;
            if (!box.over(measure.at(probe))) {
                lo = probe;
                break;
            }
            hi = probe;
        }
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            if (box.over(measure.at(mid)))
                hi = mid;
            else
                lo = mid;
        }
        up = hi;
    }

    // The largest height below it at which the text fits strictly.
    int lo = 0, hi = up; // lo fits (0: none known), hi does not
    const int guess = std::clamp(box.over(base) ? limit : up - 1, 0, up - 1);
    if (guess > 0) {
        if (box.fits(measure.at(guess))) {
            lo = guess;
            for (int step = 1; hi - lo > step; step *= 2) { // gallop up
                const int probe = lo + step;
                if (!box.fits(measure.at(probe))) {
                    hi = probe;
                    break;
                }
                lo = probe;
            }
        } else {
            hi = guess;
            for (int step = 1; hi - lo > step; step *= 2) { // gallop down
                const int probe = hi - step;
                if (box.fits(measure.at(probe))) {
                    lo = probe;
                    break;
                }
                hi = probe;
            }
        }
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (box.fits(measure.at(mid)))
            lo = mid;
        else
            hi = mid;
    }
    if (lo == 0) return {};
    const Metrics found = measure.at(lo);
    measure.set(lo);
    return {lo, found.textWidth, found.textHeight};
}

} // namespace

PrintFontFit FitPrintFont(Canvas& canvas, const std::string& fontName, bool bold,
                          const std::string& text, int boxWidth, int boxHeight, FontSearch search) {
    const Box box{boxWidth, boxHeight};
    return search == FontSearch::Step ? stepSearch(canvas, fontName, bold, text, box)
                                      : fastSearch(canvas, fontName, bold, text, box);
}

} // namespace ksef
