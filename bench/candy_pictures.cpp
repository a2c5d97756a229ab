// The candies kept as pictures: the time to paint and write one (the decoration stage's candy,
// 512 x 512, through the software painter), and the shelf's opening with sixty on it (reading
// the shelf, then the first page painted as the screen shows it). Figures, not assertions:
//   build-release/bench/candy_pictures [rounds]
#include "app/game.hpp"
#include "core/panels.hpp"
#include "platform/backend/sdl/sdl_backend.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

using Clock = std::chrono::steady_clock;

static double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    auto folder = std::filesystem::temp_directory_path() /
                  ("candy-pictures-bench-" + std::to_string(std::random_device{}()));
    candy::GameSetup setup;
    setup.engine.assets = CANDY_ASSETS_DIR;
    setup.engine.data_dir = folder;
    setup.engine.echo_log = false;
    auto engine = candy::make_game(setup);
    engine->set_picture_painter(candy::sdl_picture_painter());
    candy::Headless headless(*engine);
    auto shot = candy::sdl_screenshot_writer();
    engine->start("decoration");
    headless.run_seconds(1.0f);

    // The candy as the stage frames it: its body and stick, about 4.4 units across.
    std::vector<std::string> names = {"bg", "stick", "fillcandy"};
    double paint = 0, write = 0;
    for (int i = 0; i < 60 + rounds; ++i) {
        std::string error;
        if (!engine->keep_picture(candy::only_objects(engine->draw_list(), names), {0.62f, 0.6f},
                                  2.4f, 512, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        if (i >= 60) {  // the album full: each keep also lets the oldest go
            paint += engine->last_picture_times().first;
            write += engine->last_picture_times().second;
        }
    }
    std::printf("one picture: paint %.2f ms, write %.2f ms (mean of %d, album full at %zu)\n",
                paint * 1000 / rounds, write * 1000 / rounds, rounds,
                engine->album().pictures().size());

    double open = 0, first_page = 0;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        candy::picture_shelf(*engine).open();
        auto t1 = Clock::now();
        headless.step();
        std::string error;
        // A fresh writer each time: nothing of the last opening is kept.
        auto writer = candy::sdl_screenshot_writer();
        writer(engine->draw_list(), 720, 1280, folder / "shelf.png", engine->art(), error);
        auto t2 = Clock::now();
        candy::picture_shelf(*engine).close();
        headless.step();
        open += ms(t1 - t0);
        first_page += ms(t2 - t1);
    }
    std::printf(
        "shelf with %zu pictures: opening %.2f ms, first page painted %.2f ms (mean of %d)\n",
        engine->album().pictures().size(), open / rounds, first_page / rounds, rounds);

    // A folder of far more pictures than the game keeps (copied in by hand, or kept by an older
    // build): what reading the shelf costs then, each file a copy of a real candy.
    const auto one = engine->album().pictures().front().file;
    for (int files : {500, 2000, 10000}) {
        const auto many = folder / ("many-" + std::to_string(files));
        std::filesystem::create_directories(many);
        for (int i = 1; i <= files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "candy-%06d.png", i);
            std::filesystem::copy_file(one, many / name);
        }
        candy::Album album(many);
        std::size_t shelf = 0, all = 0;
        auto t0 = Clock::now();
        for (int i = 0; i < 5; ++i) shelf = album.pictures().size();
        auto t1 = Clock::now();
        for (int i = 0; i < 5; ++i) all = album.pictures(files).size();
        auto t2 = Clock::now();
        std::printf(
            "a folder of %d pictures of %ju KB: the shelf (%zu) read in %.2f ms, every "
            "picture (%zu) in %.2f ms (mean of 5)\n",
            files, static_cast<std::uintmax_t>(std::filesystem::file_size(one) / 1024), shelf,
            ms(t1 - t0) / 5, all, ms(t2 - t1) / 5);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
