// The grown-up gate in front of every way out of the game, and the parents' corner behind it,
// played headless through the real scenes.
#include "core/panels.hpp"
#include "core/parents_corner.hpp"
#include "core/sprite_button.hpp"
#include "platform/ads/simulation/simulation.hpp"
#include "platform/audio/audio.hpp"
#include "platform/render/text_fit.hpp"
#include "platform/render/ui.hpp"
#include "platform/store/store.hpp"
#include "support/game.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace candy;
using candy::test::GameFixture;
using candy::test::GameOptions;
using candy::test::open_main_page;

namespace {

GrownUpGate& gate(GameFixture& game)
{
    return *candy::grown_up_gate(game.engine());
}

// A tap in reference pixels (the test screen is the 720 x 1280 reference).
void tap_screen(GameFixture& game, Vec2 p)
{
    // The press must last for one step before the release, or no frame would see the finger down;
    // the two frames after it let the game act on the release.
    game.headless().press_screen(p);
    game.step();
    game.headless().release();
    game.run_frames(2);
}

Vec2 key_centre(GameFixture& game, const std::string& key)
{
    // A key's rectangle is x, y, width, height, so {100, 200, 80, 60} gives the centre {140, 230}.
    auto r = gate(game).state()["keys"][key];
    return {r[0].get<float>() + r[2].get<float>() / 2, r[1].get<float>() + r[3].get<float>() / 2};
}

// Types the digits on the pad, as a grown-up's finger would.
void type_on_pad(GameFixture& game, const std::string& digits)
{
    // There is no confirming key: the gate judges the answer by itself once the digits are in, so
    // 42 is just a tap on "4" and one on "2".
    for (char c : digits) tap_screen(game, key_centre(game, std::string(1, c)));
}

std::size_t link_lines(GameFixture& game)
{
    std::size_t n = 0;
    // Searching backwards from position 0 matches only at the start of a line, and the comparison
    // adds 1 or 0. Links are counted whatever their address, so a second, unexpected one shows up
    // too.
    for (const auto& l : game.log().lines()) n += l.rfind("open link: ", 0) == 0;
    return n;
}

Vec2 dialog_button(int number)
{
    // Buttons are numbered from 1 and lie 1.1 apart: number 1 is at x = -1.65, number 4 at 1.65.
    return {-1.65f + 1.1f * static_cast<float>(number - 1), -2.05f};
}

// The corner's buttons, one under the other from the top (reference pixels): 0 music, 1 sounds,
// 2 language, 3 privacy, 4 store, 5 other apps, 6 ads, 7 credits, 8 candies, 9 delete, 10 forget.
Vec2 corner_button(int row)
{
    return {360, 191 + 92.0f * static_cast<float>(row)};
}

// A failed ASSERT in here only leaves this helper, not the test that called it, so the caller's
// later checks may fail as well.
void open_corner(GameFixture& game)
{
    open_main_page(game);
    tap_screen(game, {64, 70});  // the quiet button, top left
    ASSERT_TRUE(gate(game).up());
    type_on_pad(game, std::to_string(gate(game).answer()));
    ASSERT_TRUE(game.run_until_scene("parents", 1.0f));
    game.run_seconds(
        0.35f);  // the moment after the gate goes, which keeps a double tap's second tap
}

// Every way out of the game, as a tap: where it is and the link it must open.
struct WayOut {
    const char* name;
    // Takes the game as an argument because the list is built before any game exists.
    std::function<void(GameFixture&)> reach;  // up to the tap that asks for the link
    std::string link;
};

std::vector<WayOut> ways_out()
{
    auto main_tap = [](Vec2 at) {
        return [at](GameFixture& g) {
            open_main_page(g);
            g.tap(at);
            g.run_seconds(0.3f);
        };
    };
    auto dialog_tap = [](int number) {
        return [number](GameFixture& g) {
            open_main_page(g);
            g.back_key();
            g.run_frames(4);
            g.tap(dialog_button(number));
            g.run_seconds(0.3f);
        };
    };
    auto corner_tap = [](int row) {
        return [row](GameFixture& g) {
            open_corner(g);
            tap_screen(g, corner_button(row));
        };
    };
    return {
        {"main page: star", main_tap({-1.2f, -3.2f}), CANDY_STORE_LINK},
        {"main page: grid", main_tap({1.2f, -3.2f}), CANDY_DEVELOPER_LINK},
        {"main page: shield", main_tap({2.2f, -4.4f}), CANDY_PRIVACY_LINK},
        {"exit dialog: rate", dialog_tap(1), CANDY_STORE_LINK},
        {"exit dialog: more", dialog_tap(4), CANDY_DEVELOPER_LINK},
        {"corner: store", corner_tap(4), CANDY_STORE_LINK},
        {"corner: other apps", corner_tap(5), CANDY_DEVELOPER_LINK},
    };
}

}  // namespace

