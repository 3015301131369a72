/*
 * Checks that PointEntryAt turns a pixel row of the sheet view into PointedEntry, the number of
 * the entry under it, or 0 where no entry lies. Entry numbers run on across sheets, forty to a
 * sheet, and pixels follow the sheet area's scale. Nothing is pointed before the third tick, with
 * no sheet chosen, or with a sheet area one pixel high.
 */
#include "sheet/marking.h"

#include <gtest/gtest.h>

#include "core/app.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_fixture.h"

namespace ksef {
namespace {

using test::SheetApp;

TEST(PointEntryAt, RowBandsAtScaleOne) {
    SheetApp t;
    t.load(45);
    t.app.sheet.CurrentSheet = 1;
    BuildSheet(t.app);
    struct Case {
        // At scale one, row n spans units 30+13(n-1) to 42+13(n-1). So y 537 opens row 40, and 550
        // is the frame bottom. On sheet 2 the fifth row is entry 45, and the sixth lies past the
        // last record.
        int sheet, y, entry;
    } cases[] = {
        {1, 30, 1},  {1, 42, 1},           {1, 43, 2},          {1, 29, 0},
        {1, 0, 0},   {1, -50, 0},          {1, 537, 40},        {1, 549, 40},
        {1, 550, 0}, {2, 30 + 13 * 4, 45}, {2, 30 + 13 * 5, 0},
    };
    for (const Case& c : cases) {
        t.app.sheet.CurrentSheet = uint8_t(c.sheet);
        PointEntryAt(t.app, c.y);
        EXPECT_EQ(t.app.sheet.PointedEntry, c.entry) << "sheet " << c.sheet << " row " << c.y;
    }
}

TEST(PointEntryAt, NothingBeforeTheThirdTickOrWithoutASheet) {
    SheetApp t;
    t.load(5);
    BuildSheet(t.app);
    t.app.shell.TickCount = 2;
    PointEntryAt(t.app, 30);
    EXPECT_EQ(t.app.sheet.PointedEntry, 0);
    t.app.shell.TickCount = 3;
    PointEntryAt(t.app, 30);
    EXPECT_EQ(t.app.sheet.PointedEntry, 1);
    t.app.sheet.CurrentSheet = 0;
    PointEntryAt(t.app, 30);
    EXPECT_EQ(t.app.sheet.PointedEntry, 0);
    t.app.sheet.CurrentSheet = 1;
    t.app.form.A2.height = 1; // no sheet area yet
    PointEntryAt(t.app, 30);
    EXPECT_EQ(t.app.sheet.PointedEntry, 0);
}

TEST(PointEntryAt, FollowsTheScaleOfTheSheetArea) {
    SheetApp t;
    t.load(5);
    t.app.form.A2.height = 1121; // two pixels a unit
    BuildSheet(t.app);
    // At two pixels a unit, y 60 and 86 fall on units 30 and 43.
    PointEntryAt(t.app, 60);
    EXPECT_EQ(t.app.sheet.PointedEntry, 1);
    PointEntryAt(t.app, 86);
    EXPECT_EQ(t.app.sheet.PointedEntry, 2);
}

} // namespace
} // namespace ksef
