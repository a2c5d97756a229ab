// The panels the game puts over everything: the topmost takes the frame's input first, before
// the frame hooks (the ads), and is drawn last, over the ads' overlays; the topmost goes first
// when the scene goes or a full-screen ad comes up; a fault in one is logged with its name and
// the frame goes on.
#include "platform/engine/engine.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace candy;
namespace fs = std::filesystem;

namespace {

class Recorder : public Panel {
public:
    Recorder(std::string name, std::vector<std::string>& seen) : name_(std::move(name)), seen_(seen)
    {
    }
    void handle_input(InputState&, const SafeFrame&, double) override
    {
        seen_.push_back(name_ + " input");
        if (fail) throw std::runtime_error("a fault");
    }
    void overlay(DrawList&) const override { seen_.push_back(name_ + " drawn"); }
    void close_for(const std::string& why) override { seen_.push_back(name_ + " closed, " + why); }
    bool fail = false;

private:
    std::string name_;
    std::vector<std::string>& seen_;
};

TEST(Panels, RunTopmostFirstOverTheAdsAndGoTopmostFirst)
{
    const fs::path dir =
        fs::temp_directory_path() / ("candy-panels-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes/next.json") << R"({"objects": []})";
    std::vector<std::string> seen;
    {
        const ComponentRegistry registry;
        Engine engine(EngineOptions{.assets = dir, .registry = &registry, .echo_log = false});
        engine.add_frame_hook([&](float) { seen.push_back("ads clock"); });
        engine.add_overlay_hook([&](DrawList&) { seen.push_back("ads drawn"); });
        auto shelf = std::make_unique<Recorder>("shelf", seen);
        Recorder& lower = *shelf;
        engine.add_panel("candy shelf", std::move(shelf));
        engine.add_panel("grown-up gate", std::make_unique<Recorder>("gate", seen));

        engine.frame(1.0f / 60);
        engine.draw_list();
        EXPECT_EQ(seen, (std::vector<std::string>{"gate input", "shelf input", "ads clock",
                                                  "ads drawn", "shelf drawn", "gate drawn"}));

        seen.clear();
        engine.full_screen_ad_opens();
        engine.world().load_scene_now("next");
        EXPECT_EQ(seen,
                  (std::vector<std::string>{
                      "gate closed, an ad came up", "shelf closed, an ad came up",
                      "gate closed, its scene has gone", "shelf closed, its scene has gone"}));

        seen.clear();
        lower.fail = true;
        engine.frame(1.0f / 60);
        EXPECT_EQ(seen, (std::vector<std::string>{"gate input", "shelf input", "ads clock"}));
        EXPECT_TRUE(engine.log().contains("error in world.candy shelf: a fault"));
    }
    fs::remove_all(dir);
}

}  // namespace
