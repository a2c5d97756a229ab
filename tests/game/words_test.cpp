// The grown-ups' words in every language, as a grown-up on a small phone meets them: every
// screen with words (the grown-up gate in each of its states, the parents' corner, its pages,
// the shelf's grown-up actions) drawn at 360 x 640 and 390 x 844 in each of the ten languages,
// each text measured by the font library the window draws with; and the gate answered in each
// language by reading only its words.
#include "core/panels.hpp"
#include "core/shelf.hpp"
#include "platform/render/ui.hpp"
#include "platform/text/languages.hpp"
#include "support/game.hpp"

#include <nlohmann/json.hpp>

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace candy;
using candy::test::GameFixture;
using candy::test::GameOptions;

namespace {

constexpr float kLeastCssPixels = 12;

// The font at the pixel sizes the window asks for, as the window's painter opens it.
class Font {
public:
    Font() { ready_ = TTF_Init() == 0; }
    ~Font()
    {
        for (auto& [size, f] : fonts_) TTF_CloseFont(f);
        if (ready_) TTF_Quit();
    }
    TTF_Font* at(int pixels)
    {
        auto& f = fonts_[pixels];
        if (!f) {
            f = TTF_OpenFont(CANDY_FONT_FILE, pixels);
            if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT_SUBPIXEL);
        }
        return f;
    }

private:
    bool ready_ = false;
    std::map<int, TTF_Font*> fonts_;
};

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> words_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// Every word the game may show, whole: the catalogues' texts (English and translated) and the
// corner's pages. A line break that joins back into one of them broke a word inside itself.
const std::set<std::string>& whole_words()
{
    static const std::set<std::string> words = [] {
        std::set<std::string> all;
        auto add = [&all](const std::string& text) {
            for (std::string& w : words_of(text)) all.insert(std::move(w));
        };
        namespace fs = std::filesystem;
        const fs::path po = CANDY_PO_DIR;
        for (const fs::path& dir : {po, po / ".." / "assets" / "texts"})
            for (const auto& entry : fs::directory_iterator(dir)) {
                std::ifstream in(entry.path());
                for (std::string line; std::getline(in, line);) {
                    // A catalogue's quoted pieces, its comments aside; a text file's lines.
                    if (entry.path().extension() == ".txt") {
                        add(line);
                    } else if (line.find('"') != std::string::npos && line[0] != '#') {
                        std::string piece = line.substr(line.find('"') + 1);
                        piece = piece.substr(0, piece.rfind('"'));
                        for (std::size_t at; (at = piece.find("\\n")) != std::string::npos;)
                            piece.replace(at, 2, " ");
                        add(piece);
                    }
                }
            }
        return all;
    }();
    return words;
}

bool digits(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// What is wrong with the lines of a text: a word broken inside itself, a number parted from
// its unit ("wait 3" / "s").
std::vector<std::string> broken(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::vector<std::string> a = words_of(lines[i]), b = words_of(lines[i + 1]);
        if (a.empty() || b.empty()) continue;
        if (whole_words().contains(a.back() + b.front()))
            out.push_back("\"" + a.back() + b.front() + "\" is broken inside itself");
        // A unit is short and counts nothing itself ("sum 1" / "of 2" may part).
        if (digits(a.back()) && b.front().size() <= 3 && !digits(b.front()) &&
            (b.size() == 1 || !digits(b[1])))
            out.push_back("\"" + a.back() + "\" is parted from \"" + b.front() + "\"");
    }
    return out;
}

