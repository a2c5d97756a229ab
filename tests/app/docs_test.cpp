// What a grown-up at a terminal reads first. The README's command lines: each must parse, a
// headless one must keep its settings and candies away from the player's own (--data-dir), and
// an input script it names must be in the repository, shown in the README as it is, and played
// whole within the run's length. NOTICE: the licence of every library compiled in.
#include "app/command_line.hpp"
#include "platform/backend/headless/headless.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kSource = CANDY_SOURCE_DIR;

std::string read(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each line of the README that runs the built program, without the words after it.
std::vector<std::string> example_lines(const std::string& readme)
{
    std::vector<std::string> lines;
    std::istringstream in(readme);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("build/src/app/candy", 0) != 0) continue;
        lines.push_back(line.substr(0, line.find("  ")));
    }
    return lines;
}

// The README's ```json blocks that hold one JSON document.
std::vector<nlohmann::json> json_blocks(const std::string& readme)
{
    std::vector<nlohmann::json> blocks;
    const std::string open = "```json\n";
    for (auto at = readme.find(open); at != std::string::npos; at = readme.find(open, at)) {
        at += open.size();
        const auto end = readme.find("```", at);
        if (end == std::string::npos) break;
        auto block = nlohmann::json::parse(readme.substr(at, end - at), nullptr, false);
        if (!block.is_discarded()) blocks.push_back(block);
        at = end + 3;
    }
    return blocks;
}

TEST(Readme, EveryExampleParsesAndAHeadlessOneKeepsToItsOwnDataFolder)
{
    const std::string readme = read(kSource / "README.md");
    const auto lines = example_lines(readme);
    ASSERT_GE(lines.size(), 4u) << "the README's examples are no longer found";
    int scripts = 0;
    for (const std::string& text : lines) {
        SCOPED_TRACE(text);
        std::istringstream words(text);
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        candy::CommandLine defaults;
        defaults.scene = "splash";
        std::ostringstream out, err;
        const auto parsed = candy::parse_command_line(static_cast<int>(argv.size()), argv.data(),
                                                      defaults, out, err);
        ASSERT_NE(parsed.exit_code, 2) << err.str();
        const candy::CommandLine& line = parsed.line;
        if (line.mode != candy::CommandLine::Mode::Headless) continue;
        EXPECT_TRUE(line.data_dir) << "a headless example without --data-dir writes the player's "
                                      "own settings and candies";
        if (line.scene != "splash") {
            EXPECT_TRUE(std::filesystem::exists(kSource / "assets/scenes" / (line.scene + ".json")))
                << "no scene " << line.scene;
        }
        if (!line.input) continue;
        ++scripts;
        const auto script = kSource / *line.input;
        ASSERT_TRUE(std::filesystem::exists(script)) << *line.input << " is not in the repository";
        const auto events = candy::parse_input_script(script);
        ASSERT_FALSE(events.empty());
        ASSERT_TRUE(line.seconds || line.frames) << "a script run needs a length";
        const double run =
            line.seconds ? *line.seconds : static_cast<double>(*line.frames) * line.dt;
        for (const candy::ScriptEvent& e : events) {
            const double at = e.at ? *e.at : static_cast<double>(*e.frame) * line.dt;
            EXPECT_LE(at, run) << "an event of " << *line.input << " comes after the run's end";
        }
        bool shown = false;
        for (const nlohmann::json& block : json_blocks(readme))
            shown = shown || block == nlohmann::json::parse(read(script));
        EXPECT_TRUE(shown) << "the README does not show " << *line.input << " as it is";
    }
    EXPECT_GE(scripts, 1) << "no example plays an input script";
}

// The words of a text with its layout taken out: a licence quoted with other line breaks or
// indents is still the same licence.
std::string words(const std::string& text)
{
    std::istringstream in(text);
    std::string all;
    for (std::string w; in >> w;) {
        if (w == ".") continue;  // a Debian copyright file's blank line
        all += w + " ";
    }
    return all;
}

// The header-only libraries the program is compiled with, and the licence Debian gives for them.
TEST(Notice, HoldsTheLicenceOfEveryLibraryCompiledIn)
{
    const std::string notice = words(read(kSource / "NOTICE"));
    for (const auto& [package, licence] :
         {std::pair{"nlohmann-json3-dev", "Expat"}, std::pair{"libcli11-dev", "BSD-3-clause"}}) {
        SCOPED_TRACE(package);
        const auto copyright = std::filesystem::path("/usr/share/doc") / package / "copyright";
        if (!std::filesystem::exists(copyright)) GTEST_SKIP() << copyright << " is not installed";
        const std::string text = read(copyright);
        // The licence's own paragraph (not a "License:" line of the files it covers).
        const std::string head = std::string("\n\nLicense: ") + licence + "\n";
        const auto at = text.find(head);
        ASSERT_NE(at, std::string::npos);
        const auto from = at + head.size();
        const std::string body = words(text.substr(from, text.find("\n\n", from) - from));
        EXPECT_NE(notice.find(body), std::string::npos)
            << "NOTICE lacks " << package << "'s licence";
    }
}

}  // namespace
