#include "platform/layout/layout.hpp"

#include <gtest/gtest.h>

namespace candy {
namespace {

TEST(Layout, FitsThePortraitGameIntoAnyScreen)
{
    struct Case {
        int w, h;
        SafeFrame want;
    };
    const Case cases[] = {
        {720, 1280, {0, 0, 720, 1280}},   {1280, 1280, {280, 0, 720, 1280}},  // bars left and right
        {720, 2000, {0, 360, 720, 1280}},  // bars above and below
        {1080, 1920, {0, 0, 1080, 1920}},  // a high-DPI portrait screen, whole
        {563, 1000, {0, 0, 563, 1000}},    // a 9:16 rounded to the pixel stays whole
        {0, 100, {0, 0, 0, 0}},            // a minimised window
    };
    for (const Case& c : cases) {
        SafeFrame f = safe_frame(c.w, c.h);
        EXPECT_EQ(f.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(f.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_EQ(f.w, c.want.w) << c.w << "x" << c.h;
        EXPECT_EQ(f.h, c.want.h) << c.w << "x" << c.h;
    }
}

TEST(Layout, ReferenceAndWorldMeetAtTheFramesCorners)
{
    // A wide screen: the frame is 720 x 1280 from x = 280.
    const SafeFrame f = safe_frame(1280, 1280);
    Vec2 corner = screen_to_reference({280, 0}, f);
    Vec2 far = screen_to_reference({1000, 1280}, f);
    EXPECT_EQ(corner, (Vec2{0, 0}));
    EXPECT_EQ(far, (Vec2{kReferenceWidth, kReferenceHeight}));

    const ScreenView view{.eye = {1, 0}, .frame = f};
    EXPECT_FLOAT_EQ(view.pixels_per_unit(), 128.0f);
    Vec2 top = view.world_to_screen({1, kDefaultHalfHeight});
    EXPECT_FLOAT_EQ(top.x, 640.0f);
    EXPECT_FLOAT_EQ(top.y, 0.0f);
    Vec2 back = view.screen_to_world(view.world_to_screen({-1.5f, 2.25f}));
    EXPECT_FLOAT_EQ(back.x, -1.5f);
    EXPECT_FLOAT_EQ(back.y, 2.25f);
}

}  // namespace
}  // namespace candy