TEST(GrownUpGate, EveryWayOutOpensItsLinkOnlyAfterTheRightAnswer)
{
    for (const WayOut& way : ways_out()) {
        SCOPED_TRACE(way.name);
        // A new game for each way: opened links pile up in the system's list, and the check below
        // compares that whole list.
        GameFixture game;
        way.reach(game);
        ASSERT_TRUE(gate(game).up());
        EXPECT_TRUE(game.engine().system().opened_urls().empty());
        EXPECT_TRUE(game.engine().dump()["gate"]["up"].get<bool>());
        EXPECT_FALSE(game.engine().draw_list().overlay.empty());
        game.run_seconds(2.0f);  // waiting opens nothing
        EXPECT_EQ(link_lines(game), 0u);

        type_on_pad(game, std::to_string(gate(game).answer()));
        EXPECT_FALSE(gate(game).up());
        // The same opening is checked in three places, the system's list, the log and the engine's
        // dump, so none can drift from the others.
        EXPECT_EQ(game.engine().system().opened_urls(), std::vector<std::string>{way.link});
        EXPECT_EQ(game.log().count("open link: " + way.link), 1u);
        EXPECT_EQ(game.engine().dump()["links"]["opened"], nlohmann::json::array({way.link}));
        // Catches a link that would open a second time a little later.
        game.run_seconds(0.5f);
        EXPECT_EQ(link_lines(game), 1u);
    }
}

TEST(GrownUpGate, WrongAnswerCloseButtonAndBackKeyOpenNothing)
{
    enum class Way { Wrong, CloseButton, BackKey };
    for (Way way : {Way::Wrong, Way::CloseButton, Way::BackKey}) {
        SCOPED_TRACE(static_cast<int>(way));
        GameFixture game;
        open_main_page(game);
        game.tap({-1.2f, -3.2f});  // the star
        game.run_seconds(0.3f);
        ASSERT_TRUE(gate(game).up());
        if (way == Way::Wrong) {
            // Stays at two digits: 42 becomes 43, but 99 becomes 98, as 100 would need a third
            // tap.
            int wrong = gate(game).answer() == 99 ? 98 : gate(game).answer() + 1;
            type_on_pad(game, std::to_string(wrong));
        } else if (way == Way::CloseButton) {
            tap_screen(game, key_centre(game, "close"));
        } else {
            game.back_key();
            game.run_frames(4);
        }
        // A wrong answer closes the gate just as the close button does; there is no second try at
        // the same sum.
        EXPECT_FALSE(gate(game).up());
        game.run_seconds(1.0f);
        EXPECT_TRUE(game.engine().system().opened_urls().empty());
        EXPECT_EQ(link_lines(game), 0u);
        // The back key that closed the gate was the gate's: the exit dialog stays shut.
        EXPECT_EQ(game.find("exit").position(), (Vec3{8, 0, 0}));
        EXPECT_EQ(game.scene(), "mainpage");
    }
}

