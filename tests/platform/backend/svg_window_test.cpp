// Leaving out the shapes outside a strip of a drawing: what goes and what stays, and that the
// strip rasterises to the same pixels either way.
#include "platform/backend/sdl/svg_window.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace candy {
namespace {

using sdl::svg_without_shapes_outside;
using sdl::SvgBox;

// drawing() puts this text at offset 0 and the tests rely on that: one expects it as the prefix of
// the result, the other replaces exactly its length with another root.
constexpr const char* kRoot =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 "
    "100\">";
// The window: a strip down the right edge.
constexpr SvgBox kStrip{90, 0, 100, 100};

std::string drawing(const std::string& body)
{
    return std::string(kRoot) + "\n" + body + "\n</svg>\n";
}

TEST(SvgWindow, LeavesOutOnlyWhatSurelyLiesOutside)
{
    // kept is true wherever the shape may touch the strip or its extent is not worked out: keeping
    // one too many costs only drawing time, while dropping a visible one changes the picture.
    struct Case {
        const char* what;
        const char* shape;
        bool kept;
    };
    // The strip's left edge is x = 90. The circle at 80 with radius 11 reaches 91; rotate(180 80
    // 50) takes 40..70 to 90..120; rotate(37 55 50) leaves every corner within about 15.2 of x =
    // 55; half the stroke, 3.5, takes 87 to 90.5. The cubic itself peaks at 73.75, but its control
    // points at 95 decide, so it stays.
    const Case cases[] = {
        {"a rect inside", "<rect x=\"92\" y=\"10\" width=\"4\" height=\"4\" fill=\"#f00\"/>", true},
        {"a rect across the edge", "<rect x=\"80\" y=\"10\" width=\"11\" height=\"4\"/>", true},
        {"a rect outside", "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" rx=\"3\"/>", false},
        {"a circle outside", "<circle cx=\"50\" cy=\"50\" r=\"20\" fill=\"#0f0\"/>", false},
        {"a circle reaching in", "<circle cx=\"80\" cy=\"50\" r=\"11\"/>", true},
        {"an ellipse outside", "<ellipse cx=\"20\" cy=\"50\" rx=\"30\" ry=\"5\"/>", false},
        {"turned into the strip",
         "<rect x=\"40\" y=\"48\" width=\"30\" height=\"4\" transform=\"rotate(180 80 50)\"/>",
         true},
        {"turned about its own middle, still outside",
         "<rect x=\"40\" y=\"48\" width=\"30\" height=\"4\" transform=\"rotate(37 55 50)\"/>",
         false},
        {"moved into the strip",
         "<circle cx=\"10\" cy=\"10\" r=\"3\" transform=\"translate(85 0)\"/>", true},
        {"moved out of it", "<circle cx=\"95\" cy=\"10\" r=\"3\" transform=\"translate(-60)\"/>",
         false},
        {"a stroke reaching in",
         "<path d=\"M10 10 L87 10 L87 60 Z\" fill=\"#00f\" stroke=\"#000\" stroke-width=\"7\"/>",
         true},
        {"a curve whose control points reach in", "<path d=\"M10 10 C95 10 95 60 10 60 Z\"/>",
         true},
        {"a path outside", "<path d=\"M10 10 L60 10 Q70 40 60 60 Z\" stroke=\"none\"/>", false},
        {"an arc, not bounded here", "<path d=\"M10 10 A5 5 0 0 1 20 20 Z\"/>", true},
        {"a relative path, not bounded here", "<path d=\"m10 10 l5 0 l0 5 z\"/>", true},
        {"a group, not bounded here",
         "<g transform=\"rotate(5)\"><rect width=\"5\" height=\"5\"/></g>", true},
        {"a size in a unit", "<rect x=\"10\" y=\"10\" width=\"2em\" height=\"5\"/>", true},
        {"an unknown transform",
         "<rect x=\"10\" width=\"5\" height=\"5\" transform=\"skewX(80)\"/>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The shape stands between a definition and a rect inside the strip, so a cut that takes a
        // neighbour along with it is noticed.
        const std::string svg = drawing(std::string("<defs><linearGradient id=\"g\"/></defs>\n") +
                                        c.shape + "\n<rect x=\"95\" width=\"5\" height=\"5\"/>");
        const std::string out = svg_without_shapes_outside(svg, kStrip);
        // The search is for the exact text, so a kept shape must come through byte for byte.
        EXPECT_EQ(out.find(c.shape) != std::string::npos, c.kept) << out;
        EXPECT_NE(out.find("<defs><linearGradient id=\"g\"/></defs>"), std::string::npos);
        EXPECT_NE(out.find("<rect x=\"95\" width=\"5\" height=\"5\"/>"), std::string::npos);
        EXPECT_EQ(out.rfind(kRoot, 0), 0u);
        EXPECT_NE(out.find("</svg>"), std::string::npos);
    }
}

// Returns the rows packed end to end, four bytes a pixel, without the surface's pitch padding, so
// two results compare by their pixels alone. A drawing that fails to load gives an empty vector.
std::vector<std::uint8_t> rasterise(const std::string& svg, int w, int h)
{
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    // IMG_LoadSizedSVG_RW leaves the stream open, so it is closed here whether or not the drawing
    // loaded.
    SDL_RWclose(rw);
    std::vector<std::uint8_t> px;
    if (!s) return px;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
        px.insert(px.end(), row, row + s->w * 4);
    }
    SDL_FreeSurface(s);
    return px;
}

TEST(SvgWindow, TheStripRasterisesAsTheWholeDrawingDoes)
{
    // Soft edges right at the strip's border, a turned bar and a stroke that reach into it.
    const std::string svg = drawing(
        "<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\"#3050ff\"/>\n"
        "<circle cx=\"60\" cy=\"30\" r=\"29.7\" fill=\"#ff2040\" opacity=\"0.7\"/>\n"
        "<circle cx=\"40\" cy=\"70\" r=\"20\" fill=\"#20ff40\"/>\n"
        "<rect x=\"40\" y=\"48\" width=\"30\" height=\"4\" rx=\"2\" fill=\"#ffff00\" "
        "transform=\"rotate(170 80 50)\"/>\n"
        "<path d=\"M10 80 L88.5 80 L88.5 95 Z\" fill=\"#fff\" stroke=\"#000\" "
        "stroke-width=\"1.5\" stroke-linejoin=\"round\"/>\n");
    // The strip x 90..100 at 4 pixels a unit, as the painter asks for it: the root's viewBox on
    // the strip, two pixels to spare around it.
    const std::string root =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"100\" viewBox=\"90 0 10 "
        "100\">";
    std::string strip = svg;
    strip.replace(0, std::strlen(kRoot), root);
    // The box is the strip widened by half a unit, 2 pixels at 4 a unit. The red circle ends at 60
    // + 29.7 = 89.7, past 89.5, and so counts as reaching in; the green one ends at 40 + 20 = 60.
    const std::string culled = svg_without_shapes_outside(strip, {89.5f, -0.5f, 100.5f, 100.5f});
    ASSERT_LT(culled.size(), strip.size()) << "the green circle goes";
    const auto whole = rasterise(strip, 40, 400), part = rasterise(culled, 40, 400);
    // Checked before the comparison, since two failed rasters would be equal empty vectors. The
    // strip's 10 x 100 units make 40 x 400 pixels, 64000 bytes.
    ASSERT_EQ(whole.size(), 40u * 400 * 4);
    EXPECT_EQ(part, whole);
}

}  // namespace
}  // namespace candy
