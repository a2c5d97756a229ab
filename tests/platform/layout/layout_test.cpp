#include "platform/layout/layout.hpp"

#include <gtest/gtest.h>

namespace candy {
namespace {

TEST(Layout, FitsThePortraitGameIntoAnyScreen)
{
    struct Case {
        int w, h;
        SafeFrame want;
        SafeInsets insets{};
    };
    const Case cases[] = {
        {720, 1280, {0, 0, 720, 1280}},
        {1280, 1280, {280, 0, 720, 1280}},  // bars left and right
        {720, 2000, {0, 360, 720, 1280}},   // bars above and below
        {1080, 1920, {0, 0, 1080, 1920}},   // a high-DPI portrait screen, whole
        {563, 1000, {0, 0, 563, 1000}},     // a 9:16 rounded to the pixel stays whole
        {0, 100, {0, 0, 0, 0}},             // a minimised window
        // A tall phone's notch and home bar: the frame is centred between them.
        {1170, 2532, {0, 245, 1170, 2080}, {141, 0, 102, 0}},
        // A 9:16 screen with a notch: the frame shrinks below it.
        {720, 1280, {11, 40, 698, 1240}, {40, 0, 0, 0}},
        // Sideways, a notch on the left: the frame is centred in what is right of it.
        {2532, 1170, {1007, 0, 658, 1170}, {0, 0, 0, 141}},
        // Insets that leave no screen, or below zero, cannot be a device's: taken as none.
        {720, 1280, {0, 0, 720, 1280}, {700, 0, 0, 0}},
        {720, 1280, {0, 0, 720, 1280}, {-30, 0, -30, 0}},
    };
    for (const Case& c : cases) {
        SafeFrame f = safe_frame(c.w, c.h, c.insets);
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

TEST(Layout, TheClearAreaReachesTheScreensEdgesInsideTheInsets)
{
    // Without insets a 9:16 screen's clear area is the reference layout itself.
    EXPECT_EQ(clear_area(720, 1280), (ReferenceBox{0, 0, 720, 1280}));
    // A tall phone: 1.625 screen pixels a reference pixel, the frame from y = 245.
    ReferenceBox tall = clear_area(1170, 2532, {141, 0, 102, 0});
    EXPECT_FLOAT_EQ(tall.x0, 0.0f);
    EXPECT_FLOAT_EQ(tall.x1, 720.0f);
    EXPECT_FLOAT_EQ(tall.y0, (141.0f - 245.0f) / 1.625f);
    EXPECT_FLOAT_EQ(tall.y1, (2430.0f - 245.0f) / 1.625f);
    // A tablet: wider than the frame on both sides.
    ReferenceBox wide = clear_area(768, 1024);
    EXPECT_LT(wide.x0, 0.0f);
    EXPECT_GT(wide.x1, 720.0f);
    EXPECT_FLOAT_EQ(wide.y0, 0.0f);
}

}  // namespace
}  // namespace candy