TEST(GrownUpGate, WhileUpTheGameGetsNoTapsAndNoBackKey)
{
    GameFixture game;
    open_main_page(game);
    game.tap({2.2f, -4.4f});  // the shield
    game.run_seconds(0.3f);
    ASSERT_TRUE(gate(game).up());
    // Play is under the panel, between the keys: the tap is the gate's, and misses its keys.
    game.tap({0.04f, 0.29f});
    game.run_seconds(1.0f);
    // Two signs that Play was not pressed: no loading panel, and the button still takes presses.
    EXPECT_FALSE(game.world().find_any("loadingpanel")->active_self());
    EXPECT_EQ(game.find("Play").require<SpriteButton>().enabled(), true);
    EXPECT_TRUE(gate(game).up());
}

TEST(GrownUpGate, AsksANewSumInWordsEachTime)
{
    GameFixture game;
    open_main_page(game);
    std::set<std::string> asked;
    // Empty at first, so the first question has nothing to repeat.
    std::string last;
    for (int i = 0; i < 12; ++i) {
        game.tap({1.2f, -3.2f});
        game.run_seconds(0.3f);
        ASSERT_TRUE(gate(game).up());
        const std::string q = gate(game).question();
        EXPECT_NE(q, last);
        EXPECT_EQ(q.rfind("Tap ", 0), 0u) << q;
        // The sum must be spelled out, so that it takes reading to solve it.
        EXPECT_EQ(q.find_first_of("0123456789"), std::string::npos) << q;
        EXPECT_GE(gate(game).answer(), 10);
        asked.insert(q);
        last = q;
        ASSERT_TRUE(gate(game).script("close"));
        // The gate holds back taps for a moment after closing; without this wait the next round's
        // tap could be lost.
        game.run_seconds(0.5f);
    }
    // Differing from the one before could still mean two sums taking turns; this asks for at least
    // four different ones in twelve.
    EXPECT_GT(asked.size(), 3u);
    EXPECT_TRUE(game.engine().system().opened_urls().empty());
}

TEST(GrownUpGate, TheQuietButtonLeadsToTheCornerOnlyThroughTheGate)
{
    GameFixture game;
    open_main_page(game);
    tap_screen(game, {64, 70});
    ASSERT_TRUE(gate(game).up());
    EXPECT_EQ(gate(game).state()["for"], "parents' corner");
    ASSERT_TRUE(gate(game).script("wrong"));
    game.run_seconds(0.5f);
    EXPECT_EQ(game.scene(), "mainpage");

    tap_screen(game, {64, 70});
    game.run_seconds(static_cast<float>(gate(game).keys_wait()));  // after the wrong answer
    ASSERT_TRUE(gate(game).script("answer"));
    EXPECT_TRUE(game.run_until_scene("parents", 1.0f));
    game.run_frames(2);
    game.back_key();
    EXPECT_TRUE(game.run_until_scene("mainpage", 1.0f));
}

TEST(GrownUpGate, ScriptEventsAnswerIt)
{
    GameFixture game;
    open_main_page(game);
    game.headless().schedule(parse_input_script(
        nlohmann::json::parse(
            R"([{"at": 1.5, "tap": [-1.2, -3.2]}, {"at": 2.0, "gate": "answer"}])"),
        "test"));
    // Stops at 1.8, between the tap at 1.5 and the answer at 2.0, to catch the gate while it
    // waits.
    game.run_until([&] { return game.world().time() > 1.8f; }, 1.0f);
    EXPECT_TRUE(gate(game).up());
    EXPECT_TRUE(game.engine().system().opened_urls().empty());
    game.run_seconds(1.0f);
    EXPECT_EQ(game.engine().system().opened_urls(), std::vector<std::string>{CANDY_STORE_LINK});
    // An unknown word for the gate is refused when the script is read, before anything is played.
    EXPECT_THROW(parse_input_script(nlohmann::json::parse(R"([{"at": 1, "gate": "maybe"}])"), "t"),
                 InputError);
}

