#include "print/page_geometry.h"

#include <cmath>

namespace ksef {

int RoundHalfEven(double v) {
    double whole = std::floor(v);
    const double rest = v - whole;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return int(whole);
}

namespace {

// One step of the ladder is b = 1 / 10.1598 times k; the rung m multiplies it.
struct Stage {
    int k;
    int rungs;
};
constexpr Stage kStages[] = {{1, 4}, {2, 6}, {4, 6}, {12, 8}, {24, 16}};
constexpr double kB = 1.0 / 10.1598;
// The lowest sheet unit drawn: the footer's bottom.
constexpr int kSheetBottom = 558;

PageGeometry placeWith(int stage, int m, int W, int H, int maxX) {
    PageGeometry g;
    g.W = W;
    g.H = H;
    g.stage = stage + 1;
    g.m = m;
    g.s = double(5 * m * kStages[stage].k) * kB;
    g.top = RoundHalfEven(H - 560.0 * g.s) / 2;
    if (g.top < 0) g.top = 0;
    g.left = RoundHalfEven(W - maxX * g.s);
    g.pw = RoundHalfEven(g.s / 10.0) + 1;
    return g;
}

double lowerBound(int stage, int m) {
    return 2476.0 * m * kStages[stage].k * kB;
}
double upperBound(int stage, int m) {
    return 2984.0 * m * kStages[stage].k * kB;
}

} // namespace

std::optional<PageGeometry> PlaceSheetOnPage(int pageWidth, int pageHeight, int maxX) {
    const int W = pageWidth - 9, H = pageHeight - 9;
    // A rung serves the page when the page height lies in its band and the
    // whole sheet lies on the page: the lower part of a band is shorter than
    // the sheet, which the centring alone would push off the paper.
    for (int stage = 0; stage < 5; ++stage) {
        for (int m = 1; m <= kStages[stage].rungs; ++m) {
            if (!(lowerBound(stage, m) < H && H < upperBound(stage, m))) continue;
            const PageGeometry g = placeWith(stage, m, W, H, maxX);
            if (RoundHalfEven(kSheetBottom * g.s) + g.top <= H) return g;
        }
    }
    // Between the rungs (or in a band's short part): the largest scale whose
    // whole band lies below the page. The page is drawn at the top of that
    // band, the sheet whole on it, and scaled up to the device.
    int bestStage = -1, bestM = 0;
    double bestS = 0;
    for (int stage = 0; stage < 5; ++stage) {
        for (int m = 1; m <= kStages[stage].rungs; ++m) {
            const double s = double(m * kStages[stage].k);
            if (upperBound(stage, m) <= H && s > bestS) bestStage = stage, bestM = m, bestS = s;
        }
    }
    if (bestStage < 0) return std::nullopt;
    const int drawHeight = int(std::ceil(upperBound(bestStage, bestM))) - 1 + 9;
    const double scale = double(pageHeight) / drawHeight;
    const int drawWidth = int(std::floor(pageWidth / scale));
    PageGeometry g = placeWith(bestStage, bestM, drawWidth - 9, drawHeight - 9, maxX);
    g.pageScale = scale;
    return g;
}

} // namespace ksef
