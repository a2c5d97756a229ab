/*
 * Checks how the program's arguments become settings, an exit code and printed text. Each test
 * hands its arguments to one helper, which adds the program name, fills in known defaults and
 * captures both output streams, so nothing reaches the terminal. The tests then look at three
 * outcomes: a line that parses and keeps the defaults it did not override, a bad line that ends
 * with code 2 and text on the error stream alone, and a request for help or the version that ends
 * with code 0. No state is shared between tests.
 */
#include "app/command_line.hpp"
#include "platform/runtime/time.hpp"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

using candy::CommandLine;

// Holds the streams' text as strings, because the streams themselves end with the call to parse().
struct Parse {
    candy::ParsedCommandLine parsed;
    std::string out, err;
};

// Takes the arguments without the program name. The vector is the function's own copy, so the
// insertion below leaves the caller's list as it was.
Parse parse(std::vector<const char*> args)
{
    // Has to come before size() and data() are read: argc counts the name, and insertion may move
    // the array. No null pointer follows the last argument, so argc alone marks the end.
    args.insert(args.begin(), "candy");
    CommandLine defaults;
    defaults.assets = "built-in";
    defaults.scene = "splash";
    defaults.width = 720;
    defaults.height = 1280;
    std::ostringstream out, err;
    // The two texts start empty and are filled afterwards, once the parser has written to the
    // streams.
    Parse p{
        candy::parse_command_line(static_cast<int>(args.size()), args.data(), defaults, out, err),
        {},
        {}};
    p.out = out.str();
    p.err = err.str();
    return p;
}

TEST(CommandLine, AHeadlessRunTakesEveryFlag)
{
    // The values differ from the defaults in parse(), such as 390x844 against 720x1280 and "art"
    // against "built-in", so a flag that was dropped would show.
    Parse p =
        parse({"--headless", "--frames", "600",          "--dt",         "0.02",     "--input",
               "in.json",    "--dump",   "d.json",       "--screenshot", "s.png",    "--size",
               "390x844",    "--log",    "log.txt",      "--data-dir",   "data",     "--assets",
               "art",        "--scene",  "kitchenScene", "--ads",        "ads.json", "--safe-area",
               "94,0,68,0",  "--lang",   "pt_BR"});
    ASSERT_FALSE(p.parsed.exit_code) << p.err;
    const CommandLine& l = p.parsed.line;
    EXPECT_EQ(l.mode, CommandLine::Mode::Headless);
    EXPECT_EQ(l.frames, 600u);
    EXPECT_FALSE(l.seconds);
    EXPECT_FLOAT_EQ(l.dt, 0.02f);
    EXPECT_EQ(l.input, "in.json");
    EXPECT_EQ(l.dump, "d.json");
    EXPECT_EQ(l.screenshot, "s.png");
    EXPECT_EQ(l.width, 390);
    EXPECT_EQ(l.height, 844);
    EXPECT_TRUE(l.sized);
    // The order is top, right, bottom, left. Here 94 + 68 = 162 of the 844 rows are covered, which
    // leaves 682 and meets the rule that half stays clear.
    EXPECT_EQ(l.safe_area, (std::array<int, 4>{94, 0, 68, 0}));
    EXPECT_EQ(l.log, "log.txt");
    EXPECT_EQ(l.data_dir, "data");
    EXPECT_EQ(l.assets, "art");
    EXPECT_EQ(l.scene, "kitchenScene");
    EXPECT_EQ(l.ads, "ads.json");
    EXPECT_EQ(l.lang, "pt_BR");
}

// --lang takes what the device's languages would say: a region the game lacks, a language alone,
// Linux's own form.
TEST(CommandLine, TheLanguageIsTakenAsTheDeviceSaysIt)
{
    for (const char* lang : {"de-AT", "pt", "pt_PT", "de_DE.UTF-8", "EN-gb", "ru"}) {
        Parse p = parse({"--lang", lang});
        EXPECT_FALSE(p.parsed.exit_code) << lang << "\n" << p.err;
        // The text is kept exactly as typed: "EN-gb" is accepted without its case or separator
        // being rewritten.
        EXPECT_EQ(p.parsed.line.lang, lang);
    }
}