// What is wrong with the texts drawn now: each one's place, size and words.
std::vector<std::string> misfits(GameFixture& game, Font& font, const std::string& screen)
{
    const SafeFrame frame = game.engine().input().safe_frame();
    const float scale = frame.w / static_cast<float>(kReferenceWidth);
    std::vector<std::string> out;
    const DrawList& list = game.engine().draw_list();
    for (const auto* items : {&list.ui, &list.overlay})
        for (const DrawItem& d : *items) {
            if (d.kind != DrawKind::UiText || d.text.empty()) continue;
            const std::string where = screen + ", " + d.object + " \"" + d.text + "\"";
            if (d.font_size * scale < kLeastCssPixels - 0.01f)
                out.push_back(where + ": " + std::to_string(d.font_size * scale) + " px");
            const int pixels = static_cast<int>(std::floor(d.font_size * scale + 0.01f));
            TTF_Font* f = font.at(pixels);
            if (!f) {
                out.push_back(where + ": the font does not open");
                continue;
            }
            const std::vector<std::string> lines = lines_of(d.text);
            for (const std::string& b : broken(lines)) out.push_back(where + ": " + b);
            for (const std::string& line : lines) {
                int w = 0, h = 0;
                TTF_SizeUTF8(f, line.c_str(), &w, &h);
                if (static_cast<float>(w) > d.w * scale + 1)
                    out.push_back(where + ": \"" + line + "\" is " + std::to_string(w) +
                                  " px wide in a box of " + std::to_string(d.w * scale));
            }
            const int tall = TTF_FontLineSkip(f) * static_cast<int>(lines.size());
            if (static_cast<float>(tall) > d.h * scale + 2)
                out.push_back(where + ": " + std::to_string(lines.size()) + " lines, " +
                              std::to_string(tall) + " px tall in a box of " +
                              std::to_string(d.h * scale));
        }
    return out;
}

// A file the album takes for a 512 x 512 PNG.
std::vector<std::uint8_t> png()
{
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0,   0, 0, 13,
                                   'I',  'H', 'D', 'R', 0,    0,    2,    0,    0,   0, 2, 0,
                                   8,    6,   0,   0,   0,    1,    1,    1,    1,   0, 0, 0,
                                   0,    'I', 'E', 'N', 'D',  0xae, 0x42, 0x60, 0x82};
    return b;
}

GameOptions screen(int w, int h)
{
    GameOptions options;
    options.engine.screen_width = w;
    options.engine.screen_height = h;
    return options;
}

// What follows a right answer, as the game's ways out say it (their msgids).
const char* const kGateSays[] = {"Next: the parents' corner", "Next: a video ad, then a gift",
                                 "Next: a web page outside the game",
                                 "Next: the picture is saved outside the game"};

TEST(Words, EveryGrownUpScreenFitsInEveryLanguageOnASmallPhone)
{
    Font font;
    ASSERT_NE(font.at(12), nullptr) << CANDY_FONT_FILE;
    std::vector<std::string> wrong;
    for (auto [w, h] : {std::pair{360, 640}, std::pair{390, 844}})
        for (const Language& language : languages()) {
            const std::string in =
                std::string(language.code) + " " + std::to_string(w) + "x" + std::to_string(h);
            auto check = [&](GameFixture& game, const std::string& what) {
                for (std::string& m : misfits(game, font, in + " " + what))
                    wrong.push_back(std::move(m));
            };
            {  // The gate: each thing it stands before, then stricter after wrong answers.
                GameFixture game(screen(w, h));
                game.engine().set_preferred_languages({language.code});
                game.start("mainpage");
                game.run_frames(2);
                GrownUpGate& gate = *grown_up_gate(game.engine());
                for (const char* says : kGateSays) {
                    game.engine().system().behind_gate("a test", says, [] {});
                    game.step();
                    check(game, says);
                    gate.close();
                }
                for (int wrong_answers = 0; wrong_answers < 2; ++wrong_answers) {
                    game.engine().system().behind_gate("a test", kGateSays[0], [] {});
                    game.step();
                    ASSERT_TRUE(gate.script("wrong"));
                    game.engine().system().behind_gate("a test", kGateSays[0], [] {});
                    game.step();
                    check(game, "the keys waiting");
                    game.run_seconds(31);
                    check(game, "sum 1 of more");
                    gate.close();
                }
            }
            {  // The corner, its switches both ways, its second taps and its pages.
                GameFixture game(screen(w, h));
                game.engine().set_preferred_languages({language.code});
                game.start("parents");
                game.run_frames(2);
                check(game, "corner");
                GameObject& corner = game.find("corner");
                for (const char* op : {"music", "sounds", "forget", "deletecandies"})
                    corner.send(op);
                game.step();
                check(game, "corner, switched");
                game.store().set_int(kLanguageSetting, language.setting);
                corner.send("music");
                game.step();
                check(game, "corner, language chosen");
                for (const char* page : {"aboutads", "credits"}) {
                    corner.send(page);
                    for (int i = 0; i < 6; ++i) {
                        game.step();
                        check(game, std::string(page) + " page " + std::to_string(i + 1));
                        corner.send("nextpage");
                    }
                    corner.send("closepage");
                }
            }
            {  // The shelf's grown-up actions, and where a picture saved was kept.
                GameFixture game(screen(w, h));
                game.engine().set_preferred_languages({language.code});
                std::string error;
                ASSERT_TRUE(game.engine().album().keep(png(), error)) << error;
                game.start("parents");
                game.run_frames(2);
                game.find("corner").send("candies");
                game.step();
                PictureShelf& shelf = picture_shelf(game.engine());
                const PictureShelf::Box b = PictureShelf::thumb(0);
                game.headless().press_screen(reference_to_screen(
                    {b.x + b.w / 2, b.y + b.h / 2}, game.engine().input().safe_frame()));
                game.step();
                game.headless().release();
                game.run_frames(2);
                ASSERT_NE(shelf.big(), nullptr) << in;
                check(game, "shelf");
                shelf.save_big();
                game.step();
                grown_up_gate(game.engine())->script("answer");
                game.step();
                check(game, "shelf, saved");
            }
        }
    for (const std::string& m : wrong) ADD_FAILURE() << m;
}

