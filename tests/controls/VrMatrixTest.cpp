#include "VrMatrix.h"
#include "FormFixture.h"

namespace {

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
    auto* m = Place<TVrMatrix>(0, 0, 200, 27);
    m->Text = "1-";
    const int pitch = m->DotPitch();
    ASSERT_EQ(pitch, 3);
    const int top = (27 - 7 * pitch) / 2;
    auto dot = [&](int cell, int col, int row) {
        return At(m->CellLeft(cell) + col * pitch + 1, top + row * pitch + 1);
    };
    EXPECT_EQ(dot(0, 2, 0), clLime);
    EXPECT_EQ(dot(0, 4, 0), RGB(0, 48, 0));
    EXPECT_EQ(dot(1, 0, 3), clLime);
    EXPECT_EQ(dot(1, 0, 2), RGB(0, 48, 0));
    EXPECT_EQ(dot(2, 2, 3), RGB(0, 48, 0)) << "cells past the text stay dark";
    EXPECT_EQ(At(0, 0), clBlack) << "the panel";
    m->Text = "--";
    EXPECT_EQ(dot(0, 2, 0), RGB(0, 48, 0)) << "a new text shows at once";
}

} // namespace