TEST(CommandLine, WhatIsNotGivenKeepsItsDefault)
{
    Parse p = parse({});
    ASSERT_FALSE(p.parsed.exit_code) << p.err;
    const CommandLine& l = p.parsed.line;
    EXPECT_EQ(l.mode, CommandLine::Mode::Window);
    EXPECT_EQ(l.assets, "built-in");
    EXPECT_EQ(l.scene, "splash");
    EXPECT_EQ(l.width, 720);
    EXPECT_EQ(l.height, 1280);
    EXPECT_FALSE(l.sized);
    EXPECT_FALSE(l.safe_area);
    // parse() sets no frame time, so this value comes from the code under test and not from the
    // helper.
    EXPECT_FLOAT_EQ(l.dt, 1.0f / 60.0f);

    Parse e = parse({"--export-candies", "out", "--data-dir", "d"});
    ASSERT_FALSE(e.parsed.exit_code) << e.err;
    EXPECT_EQ(e.parsed.line.mode, CommandLine::Mode::ExportCandies);
    EXPECT_EQ(e.parsed.line.export_to, "out");
    // The largest run still taken: a week of frames at a thousand a second.
    Parse w = parse({"--headless", "--frames", "604800000"});
    ASSERT_FALSE(w.parsed.exit_code) << w.err;
    EXPECT_EQ(w.parsed.line.frames, 604800000u);
    // And as seconds at the shortest frame: as many frames, no more.
    Parse d = parse({"--headless", "--seconds", "604800", "--dt", "0.001"});
    ASSERT_FALSE(d.parsed.exit_code) << d.err;
    // An upper bound and not an equality: 0.001 has no exact binary form, so 604800 divided by it
    // may land slightly off 604800000.
    EXPECT_LE(candy::whole_frames(*d.parsed.line.seconds, d.parsed.line.dt),
              static_cast<std::uint64_t>(candy::kMostFrames));
}

TEST(CommandLine, ABadLineIsOneErrorAndAPointerToHelpWithExitCodeTwo)
{
    // The error is a piece of the expected first line, so a case may quote only the part that
    // matters to it.
    struct Case {
        std::vector<const char*> args;
        std::string error;
    };
    // Limits are tried just past their edge, such as 604800001 frames or a width of 8193. The safe
    // area 300,0,130,0 leaves 844 - 430 = 414 rows clear, under the 422 that make half.
    const std::vector<Case> cases = {
        {{"--headless"}, "--headless needs one of --frames N or --seconds S"},
        {{"--headless", "--frames", "5", "--seconds", "1"}, "--headless needs one of"},
        {{"--frames", "5"},
         "--frames, --seconds, --input, --dump, --screenshot, --size and --safe-area go "
         "with --headless"},
        {{"--size", "390x844"}, "go with --headless"},
        {{"--safe-area", "0,0,0,0"}, "go with --headless"},
        {{"--headless", "--seconds", "1", "--safe-area", "10,0,10"},
         "--safe-area: needs TOP,RIGHT,BOTTOM,LEFT in pixels, each 0 to 4096, not \"10,0,10\""},
        {{"--headless", "--seconds", "1", "--safe-area", "10,0,-1,0"}, "each 0 to 4096"},
        {{"--headless", "--seconds", "1", "--safe-area", "10,0,10,0,5"}, "each 0 to 4096"},
        {{"--headless", "--seconds", "1", "--size", "390x844", "--safe-area", "300,0,130,0"},
         "--safe-area must leave at least half of the 390x844 screen clear each way"},
        {{"--headless", "--frames", "0"}, "--frames: needs a number from 1 to 604800000"},
        {{"--headless", "--frames", "604800001"}, "needs a number from 1 to 604800000"},
        {{"--headless", "--frames", "12abc"}, "--frames: needs a number, not \"12abc\""},
        {{"--headless", "--seconds", "604801"},
         "--seconds: needs a number above 0, at most a "
         "week (604800)"},
        {{"--headless", "--seconds", "-1"}, "needs a number above 0"},
        {{"--headless", "--seconds", "1", "--dt", "2"},
         "--dt: needs seconds from 0.001 (a thousand frames a second) to 1"},
        // Past a thousand frames a second: trillions of frames, or a count that overflows.
        {{"--headless", "--seconds", "1", "--dt", "1e-12"}, "--dt: needs seconds from 0.001"},
        {{"--headless", "--seconds", "1", "--dt", "1e-30"}, "--dt: needs seconds from 0.001"},
        {{"--headless", "--seconds", "1", "--lang", "klingon"},
         "--lang: needs one of the game's languages (en, es, fr, de, it, pt-BR, nl, pl, tr, ru), "
         "not \"klingon\""},
        {{"--lang", "xx_DE.UTF-8"}, "not \"xx_DE.UTF-8\""},
        {{"--headless", "--frames", "5", "--dt", "0"}, "--dt: needs seconds from 0.001"},
        {{"--headless", "--seconds", "1", "--size", "390x"},
         "--size: needs WIDTHxHEIGHT in pixels, each 1 to 8192, not \"390x\""},
        {{"--headless", "--seconds", "1", "--size", "0x844"}, "each 1 to 8192"},
        {{"--headless", "--seconds", "1", "--size", "8193x100"}, "each 1 to 8192"},
        {{"--headless", "--frames"}, "--frames"},
        {{"--wobble"}, "--wobble"},
        {{"--headless", "--check-scenes", "--seconds", "1"},
         "--headless, --check-scenes, --components and --export-candies go alone"},
    };
    for (const Case& c : cases) {
        Parse p = parse(c.args);
        std::string line;
        for (const char* a : c.args) line += std::string(a) + " ";
        // A wrong code ends the whole test here, while the checks below let the remaining cases
        // run.
        ASSERT_EQ(p.parsed.exit_code, 2) << line;
        // Searching backwards from position 0 can match only at the start, so this is a "begins
        // with" test.
        EXPECT_EQ(p.err.rfind("candy: ", 0), 0u) << line << "\n" << p.err;
        // Without a newline, find gives npos and substr keeps the whole text.
        const std::string first = p.err.substr(0, p.err.find('\n'));
        EXPECT_NE(first.find(c.error), std::string::npos) << line << "\n" << first;
        // The full usage would bury the error, so only a mention of --help may follow it.
        EXPECT_EQ(p.err.find("Usage: candy"), std::string::npos) << line << "\n" << p.err;
        EXPECT_NE(p.err.find("--help"), std::string::npos) << line << "\n" << p.err;
        EXPECT_TRUE(p.out.empty()) << line;
    }
}