// The number words of a catalogue, read from its source (po/<catalog>.po), as a grown-up
// reads them: word -> number.
std::map<std::string, int> number_words(const Language& language)
{
    std::map<std::string, int> words;
    const char* english[] = {"two", "three", "four", "five", "six", "seven", "eight", "nine"};
    for (int i = 0; i < 8; ++i) words[english[i]] = i + 2;
    if (&language == &candy::english()) return words;
    words.clear();
    std::ifstream in(std::string(CANDY_PO_DIR) + "/" + language.catalog + ".po");
    std::string line, context, id;
    auto quoted = [](const std::string& l) {
        return l.substr(l.find('"') + 1, l.rfind('"') - l.find('"') - 1);
    };
    while (std::getline(in, line)) {
        if (line.rfind("msgctxt ", 0) == 0) context = quoted(line);
        if (line.rfind("msgid ", 0) == 0) id = quoted(line);
        if (line.rfind("msgstr ", 0) == 0 && context.rfind("gate sum", 0) == 0)
            for (int i = 0; i < 8; ++i)
                if (id == english[i]) words[quoted(line)] = i + 2;
        if (line.empty()) context.clear();
    }
    return words;
}

TEST(Words, TheGateIsAnsweredInEveryLanguageByReadingItsWords)
{
    for (const Language& language : languages()) {
        SCOPED_TRACE(language.code);
        const std::map<std::string, int> numbers = number_words(language);
        ASSERT_EQ(numbers.size(), 8u) << "two to nine, each its own word";
        GameFixture game;  // the reference screen: its pixels are the keys' own
        game.engine().set_preferred_languages({language.code});
        game.start("mainpage");
        game.run_frames(2);
        for (int round = 0; round < 5; ++round) {
            bool passed = false;
            game.engine().system().behind_gate("a test", kGateSays[0],
                                               [&passed] { passed = true; });
            game.step();
            // Every word on the screen, in order; the numbers among them make the sum.
            std::string all;
            for (const DrawItem& d : game.engine().draw_list().overlay)
                if (d.kind == DrawKind::UiText) all += d.text + " ";
            std::vector<int> found;
            std::string word;
            for (char c : all + " ") {
                if (std::isspace(static_cast<unsigned char>(c)) || c == ':' || c == '?' ||
                    c == ',' || c == '.') {
                    if (auto it = numbers.find(word); it != numbers.end())
                        found.push_back(it->second);
                    word.clear();
                } else {
                    word += c;
                }
            }
            ASSERT_EQ(found.size(), 2u) << all;
            const std::string answer = std::to_string(found[0] * found[1]);
            for (char digit : answer) {
                auto r = grown_up_gate(game.engine())->state()["keys"][std::string(1, digit)];
                game.headless().press_screen({r[0].get<float>() + r[2].get<float>() / 2,
                                              r[1].get<float>() + r[3].get<float>() / 2});
                game.step();
                game.headless().release();
                game.run_frames(2);
            }
            EXPECT_TRUE(passed) << all << " answered " << answer;
            game.run_seconds(0.5f);
        }
    }
}