TEST(GrownUpGate, WrongAnswersMakeItWaitAndAskMoreUntilAGrownUpAnswersRight)
{
    GrownUpGate g(7);
    const SafeFrame screen = safe_frame(kReferenceWidth, kReferenceHeight);
    double now = 0;
    auto wait = [&](double seconds) {
        now += seconds;
        InputState in;
        g.handle_input(in, screen, now);
    };
    int passes = 0;
    auto ask = [&] {
        InputState frame;
        auto pass = [&] { ++passes; };
        ASSERT_TRUE(g.ask("a link", "", pass, frame));
    };
    auto shown = [&] {
        DrawList list;
        g.overlay(list);
        std::string all;
        for (const DrawItem& d : list.overlay) all += d.text + "\n";
        return all;
    };
    wait(0);
    // A grown-up's usual way, unchanged: one sum, keys at once.
    ask();
    EXPECT_EQ(g.state()["sums"], 1);
    EXPECT_EQ(g.keys_wait(), 0);
    ASSERT_TRUE(g.script("answer"));
    EXPECT_EQ(passes, 1);

    const struct {
        int wrong_in_a_row;
        double keys_wait;
        int sums;
    } steps[] = {{1, 3, 2}, {2, 6, 3}, {3, 12, 3}, {4, 24, 3}, {5, 30, 3}, {6, 30, 3}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.wrong_in_a_row);
        ask();
        ASSERT_TRUE(g.script("wrong"));
        EXPECT_EQ(g.state()["wrong_in_a_row"], step.wrong_in_a_row);
        ask();
        EXPECT_EQ(g.state()["sums"], step.sums);
        EXPECT_DOUBLE_EQ(g.keys_wait(), step.keys_wait);
        EXPECT_NE(shown().find("After a wrong answer, wait " +
                               std::to_string(static_cast<int>(step.keys_wait)) + " s"),
                  std::string::npos);
        for (char c : std::to_string(g.answer())) g.press_digit(c - '0');  // the keys wait
        EXPECT_EQ(g.typed(), "");
        EXPECT_TRUE(g.up());
        wait(step.keys_wait);
        EXPECT_EQ(g.keys_wait(), 0);
        EXPECT_NE(shown().find("sum 1 of " + std::to_string(step.sums)), std::string::npos);
        g.close();  // the close button is no wrong answer
    }
    // Every sum answered right passes, and forgets the wrong answers.
    ask();
    EXPECT_EQ(g.state()["wrong_in_a_row"], 6);
    for (int sum = 1; sum <= 3; ++sum) {
        EXPECT_EQ(g.state()["sum"], sum);
        for (char c : std::to_string(g.answer())) g.press_digit(c - '0');
    }
    EXPECT_FALSE(g.up());
    EXPECT_EQ(passes, 2);
    ask();
    EXPECT_EQ(g.state()["sums"], 1);
    EXPECT_EQ(g.state()["wrong_in_a_row"], 0);  // said while there are none too

    // An hour without a wrong answer forgets them too.
    ASSERT_TRUE(g.script("wrong"));
    wait(GrownUpGate::kForgetWrong);
    ask();
    EXPECT_EQ(g.state()["sums"], 1);
    EXPECT_EQ(g.keys_wait(), 0);
}

