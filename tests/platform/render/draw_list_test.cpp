// What a new draw list changes on the screen: what a window may leave as it stands, and which
// parts of it it draws again.
#include "platform/render/draw_list.hpp"

#include <gtest/gtest.h>

#include <string>

namespace candy {
namespace {

// A 540 x 960 screen: the camera's 10 units are 96 pixels each, a reference pixel is 0.75 of
// one, and the world's origin is at pixel (270, 480).
constexpr int kW = 540, kH = 960;

DrawItem sprite_at(float x, float y, const std::string& name = "candy")
{
    DrawItem d;
    d.collection = "kitchen";
    d.sprite = name;
    d.size = {1, 1};
    d.transform.t = {x, y, 0};
    return d;
}

DrawList list_of(std::vector<DrawItem> world, std::vector<DrawItem> ui = {})
{
    DrawList l;
    l.world = std::move(world);
    l.ui = std::move(ui);
    return l;
}

TEST(ScreenChange, AShiftTooSmallToSeeIsNotDrawnButTheShiftSinceTheLastDrawnIs)
{
    // A world unit is 96 px: steps of 0.001 are a tenth of a pixel each, as a pulse's slow end.
    const DrawList drawn = list_of({sprite_at(0, 0)});
    EXPECT_FALSE(screen_change(drawn, drawn, kW, kH).shows);
    EXPECT_FALSE(screen_change(drawn, list_of({sprite_at(0.001f, 0)}), kW, kH).shows);
    EXPECT_FALSE(screen_change(drawn, list_of({sprite_at(0.002f, 0)}), kW, kH).shows);
    const ScreenChange third = screen_change(drawn, list_of({sprite_at(0.003f, 0)}), kW, kH);
    ASSERT_TRUE(third.shows) << "three tenths of a pixel since the frame drawn";
    EXPECT_FALSE(third.everywhere);
    ASSERT_EQ(third.part_count, 1);
    // The sprite's 96 px square around (270, 480), before and after, and a margin.
    const PixelBox& part = third.parts[0];
    EXPECT_LE(part.x0, 222.0f);
    EXPECT_GE(part.x0, 218.0f);
    EXPECT_GE(part.x1, 318.3f);
    EXPECT_LE(part.x1, 322.5f);
    EXPECT_LE(part.y0, 432.0f);
    EXPECT_GE(part.y1, 528.0f);

    // A sprite scaled about its centre moves its corners, not its centre.
    DrawItem grown = sprite_at(0, 0);
    grown.transform.m[0][0] = grown.transform.m[1][1] = 1.004f;  // corners 0.19 px out
    EXPECT_FALSE(screen_change(drawn, list_of({grown}), kW, kH).shows);
    grown.transform.m[0][0] = grown.transform.m[1][1] = 1.006f;  // 0.29 px
    EXPECT_TRUE(screen_change(drawn, list_of({grown}), kW, kH).shows);
}

TEST(ScreenChange, WhatIsNotAPlaceMustBeTheSame)
{
    const DrawList drawn =
        list_of({sprite_at(0, 0)}, {ui_rect(100, 100, 200, 50, {1, 1, 1, 1}, "bar")});
    struct Case {
        const char* what;
        void (*change)(DrawList&);
        bool shows, everywhere;
    };
    const Case cases[] = {
        {"alpha", [](DrawList& l) { l.world[0].color.a = 0.99f; }, true, false},
        {"sprite", [](DrawList& l) { l.world[0].sprite = "lid"; }, true, false},
        {"muted", [](DrawList& l) { l.world[0].muted = true; }, true, false},
        {"a UI rectangle a sixth of a pixel over", [](DrawList& l) { l.ui[0].x += 0.2f; }, false,
         false},
        {"a UI rectangle half a pixel over", [](DrawList& l) { l.ui[0].x += 0.7f; }, true, false},
        {"a UI rectangle's fill", [](DrawList& l) { l.ui[0].fill = 0.5f; }, true, false},
        {"moved off the screen", [](DrawList& l) { l.world[0].transform.t.x = 9; }, true, false},
        {"a text", [](DrawList& l) { l.ui[0].kind = DrawKind::UiText, l.ui[0].text = "1"; }, true,
         true},
        {"another item", [](DrawList& l) { l.world.push_back(sprite_at(1, 1)); }, true, true},
        {"the camera", [](DrawList& l) { l.camera_center.x = 0.001f; }, true, true},
        {"the clear colour", [](DrawList& l) { l.clear.r = 0.5f; }, true, true},
    };
    for (const Case& c : cases) {
        DrawList next = drawn;
        c.change(next);
        const ScreenChange change = screen_change(drawn, next, kW, kH);
        EXPECT_EQ(change.shows, c.shows) << c.what;
        EXPECT_EQ(change.everywhere, c.everywhere) << c.what;
        if (change.shows && !change.everywhere) {
            EXPECT_GE(change.part_count, 1) << c.what;
        }
    }

    // Waiting off stage and moving there: nothing to see.
    const DrawList off = list_of({sprite_at(8, 0)});
    EXPECT_FALSE(screen_change(off, list_of({sprite_at(7, 0)}), kW, kH).shows);
    // A mask's layer is the whole screen's: any change under one is everywhere.
    DrawList masked = drawn;
    masked.world.insert(masked.world.begin(), sprite_at(2, 2));
    masked.world[0].kind = DrawKind::Mask;
    DrawList moved = masked;
    moved.world[1].transform.t.x = 0.5f;
    EXPECT_TRUE(screen_change(masked, moved, kW, kH).everywhere);
}

TEST(ScreenChange, ChangesFarApartStayApartAndPartsNeverOverlap)
{
    const DrawList drawn = list_of({sprite_at(0, 3), sprite_at(0, -3)});
    DrawList next = drawn;
    next.world[0].transform.t.x = 0.1f;
    next.world[1].transform.t.x = 0.1f;
    const ScreenChange apart = screen_change(drawn, next, kW, kH);
    EXPECT_EQ(apart.part_count, 2) << "a title and a button a screen's half apart";

    ScreenChange c;
    for (int i = 0; i < 6; ++i) {
        const float x = 10.0f + 40.0f * static_cast<float>(i);
        c.add({x, 10, x + 20, 30});
    }
    c.add({0, 0, 5, 5});
    c.add({12, 12, 100, 14});  // reaches across three of them
    ASSERT_LE(c.part_count, ScreenChange::kMaxParts);
    for (int a = 0; a < c.part_count; ++a)
        for (int b = a + 1; b < c.part_count; ++b)
            EXPECT_FALSE(c.parts[a].meets(c.parts[b])) << a << " and " << b;
    // Every box taken in lies inside a part.
    auto covered = [&](const PixelBox& box) {
        for (int k = 0; k < c.part_count; ++k) {
            const PixelBox& p = c.parts[k];
            if (p.x0 <= box.x0 && p.y0 <= box.y0 && p.x1 >= box.x1 && p.y1 >= box.y1) return true;
        }
        return false;
    };
    for (int i = 0; i < 6; ++i) {
        const float x = 10.0f + 40.0f * static_cast<float>(i);
        EXPECT_TRUE(covered({x, 10, x + 20, 30})) << i;
    }
    EXPECT_TRUE(covered({0, 0, 5, 5}));
    EXPECT_TRUE(covered({12, 12, 100, 14}));
}

}  // namespace
}  // namespace candy