TEST(Words, TheDumpSaysTheLanguageAndTheCornersChoiceComesFirst)
{
    GameFixture game;
    game.start("parents");
    game.run_frames(2);
    EXPECT_EQ(game.engine().dump()["language"], "en") << "a headless run: English";
    game.engine().set_preferred_languages({"ru-RU", "en-US"});
    game.step();
    EXPECT_EQ(game.engine().dump()["language"], "ru");
    // The gate's section says what the gate shows, in the words shown; the log stays English.
    game.engine().system().behind_gate("a test", kGateSays[0], [] {});
    game.step();
    const nlohmann::json gate = game.engine().dump()["gate"];
    EXPECT_EQ(gate["says"], "Далее: уголок для родителей");
    EXPECT_EQ(gate["question"].get<std::string>().rfind("Введите результат: ", 0), 0u) << gate;
    EXPECT_EQ(game.log().lines().back(), "grown-up gate: up for a test");
    grown_up_gate(game.engine())->close();
    // The corner's button: each language in turn, then the device's again.
    GameObject& corner = game.find("corner");
    std::vector<std::string> shown;
    for (std::size_t i = 0; i <= languages().size(); ++i) {
        corner.send("language");
        game.step();
        shown.push_back(game.engine().dump()["language"]);
    }
    EXPECT_EQ(shown.front(), "en");
    EXPECT_EQ(shown[5], "pt-BR");
    EXPECT_EQ(shown[languages().size() - 1], "ru");
    EXPECT_EQ(shown.back(), "ru") << "the device's again";
    EXPECT_EQ(game.store().get_int(kLanguageSetting), 0);
    corner.send("language");
    corner.send("language");
    game.step();
    EXPECT_EQ(game.engine().dump()["language"], "es") << "chosen over the device's Russian";
    // The words drawn are the chosen language's; the scene's own texts stay English.
    std::string drawn;
    for (const DrawItem& d : game.engine().draw_list().ui) drawn += d.text + "|";
    EXPECT_NE(drawn.find("Rincón de los padres"), std::string::npos) << drawn;
    EXPECT_EQ(game.find("title").require<UIText>().text, "Parents' corner");
}

// The main page's shield opens the policy in the language shown: the web version's page of it.
TEST(Words, TheShieldOpensThePrivacyPageInTheLanguageShown)
{
    for (const char* code : {"en", "de", "pt-BR"}) {
        SCOPED_TRACE(code);
        GameFixture game;
        game.engine().set_preferred_languages({code});
        test::open_main_page(game);
        game.tap({2.2f, -4.4f});  // the shield
        game.run_seconds(0.3f);
        ASSERT_TRUE(grown_up_gate(game.engine())->script("answer"));
        game.step();
        const std::vector<std::string>& opened = game.engine().system().opened_urls();
        ASSERT_EQ(opened.size(), 1u);
        const std::string want =
            std::string(code) == "en" ? "privacy.html" : std::string("privacy-") + code + ".html";
        EXPECT_EQ(opened[0].substr(opened[0].size() - want.size()), want) << opened[0];
        EXPECT_EQ(opened[0].find("privacy-en"), std::string::npos);
    }
}

}  // namespace
