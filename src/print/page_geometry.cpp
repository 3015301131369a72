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

} // namespace

std::optional<PageGeometry> PlaceSheetOnPage(int pageWidth, int pageHeight, int maxX) {
    PageGeometry g;
    g.W = pageWidth - 9;
    g.H = pageHeight - 9;
    for (int stage = 0; stage < 5; ++stage) {
        const double step = kStages[stage].k * kB;
        for (int m = 1; m <= kStages[stage].rungs; ++m) {
            if (!(2476.0 * m * step < g.H && g.H < 2984.0 * m * step)) continue;
            g.stage = stage + 1;
            g.m = m;
            g.s = double(5 * m * kStages[stage].k) * kB;
            g.top = RoundHalfEven(g.H - 560.0 * g.s) / 2;
            if (g.top < 0) g.top = 0;
            g.left = RoundHalfEven(g.W - maxX * g.s);
            g.pw = RoundHalfEven(g.s / 10.0) + 1;
            return g;
        }
    }
    return std::nullopt;
}

} // namespace ksef
