// What the SVG loader can take: every drawing of the game, and far less than what crashed it,
// each refusal naming its line, element and attribute.
#include "platform/backend/sdl/svg_check.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace candy {
namespace {

std::string drawing(const std::string& body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
           "viewBox=\"0 0 100 100\">\n" +
           body + "\n</svg>\n";
}

// Guards against bounds that are too tight: a new drawing that the check refuses fails here with
// its path and the reason.
TEST(SvgLoaderCheck, TakesEveryDrawingOfTheGame)
{
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::filesystem::path(CANDY_ASSETS_DIR) / "art")) {
        // The recursive walk yields the subfolders themselves as well as the files in them; the
        // extension test passes over both those and other kinds of file.
        if (entry.path().extension() != ".svg") continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as the
        // declaration of a function named text.
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const std::optional<std::string> problem = sdl::svg_beyond_loader(text);
        // The streamed part runs only when the expectation fails, which is when problem holds a
        // message, so the dereference never meets an empty optional.
        EXPECT_FALSE(problem) << entry.path() << ": " << *problem;
    }
    // If the walk met no drawings, the loop would check nothing and pass; the count turns that
    // into a failure.
    EXPECT_GT(files, 200);
}

TEST(SvgLoaderCheck, RefusesNumbersFarBeyondAnyDrawingsAndSaysWhere)
{
    struct Case {
        const char* what;
        const char* body;
        // A part of the message is enough, because the loop searches for it; a case gives the line
        // number only where that is being tested too.
        const char* said;  // null: taken
    };
    // The root is 100 wide, so 8 times its size is 800: a path to 800 is taken and a width of 801
    // is refused. Nested scales multiply: 100 x 100 = 10000 is above 1000, and 0.01 x 0.01 =
    // 0.0001 is below 1/1000. In the last case the inner </g> already ends the outer group's 0.01,
    // so the path counts as 1000 x 10 = 10000 and is refused; with the 0.01 still in force it
    // would come to 100 and be taken.
    const Case cases[] = {
        // Taken: what drawings do, up to the bounds.
        {"a path reaching out of the box", "<path d=\"M-700 0 L800 100 l-50 50 Z\"/>", nullptr},
        {"turned, scaled and moved",
         "<g transform=\"rotate(-359 50 50) scale(0.002 1000)\">"
         "<rect width=\"10\" height=\"10\" transform=\"translate(700 0)\"/></g>",
         nullptr},
        {"a gradient at its bounds",
         "<radialGradient id=\"g\" cx=\"-800%\" cy=\"50%\" r=\"0.1%\" fx=\"0.5\"/>", nullptr},
        {"a gradient put on its shape's box",
         "<radialGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" cx=\"0.4\" r=\"0.7\" "
         "gradientTransform=\"matrix(720 0 0 700 10 20)\"/>",
         nullptr},
        {"a style", "<rect width=\"10\" height=\"10\" style=\"fill:#1e3e38; stroke-width:5\"/>",
         nullptr},
        {"a colour that reads as a number", "<rect width=\"10\" height=\"10\" fill=\"#1e39ff\"/>",
         nullptr},
        // Refused.
        {"a coordinate near the float's end", "<path d=\"M281 330 L1e38 330 L1167 1e38 Z\"/>",
         "line 2, <path> d: 1e+38 lies beyond 8 times the drawing's size"},
        {"a number beyond a float", "<circle cx=\"1e39\" cy=\"5\" r=\"5\"/>",
         "<circle> cx: a number the loader cannot hold"},
        {"a number longer than the loader reads",
         "<path d=\"M1000000000000000000000000000000000000000000000000000000e-50 0\"/>",
         "<path> d: a number the loader cannot hold"},
        {"a length", "<rect width=\"801\" height=\"10\"/>", "<rect> width: 801 lies beyond"},
        {"a length in a unit", "<rect width=\"9e5px\" height=\"10\"/>", "900000 lies beyond"},
        {"a gradient's place", "<radialGradient id=\"g\" cx=\"-1e38%\"/>",
         "<radialGradient> cx: -1e+38% lies beyond 800%"},
        {"a gradient's tiny radius", "<radialGradient id=\"g\" r=\"1e-38%\"/>",
         "a gradient's radius of 1e-38% is less than 0.1% of its shape"},
        {"a gradient's radius of nothing", "<radialGradient id=\"g\" r=\"0\"/>",
         "radius of 0 is less"},
        {"a turn of many turns", "<g transform=\"rotate(99999999999 380 900)\"><rect/></g>",
         "<g> transform: rotate(99999999999 380 900) turns by more than 360 degrees"},
        {"a scale of nothing", "<rect transform=\"scale(0 1)\"/>", "scales by 0, not from 1/1000"},
        {"a scale far up", "<rect transform=\"scale(1e6)\"/>", "scales by 1e+06"},
        {"scales that add up",
         "<g transform=\"scale(100)\"><g transform=\"scale(100)\"><rect/></g></g>",
         "line 2, <g> transform: with the transforms around it, scales by more than 1000"},
        {"scales that shrink to nothing",
         "<g transform=\"scale(0.01)\"><g transform=\"matrix(0.01 0 0 0.01 0 0)\"/></g>",
         "scales by less than 1/1000"},
        {"a gradient's box beyond any shape's",
         "<linearGradient id=\"g\" gradientTransform=\"matrix(2000 0 0 1 0 0)\"/>",
         "gradientTransform: matrix(2000 0 0 1 0 0) scales by more than 1000"},
        {"a move far away", "<g transform=\"translate(1e9 0)\"/>", "1e+09 lies beyond"},
        {"a transform it cannot bound", "<rect transform=\"skewX(80)\"/>",
         "\"skewX(80)\" is not a list of translate, scale, rotate and matrix"},
        {"a number in a style", "<rect style=\"stroke-width: 1e30\"/>",
         "<rect> style: stroke-width: 1e+30 lies beyond"},
        {"a transform in a style", "<rect style=\"transform: rotate(1e6)\"/>",
         "<rect> style: transform: rotate(1e6) turns"},
        {"past a comment that ends early", "<!-- > --><path d=\"M0 0 L1e38 0\"/>",
         "<path> d: 1e+38"},
        {"with space after the bracket", "< path d=\"M0 0 L1e38 0\"/>", "<path> d: 1e+38"},
        {"a drawing inside", "<svg width=\"0\" height=\"0\"></svg>",
         "line 2, <svg>: a drawing inside the drawing"},
        {"a gradient of one stop",
         "<defs><linearGradient id=\"a\"><stop offset=\"0\"/><stop offset=\"1\"/></linearGradient>"
         "\n<radialGradient id=\"b\"><stop offset=\"0\"/></radialGradient></defs>",
         "line 3, <radialGradient>: a gradient of one stop"},
        {"a stop after its gradient ends, given to it",
         "<linearGradient id=\"a\"/><stop offset=\"0\"/>", "<linearGradient>: a gradient of one"},
        {"a gradient's transform, staying in the group",
         "<g transform=\"scale(100)\"><linearGradient transform=\"scale(100)\"/><rect/></g>",
         "<linearGradient> transform: with the transforms around it, scales by more than 1000"},
        {"a stop's transform, staying after it",
         "<stop transform=\"scale(100)\"/><stop transform=\"scale(100)\"/>",
         "line 2, <stop> transform: with the transforms around it"},
        {"a group ended inside defs, where the loader skips groups but ends them",
         "<g transform=\"scale(0.01)\"><defs><g></g></defs>"
         "<path transform=\"scale(1000) scale(10)\" d=\"M0 0 L1 1\"/></g>",
         "line 2, <path> transform: with the transforms around it, scales by more than 1000"},
    };
    for (const Case& c : cases) {
        // Adds the case's description to a failure below, which otherwise would not tell which row
        // of the table it came from.
        SCOPED_TRACE(c.what);
        const std::optional<std::string> problem = sdl::svg_beyond_loader(drawing(c.body));
        if (!c.said) {
            EXPECT_FALSE(problem) << *problem;
            continue;
        }
        // Has to be an ASSERT, since the next line dereferences problem; a wrongly taken case
        // therefore ends the whole test and the later rows are not run.
        ASSERT_TRUE(problem);
        EXPECT_NE(problem->find(c.said), std::string::npos) << *problem;
    }
    // The NUL is built as a one-character string because a literal holding it would be cut off
    // there when appended. The offset counts from 0: the root's opening line takes 88 bytes and
    // the empty body's ending 8, which puts the NUL at byte 96.
    EXPECT_EQ(sdl::svg_beyond_loader(drawing("") + std::string(1, '\0') + "<rect/>").value_or(""),
              "a NUL byte at byte 96, where the loader stops reading");
    // The drawing's own box.
    EXPECT_EQ(sdl::svg_beyond_loader("<svg width=\"0\" height=\"5\"/>").value_or(""),
              "width \"0\" is not a size from 0 to 8192 pixels");
    // Only the refusal is checked here, not its wording: the box has an ordinary size but starts
    // at 1e9.
    EXPECT_TRUE(
        sdl::svg_beyond_loader("<svg width=\"10\" height=\"10\" viewBox=\"1e9 0 10 10\"></svg>"));
    // With value_or, a text that is wrongly taken compares as an empty string and fails the
    // expectation, where a plain dereference would be undefined.
    EXPECT_EQ(sdl::svg_beyond_loader("<svg width=\"10\" height=\"10\"").value_or(""),
              "the <svg> element does not end");
    // A size the loader reads otherwise than the art library, or scales out of bounds.
    for (const char* root : {"width=\"25\" height=\"25\" width=\"x5\"",
                             "width=\" 25\" height=\"25\"", "width=\",25\" height=\"25\"",
                             "width=\"25\" height=\"25\" viewBox=\"0 25\" viewBox=\"0 0 25 25\"",
                             "width=\"25\" height=\"25\" viewBox=\"0 0 1e-30 1e-30\""})
        EXPECT_EQ(sdl::svg_beyond_loader("<svg " + std::string(root) + "></svg>").value_or(""),
                  "line 1, <svg>: a width, height or viewBox the loader reads otherwise")
            << root;
    // The art library reads the size from the first "<svg", the loader from the first <svg>.
    for (const char* text :
         {"<svgx width=\"10\" height=\"10\"><svg></svg>", "<svg/ width=\"10\" height=\"10\"></svg>",
          "<!-- <svg width=\"10\" height=\"10\"> --><svg></svg>",
          "<g><svg width=\"10\" height=\"10\"></svg></g>"}) {
        // These texts bypass drawing(), whose well-formed root would come first and hide what is
        // wrong with them.
        const std::optional<std::string> problem = sdl::svg_beyond_loader(text);
        ASSERT_TRUE(problem) << text;
        EXPECT_NE(problem->find("not the <svg> element the drawing starts with"), std::string::npos)
            << *problem;
    }
}

}  // namespace
}  // namespace candy