// A child who closes the game (or reloads the page) after wrong answers finds the gate as strict.
TEST(GrownUpGate, ItsStrictnessOutlivesARestartUntilAGrownUpPasses)
{
    GameOptions same;  // one data folder for three games, one after the other
    same.engine.data_dir = std::filesystem::temp_directory_path() /
                           ("candy-gate-restart-test-" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(*same.engine.data_dir);
    auto ask = [](GameFixture& g) {
        open_main_page(g);
        tap_screen(g, {64, 70});  // the quiet button
        ASSERT_TRUE(gate(g).up());
    };
    {
        GameFixture game(same);
        ask(game);
        ASSERT_TRUE(gate(game).script("wrong"));
        game.run_seconds(3.1f);
        tap_screen(game, {64, 70});
        ASSERT_TRUE(gate(game).script("wrong"));
        game.step();
        EXPECT_EQ(game.store().get_int(GrownUpGate::kWrongSetting), 2);
        EXPECT_EQ(game.store().get_int(GrownUpGate::kWaitSetting), 6);
    }
    {
        GameFixture again(same);
        ask(again);
        EXPECT_EQ(gate(again).state()["wrong_in_a_row"], 2);
        EXPECT_EQ(gate(again).state()["sums"], 3);
        EXPECT_GT(gate(again).keys_wait(), 3);  // the six seconds go on where they were left
        again.run_seconds(6);
        ASSERT_TRUE(gate(again).script("answer"));
        ASSERT_TRUE(again.run_until_scene("parents", 1.0f));
        EXPECT_EQ(again.store().get_int(GrownUpGate::kWrongSetting), 0);
    }
    {
        GameFixture third(same);
        ask(third);
        EXPECT_EQ(gate(third).state()["sums"], 1);
        EXPECT_EQ(gate(third).keys_wait(), 0);
    }
    std::filesystem::remove_all(*same.engine.data_dir);
}

// What the settings say at the start, old files (without the gate's keys) and odd values too.
TEST(GrownUpGate, StartsAsStrictAsTheSettingsSay)
{
    const struct {
        int wrong, wait_left;
        int sums;
        double keys_wait;
    } cases[] = {
        {0, 0, 1, 0},             // an old settings file
        {2, 5, 3, 5},             // a wait still running
        {2, 0, 3, 0},             // a wait over
        {1, 99, 2, 3},            // never longer than the wait itself
        {-3, 12, 1, 0},           // not believed
        {2000000000, 99, 3, 30},  // no overflow, the longest wait
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wrong << " " << c.wait_left);
        Store store;
        store.set_int(GrownUpGate::kWrongSetting, c.wrong);
        store.set_int(GrownUpGate::kWaitSetting, c.wait_left);
        GrownUpGate g(3, nullptr, nullptr, &store);
        InputState frame;
        g.handle_input(frame, safe_frame(kReferenceWidth, kReferenceHeight), 0);
        ASSERT_TRUE(g.ask(
            "a link", "", [] {}, frame));
        EXPECT_EQ(g.state()["sums"], c.sums);
        EXPECT_DOUBLE_EQ(g.keys_wait(), c.keys_wait);
        // The kept wait counts down with the keys', and is gone once they take digits again.
        g.handle_input(frame, safe_frame(kReferenceWidth, kReferenceHeight), 31);
        EXPECT_EQ(store.get_int(GrownUpGate::kWaitSetting), 0);
    }
}

// [SECTION] The parents' corner

namespace {

// Records what reaches the speakers.
class Speakers : public AudioDevice {
public:
    void play(std::uint64_t voice, const std::string& clip, bool, float volume) override
    {
        // Playing on a voice already in use replaces its clip and volume.
        voices[voice] = {clip, volume};
    }
    void stop(std::uint64_t voice) override { voices.erase(voice); }
    bool is_playing(std::uint64_t voice) const override { return voices.count(voice) != 0; }
    void play_one_shot(const std::string& clip, float volume) override
    {
        // A one-shot at volume 0 is still sent to the device but cannot be heard, so it is left
        // out.
        if (volume > 0) heard_one_shots.push_back(clip);
    }
    void set_volume(std::uint64_t voice, float volume) override
    {
        // A volume for an unknown voice is dropped; indexing the map would create a voice that
        // never played.
        if (auto it = voices.find(voice); it != voices.end()) it->second.second = volume;
    }
    // Gives -1 when no voice plays the clip, which keeps "stopped" apart from "playing at volume
    // 0".
    float volume_of(const std::string& clip) const
    {
        for (const auto& [v, cv] : voices)
            if (cv.first == clip) return cv.second;
        return -1;
    }
    std::map<std::uint64_t, std::pair<std::string, float>> voices;
    std::vector<std::string> heard_one_shots;
};

}  // namespace

