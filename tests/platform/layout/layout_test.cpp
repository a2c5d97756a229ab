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

    // The reference view: the layout's corners are the 9:16 frame's in the world.
    EXPECT_EQ(kReferenceView.screen_to_world({0, 0}), (Vec2{-2.8125f, 5}));
    EXPECT_EQ(kReferenceView.screen_to_world({kReferenceWidth, kReferenceHeight}),
              (Vec2{2.8125f, -5}));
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

// Up to 3:4 the picture is the whole screen; past it the picture stops at 960 reference pixels
// (x -120 to 840, as the scenes' edge pieces reach) and a border stands beside it, which takes
// no press; the clear area, where the corner buttons stand, is the picture's.
TEST(Layout, PastThreeToFourThePictureStopsAndABorderStandsBesideIt)
{
    struct Case {
        const char* what;
        int w, h;
        SafeInsets insets;
        float x0, x1;  // the picture's sides; it is as tall as the screen
        bool bordered;
    };
    const Case cases[] = {
        {"a 9:16 phone", 720, 1280, {}, 0, 720, false},
        {"a tall phone", 390, 844, {}, 0, 720, false},
        {"a 3:4 tablet", 768, 1024, {}, -120, 840, false},
        // 450 px of frame from x 75: 1.6 reference pixels (a screen pixel) more at the right.
        {"a 3:4 screen a pixel wider", 601, 800, {}, -120, 841.6f, false},
        {"a laptop's 16:9", 1280, 720, {}, -120, 840, true},
        {"4:3 sideways", 2048, 1536, {}, -120, 840, true},
        {"21:9", 2560, 1080, {}, -120, 840, true},
        {"a phone sideways with its notch at the left",
         2532,
         1170,
         {0, 0, 0, 141},
         -120,
         840,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReferenceBox p = picture_area(c.w, c.h, c.insets);
        const SafeFrame f = safe_frame(c.w, c.h, c.insets);
        EXPECT_NEAR(p.x0, c.x0, 0.01f);
        EXPECT_NEAR(p.x1, c.x1, 0.01f);
        EXPECT_NEAR(reference_to_screen({p.x0, p.y0}, f).y, 0, 0.01f);
        EXPECT_NEAR(reference_to_screen({p.x1, p.y1}, f).y, c.h, 0.01f);
        const Border b = border_area(c.w, c.h, c.insets);
        EXPECT_EQ(!b.left.empty(), c.bordered);
        EXPECT_EQ(!b.right.empty(), c.bordered);
        const ReferenceBox clear = clear_area(c.w, c.h, c.insets);
        EXPECT_GE(clear.x0, p.x0);
        EXPECT_LE(clear.x1, p.x1);

        // A press lands on the picture at its edges' inner side, not a pixel past them.
        const Vec2 left = reference_to_screen({p.x0, 640}, f);
        const Vec2 right = reference_to_screen({p.x1, 640}, f);
        EXPECT_TRUE(on_picture({left.x + 0.5f, left.y}, c.w, c.h, c.insets));
        EXPECT_TRUE(on_picture({right.x - 0.5f, right.y}, c.w, c.h, c.insets));
        EXPECT_EQ(on_picture({left.x - 1, left.y}, c.w, c.h, c.insets), !c.bordered);
        EXPECT_EQ(on_picture({right.x + 1, right.y}, c.w, c.h, c.insets), !c.bordered);
        if (c.bordered) {
            EXPECT_FALSE(on_picture({0, 0}, c.w, c.h, c.insets));
            EXPECT_FALSE(on_picture({c.w - 1.0f, c.h - 1.0f}, c.w, c.h, c.insets));
            // The border reaches the screen's edges.
            EXPECT_NEAR(reference_to_screen({b.left.x0, b.left.y0}, f).x, 0, 0.01f);
            EXPECT_NEAR(reference_to_screen({b.right.x1, b.right.y1}, f).x, c.w, 0.01f);
        }
    }
}

// Uneven insets at the sides set the frame off the screen's middle: a 3:4 tablet whose insets
// take 40 pixels at the left and 48 at the right showed 4 pixels of the world past the widest
// picture at its right edge, with no border, as the screen was no wider than the picture.
TEST(Layout, EachSideOfTheScreenThatShowsPastThePictureHasTheBorder)
{
    const int w = 1536, h = 2048;
    const SafeInsets insets{0, 48, 0, 40};
    const SafeFrame f = safe_frame(w, h, insets);
    const ReferenceBox p = picture_area(w, h, insets);
    EXPECT_NEAR(reference_to_screen({p.x1, 0}, f).x, w - 4.0f, 0.01f);
    const Border b = border_area(w, h, insets);
    EXPECT_TRUE(b.left.empty());
    ASSERT_FALSE(b.right.empty());
    EXPECT_NEAR(reference_to_screen({b.right.x0, 0}, f).x, w - 4.0f, 0.01f);
    EXPECT_FALSE(on_picture({w - 2.0f, 1000}, w, h, insets));
    EXPECT_TRUE(on_picture({1.0f, 1000}, w, h, insets));
    EXPECT_LE(clear_area(w, h, insets).x1, p.x1);
}

}  // namespace
}  // namespace candy
