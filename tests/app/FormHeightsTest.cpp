// The height keys: each key's step from a height, and the limits a settings value is held to.

#include "FormHeights.h"

#include <gtest/gtest.h>

namespace {

TEST(FormHeights, TheKeysAndTheirReach) {
    const struct {
        char key;
        int height;
        int desktop;
        int step;
    } keys[] = {
        {'+', 640, 1080, 50},  {'+', 1049, 1080, 50}, {'+', 1050, 1080, 0},
        {'+', 900, 880, 0},    {'+', 880, 880, 50},   {'-', 640, 1080, -50},
        {'-', 601, 1080, -50}, {'-', 600, 1080, 0},   {'x', 640, 1080, 0},
    };
    for (const auto& k : keys)
        EXPECT_EQ(VertIncKeyStep(k.key, k.height, k.desktop), k.step)
            << k.key << " at " << k.height;

    // From each base height, walk the keys to their ends: the limits are exactly those ends.
    for (int base : {0, 550, 600, 601, 640, 650, 651, 1000, 1050, 1200}) {
        SCOPED_TRACE(base);
        int up = 0, down = 0;
        while (int s = VertIncKeyStep('+', base + up, 100000))
            up += s;
        while (int s = VertIncKeyStep('-', base + down, 100000))
            down += s;
        EXPECT_EQ(MaxVerticalInc(base), up);
        EXPECT_EQ(MinVerticalInc(base), down);
        EXPECT_EQ(ClampVerticalInc(1 << 30, base), up);
        EXPECT_EQ(ClampVerticalInc(-(1 << 30), base), down);
    }
    EXPECT_EQ(ClampVerticalInc(100, 640), 100);
}

} // namespace