TEST(CommandLine, HelpPrintsTheUsageOfEveryFlag)
{
    Parse p = parse({"--help"});
    EXPECT_EQ(p.parsed.exit_code, 0);
    EXPECT_TRUE(p.err.empty());
    EXPECT_EQ(p.out, candy::command_line_usage());
    for (const char* flag :
         {"--headless", "--check-scenes", "--components", "--export-candies DIR", "--frames N",
          "--seconds S", "--dt SECONDS", "--input FILE", "--dump FILE", "--screenshot FILE",
          "--size WxH", "--safe-area T,R,B,L", "--log FILE", "--data-dir DIR", "--assets DIR",
          "--scene NAME", "--ads CONFIG"})
        EXPECT_NE(p.out.find(flag), std::string::npos) << flag << "\n" << p.out;
    // The short form is checked for its exit code alone.
    EXPECT_EQ(parse({"-h"}).parsed.exit_code, 0);
}

// What a packager's tools read (the man page's header among them): the name and the project's
// version on one line, whatever else the line holds.
TEST(CommandLine, VersionPrintsTheProjectsVersionAlone)
{
    // The first list spells out its type because the loop deduces the element type from it. In the
    // second, --headless without a length would be an error by itself, so --version has to win
    // over that check.
    for (const std::vector<const char*>& line :
         {std::vector<const char*>{"--version"}, {"--headless", "--version"}}) {
        Parse p = parse(line);
        EXPECT_EQ(p.parsed.exit_code, 0);
        // The literals are joined at compile time, so the macro must be a string literal.
        // Comparing the whole text rules out any extra output.
        EXPECT_EQ(p.out, "candy " CANDY_PROJECT_VERSION "\n");
        EXPECT_TRUE(p.err.empty()) << p.err;
    }
    EXPECT_NE(candy::command_line_usage().find("--version"), std::string::npos);
}

}  // namespace