TEST(ParentsCorner, SoundSwitchesSilenceAtOnceAndSurviveARestart)
{
    std::filesystem::path data;
    {
        GameFixture game;
        Speakers speakers;
        game.engine().audio().set_device(&speakers);
        open_corner(game);
        EXPECT_EQ(speakers.volume_of("bgsound"), 1.0f);

        tap_screen(game, corner_button(0));  // music off
        EXPECT_EQ(speakers.volume_of("bgsound"), 0.0f);
        EXPECT_EQ(game.find("music").require<UIText>().text, "Music: off");
        speakers.heard_one_shots.clear();
        tap_screen(game, corner_button(1));  // sounds off: this very tap's click is not heard
        tap_screen(game, corner_button(1));
        tap_screen(game, corner_button(1));
        EXPECT_TRUE(speakers.heard_one_shots.empty());
        EXPECT_EQ(game.find("sounds").require<UIText>().text, "Sounds: off");
        EXPECT_EQ(game.store().get_int("music_off"), 1);
        EXPECT_EQ(game.store().get_int("sounds_off"), 1);
        // The game goes on as before, only unheard: the music still counts as playing.
        EXPECT_TRUE(game.world().find_any("bgsound")->require<AudioSource>().is_playing());
        game.engine().audio().set_device(nullptr);
        data = game.data_dir();
        GameOptions keep;
        keep.engine.data_dir = data;
        game.step();
        game.engine().finish_writes();  // what the next game reads is on the disk
        GameFixture again(keep);
        Speakers later;
        again.engine().audio().set_device(&later);
        open_main_page(again);
        EXPECT_EQ(later.volume_of("bgsound"), 0.0f);
        again.tap({0.04f, 0.29f});  // Play's click
        again.run_seconds(0.5f);
        EXPECT_TRUE(later.heard_one_shots.empty());
        // Music on again: the same voice is heard again, at once.
        again.store().set_int("music_off", 0);
        again.engine().apply_sound_switches();
        EXPECT_EQ(later.volume_of("bgsound"), 1.0f);
        again.engine().audio().set_device(nullptr);
    }
    std::filesystem::remove_all(data);
}

TEST(ParentsCorner, ForgetsTheSettingsOnTheSecondTap)
{
    GameFixture game;
    open_corner(game);
    tap_screen(game, corner_button(0));  // music off
    ASSERT_EQ(game.store().get_int("music_off"), 1);
    tap_screen(game, corner_button(10));
    EXPECT_EQ(game.find("forget").require<UIText>().text, "Tap again to forget");
    EXPECT_EQ(game.store().get_int("music_off"), 1);
    tap_screen(game, corner_button(10));
    EXPECT_TRUE(game.store().values().empty());
    EXPECT_TRUE(game.engine().audio().music_on());
    EXPECT_EQ(game.find("music").require<UIText>().text, "Music: on");
}

TEST(ParentsCorner, TextPagesShowThePrivacyPolicyTheAdsWordsAndTheFontLicence)
{
    GameFixture game;
    open_corner(game);
    auto page_text = [&] {
        std::string all;
        for (int i = 0; i < ParentsCorner::kPageLines; ++i)
            all += game.find("line" + std::to_string(i)).require<UIText>().text + "\n";
        return all;
    };
    // The privacy policy is a page of the corner's own: no second gate, no link.
    tap_screen(game, corner_button(3));
    EXPECT_FALSE(gate(game).up());
    EXPECT_TRUE(game.engine().system().opened_urls().empty());
    EXPECT_EQ(game.find("line0").require<UIText>().text, "Privacy policy");
    EXPECT_NE(page_text().find("on this device"), std::string::npos);
    game.back_key();
    game.run_frames(4);

    tap_screen(game, corner_button(6));  // about the ads
    EXPECT_NE(page_text().find("directed at children"), std::string::npos);
    // What a watched video gives, as the game does it: a sticker, after the grown-up's answer.
    EXPECT_NE(page_text().find("sticker"), std::string::npos);
    EXPECT_EQ(page_text().find("gives nothing"), std::string::npos);
    game.back_key();  // closes the page, not the corner
    game.run_frames(4);
    EXPECT_EQ(game.scene(), "parents");
    EXPECT_TRUE(game.find("menu").active_self());

    tap_screen(game, corner_button(7));  // credits and licences
    std::string all;
    for (int page = 0; page < 6; ++page) {
        all += page_text();
        tap_screen(game, {600, 1150});  // next page
    }
    EXPECT_NE(all.find("DejaVu"), std::string::npos);
    EXPECT_NE(all.find("Bitstream"), std::string::npos);
    EXPECT_NE(all.find("PROVIDED \"AS IS\""), std::string::npos);
    for (int i = 0; i < ParentsCorner::kPageLines; ++i)
        EXPECT_LE(text_width(game.find("line" + std::to_string(i)).require<UIText>().text,
                             ParentsCorner::kLineSize),
                  ParentsCorner::kLineWidth);
}

