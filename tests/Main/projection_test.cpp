/*
 * Checks the functions that turn screen fractions and a depth from -1 (far) to 1 (near) into 3D
 * coordinates. Known points fix the values; the second test projects results back through the
 * frustum and expects the original fractions.
 */
#include <gtest/gtest.h>

#include "Main/projection.h"

TEST(Projection, MappingFunctionsAtKnownPoints)
{
    struct Case
    {
        const char* what;
        float got;
        float expected;
    };
    // Z runs linearly from -40 to -1, and sizes grow with the distance: at depth 0 the full width
    // is 2 * 20.5 = 41 and the height three quarters of it, 30.75.
    const Case cases[] = {
        {"Z(1)", ScreenTo3DZ(1.0f), -1.0f},
        {"Z(0)", ScreenTo3DZ(0.0f), -20.5f},
        {"Z(-1)", ScreenTo3DZ(-1.0f), -40.0f},
        {"3DX(0, 1)", ScreenTo3DX(0.0f, 1.0f), -1.0f},
        {"3DX(1, 1)", ScreenTo3DX(1.0f, 1.0f), 1.0f},
        {"3DY(0, 1)", ScreenTo3DY(0.0f, 1.0f), 0.75f},
        {"3DY(1, 1)", ScreenTo3DY(1.0f, 1.0f), -0.75f},
        {"W(1, 0)", ScreenTo3DWidth(1.0f, 0.0f), 41.0f},
        {"H(1, 0)", ScreenTo3DHeight(1.0f, 0.0f), 30.75f},
        {"W(0.5, -1)", ScreenTo3DWidth(0.5f, -1.0f), 40.0f},
        {"H(1, 1)", ScreenTo3DHeight(1.0f, 1.0f), 1.5f},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(c.got, c.expected) << c.what;
    }
    for (float d : {-1.0f, -0.2f, 0.0f, 0.3f, 0.8f, 1.0f})
    {
        EXPECT_FLOAT_EQ(ScreenTo3DX(0.5f, d), 0.0f) << d;
        EXPECT_FLOAT_EQ(ScreenTo3DY(0.5f, d), 0.0f) << d;
    }
}

TEST(Projection, ScreenPointsProjectBackOntoTheScreenAtEveryDepth)
{
    // Through the frustum (-1..1, -0.75..0.75, near 1): window x = (1 + X / -Z) / 2 and
    // window y (down) = (1 - Y / (-Z * 0.75)) / 2.
    for (float d : {-1.0f, -0.2f, 0.0f, 0.8f, 1.0f})
    {
        for (float x : {0.0f, 0.25f, 1.0f})
        {
            for (float y : {0.0f, 0.6f, 1.0f})
            {
                const float z = ScreenTo3DZ(d);
                // For x = 0.25 at depth 0, X is -10.25 and -z is 20.5, so (1 - 0.5) / 2 gives 0.25
                // again.
                EXPECT_NEAR((1.0f + ScreenTo3DX(x, d) / -z) / 2.0f, x, 1e-5f);
                EXPECT_NEAR((1.0f - ScreenTo3DY(y, d) / (-z * 0.75f)) / 2.0f, y, 1e-5f);
            }
        }
        // A full-screen width at any depth spans the frustum's width there.
        EXPECT_NEAR(ScreenTo3DWidth(1.0f, d), ScreenTo3DX(1.0f, d) - ScreenTo3DX(0.0f, d), 1e-4f);
        // Screen y points down, so the top edge has the larger 3D y and comes first.
        EXPECT_NEAR(ScreenTo3DHeight(1.0f, d), ScreenTo3DY(0.0f, d) - ScreenTo3DY(1.0f, d), 1e-4f);
    }
}
