/*
 * Checks the dot-matrix read-out: its built-in font of 5 columns by 7 rows, which dots of each
 * cell light for the text, and how many cells fit when no count is set.
 */
#include "VrMatrix.h"
#include "FormFixture.h"

namespace {

// DotLit takes a character, a column and a row. A lower-case letter lights the same dots as its
// capital, and a space lights none.
TEST(VrMatrixFont, HasCapitalsDigitsAndPunctuation) {
    // The "1": its middle column lit from top to bottom.
    for (int row = 0; row < 7; ++row)
        EXPECT_TRUE(TVrMatrix::DotLit('1', 2, row)) << row;
    EXPECT_FALSE(TVrMatrix::DotLit('1', 4, 0));
    EXPECT_TRUE(TVrMatrix::DotLit('-', 0, 3));
    EXPECT_FALSE(TVrMatrix::DotLit('-', 0, 2));
    EXPECT_FALSE(TVrMatrix::DotLit(' ', 2, 3));
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(TVrMatrix::DotLit('z', col, row), TVrMatrix::DotLit('Z', col, row));
}

TEST_F(FormFixture, AMatrixLightsTheDotsOfItsText) {
    // The spectrum window's read-out: 200 × 17 with 18 characters.
    auto* m = Place<TVrMatrix>(0, 0, 200, 17);
    // With Leds set, Cells gives that count. Lit dots are lime and unlit ones RGB(0, 48, 0), both
    // on a black panel.
    m->Leds = 18;
    m->Text = "1-";
    EXPECT_EQ(m->Cells(), 18);
    auto dot = [&](int cell, int col, int row) {
        const TPoint p = m->DotCentre(cell, col, row);
        return At(p.x, p.y);
    };
    const TColor off = RGB(0, 48, 0);
    EXPECT_EQ(dot(0, 2, 0), clLime);
    EXPECT_EQ(dot(0, 2, 6), clLime);
    EXPECT_EQ(dot(0, 4, 0), off);
    EXPECT_EQ(dot(1, 0, 3), clLime);
    EXPECT_EQ(dot(1, 0, 2), off);
    EXPECT_EQ(dot(2, 2, 3), off) << "cells past the text stay dark";
    EXPECT_LT(m->DotCentre(17, 4, 6).x, 200) << "all 18 cells fit";
    EXPECT_EQ(At(0, 0), clBlack) << "the panel";
    // Assigning Text repaints at once, with no Repaint call.
    m->Text = "--";
    EXPECT_EQ(dot(0, 2, 0), off) << "a new text shows at once";
}

TEST_F(FormFixture, WithoutACellCountSquareDotsFitTheWidth) {
    auto* m = Place<TVrMatrix>(0, 0, 200, 27);
    m->Text = "8";
    // Without Leds, a cell is 6 × height / 8 wide, so the count is the width divided by that. Here
    // 6 × 27 / 8 = 20.25, and 200 / 20.25 = 9.87, so 9 cells.
    EXPECT_EQ(m->Cells(), int(200 / (6 * 27 / 8.0)));
    const TPoint p = m->DotCentre(0, 1, 0);
    EXPECT_EQ(At(p.x, p.y), clLime);
}

} // namespace