// [SECTION] Two fingers: a panel takes the frame it opens in

namespace {

const Vec2 kPlay{0.04f, 0.29f};
const Vec2 kStar{-1.2f, -3.2f};

bool loading(GameFixture& game)
{
    GameObject* panel = game.world().find_any("loadingpanel");
    return panel && panel->active_self();
}

bool ad_showing(GameFixture& game)
{
    return !game.engine().dump()["ads"]["showing"].is_null();
}

// Every full-screen ad refused: Play goes through its loading bar to the kitchen, no ad between.
GameOptions no_ads()
{
    GameOptions o;
    o.ads = candy::ads::ad_config({{"primary", {{"interstitial", {{"fill", false}}}}},
                                   {"secondary", {{"interstitial", {{"fill", false}}}}},
                                   {"video", {{"fill", false}}}});
    return o;
}

}  // namespace

TEST(GrownUpGate, TwoFingersOnPlayAndTheStarDoOneThingAndTheGateNeverLiesUnderAnAd)
{
    for (bool ads : {true, false}) {
        SCOPED_TRACE(ads ? "with an interstitial" : "no ad");
        GameFixture game(ads ? GameOptions{} : no_ads());
        open_main_page(game);
        // As a script has it: two fingers' taps in one frame.
        const double at = game.world().time_exact() + 0.1;
        game.headless().schedule(parse_input_script(
            nlohmann::json::array({{{"at", at}, {"tap", {kPlay.x, kPlay.y}}, {"finger", 1}},
                                   {{"at", at}, {"tap", {kStar.x, kStar.y}}, {"finger", 2}}}),
            "two fingers"));
        bool gate_seen = false, loading_seen = false;
        for (int frame = 0; frame < 8 * 60; ++frame) {
            game.step();
            gate_seen = gate_seen || gate(game).up();
            loading_seen = loading_seen || loading(game) || game.scene() != "mainpage";
            ASSERT_FALSE(gate(game).up() && ad_showing(game)) << "frame " << frame;
            if (ad_showing(game)) ads::Simulation::of(game.engine())->close_shown();
        }
        // The fingers came in one frame: one of them wins it, never both.
        EXPECT_NE(gate_seen, loading_seen);
        if (loading_seen) {
            EXPECT_EQ(game.scene(), "kitchenScene");
        }
        EXPECT_FALSE(gate(game).up());
        EXPECT_TRUE(game.engine().system().opened_urls().empty());
    }
}

TEST(GrownUpGate, GoesWithItsSceneAndWhenAnAdComesUp)
{
    for (bool ads : {true, false}) {
        SCOPED_TRACE(ads ? "an interstitial comes" : "the kitchen comes");
        GameFixture game(ads ? GameOptions{} : no_ads());
        open_main_page(game);
        game.tap(kPlay);
        game.run_frames(6);
        game.tap(kStar);  // before Play's sequence shows the loading panel and asks for the ad
        game.run_until([&] { return gate(game).up(); }, 0.3f);
        ASSERT_TRUE(gate(game).up());
        ASSERT_FALSE(loading(game));
        if (ads) {
            ASSERT_TRUE(game.run_until([&] { return ad_showing(game); }, 2.0f));
        } else {
            ASSERT_TRUE(game.run_until_scene("kitchenScene"));
        }
        EXPECT_FALSE(gate(game).up());
        EXPECT_TRUE(game.log().contains(ads ? "grown-up gate: closed, an ad came up"
                                            : "grown-up gate: closed, its scene has gone"));
        // Nothing is asked any more: the answer the grown-up might type now opens nothing.
        EXPECT_FALSE(gate(game).script("answer"));
        game.run_seconds(1.0f);
        EXPECT_TRUE(game.engine().system().opened_urls().empty());
    }
}

TEST(GrownUpGate, EveryPanelLetsGoOfAPressUnderWayWithoutItsAction)
{
    // One finger rests on Play; a panel opens over it; the finger lifts under the panel.
    const struct {
        const char* panel;
        std::function<void(GameFixture&)> open;
        std::function<bool(GameFixture&)> is_open;
    } panels[] = {
        {"the gate", [](GameFixture& g) { g.tap(kStar); },
         [](GameFixture& g) { return gate(g).up(); }},
        {"the shelf",
         [](GameFixture& g) {
             tap_screen(g, {96, 540});
         },  // the jar
         [](GameFixture& g) { return candy::picture_shelf(g.engine()).is_open(); }},
        {"the exit dialog", [](GameFixture& g) { g.back_key(); },
         [](GameFixture& g) { return g.find("exit").position().x == 0; }},
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.panel);
        GameFixture game(no_ads());
        open_main_page(game);
        game.headless().touch_begin(1, kPlay);
        game.run_frames(3);
        p.open(game);
        ASSERT_TRUE(game.run_until([&] { return p.is_open(game); }, 0.5f));
        game.headless().touch_end(1);
        game.run_seconds(1.0f);
        EXPECT_FALSE(loading(game));
        EXPECT_EQ(game.scene(), "mainpage");
    }
}

// [SECTION] The gift box: a video only after a grown-up's answer, and a gift the child sees

TEST(GrownUpGate, TheGiftBoxPlaysAVideoOnlyAfterTheAnswerAndTheChildSeesItsGift)
{
    GameOptions o;
    o.ads = candy::ads::ad_config({{"video_seconds", 1.0}, {"close_after", nullptr}});
    o.engine.data_dir = std::filesystem::temp_directory_path() /
                        ("candy-gift-test-" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(*o.engine.data_dir);
    {
        GameFixture game(o);
        open_main_page(game);
        game.run_seconds(1.0f);  // the gift box has set itself up and a video has loaded
        GameObject& box = game.find("rewarded");
        ASSERT_TRUE(box.require<UIButton>().interactable);
        auto r = box.require<UIImage>().dump_state()["rect"].get<std::vector<float>>();
        ads::Simulation& sim = *ads::Simulation::of(game.engine());

        tap_screen(game, {r[0] + r[2] / 2, r[1] + r[3] / 2});
        ASSERT_TRUE(gate(game).up());
        EXPECT_EQ(gate(game).state()["for"], "rewarded video");
        EXPECT_NE(gate(game).state()["says"].get<std::string>().find("video ad"),
                  std::string::npos);
        game.run_seconds(1.0f);
        EXPECT_EQ(sim.showing(), std::nullopt);  // a child's tap plays nothing

        ASSERT_TRUE(gate(game).script("answer"));
        game.step();
        ASSERT_TRUE(sim.showing().has_value());
        game.run_seconds(1.2f);  // to the video's end; its gift waits until the video has gone
        EXPECT_FALSE(game.world().find_any("sticker1")->active_self());
        ASSERT_TRUE(sim.close_shown());
        ASSERT_TRUE(
            game.run_until([&] { return game.world().find_any("sticker1")->active_self(); }, 1.0f));
        EXPECT_TRUE(game.log().contains("a gift from a video: sticker1"));
        game.run_seconds(1.0f);
        EXPECT_EQ(game.find("sticker1").local_scale(), (Vec3{1, 1, 1}));
        EXPECT_FALSE(game.world().find_any("sticker2")->active_self());
        EXPECT_EQ(game.store().get_int(kVideoGiftsSetting), 1);
    }
    {
        GameFixture game(o);  // the next day: the sticker is still there, without a new pop
        open_main_page(game);
        EXPECT_TRUE(game.world().find_any("sticker1")->active_self());
        EXPECT_FALSE(game.world().find_any("sticker2")->active_self());
        EXPECT_FALSE(game.log().contains("a gift from a video: sticker1"));
    }
    std::filesystem::remove_all(*o.engine.data_dir);
}
