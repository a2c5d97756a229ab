#include "core/main_page.hpp"

#include "core/exit_dialog.hpp"
#include "core/links.hpp"
#include "core/shelf.hpp"
#include "core/sprite_button.hpp"
#include "core/stage.hpp"
#include "platform/audio/audio.hpp"
#include "platform/engine/engine.hpp"
#include "platform/input/input.hpp"
#include "platform/render/renderers.hpp"
#include "platform/render/ui.hpp"
#include "platform/store/store.hpp"
#include "platform/system/system.hpp"
#include "platform/text/words.hpp"
#include "platform/tween/tween.hpp"

using namespace candy;

// The ads are the ads layer's, above the core: the main page asks the ads object by name, as a
// scene's buttons do.
constexpr const char* kAdsObject = "ads";

void MainPage::reflect(Reflect<MainPage>& r)
{
    r.op("loadscene", &MainPage::play)
        .op("rateus", &MainPage::open_store_page)
        .op("moregames", &MainPage::open_developer_page)
        .op("PrivacyPolicy", &MainPage::open_privacy_policy)
        .op("shelf", &MainPage::open_shelf)
        .op("parents", &MainPage::open_parents_corner);
    r.check([](const MainPage& m, SceneCheck& check) {
        if (m.object().child_count() < 2) check.problem("no loading panel (a second child)");
        check.object("Tital", "SpriteRenderer");
        check.object("Play", "SpriteRenderer");
        check.object("Play", "SpriteButton");
        check.sound("bgsound");
        check.sound("click");
    });
}

void MainPage::on_start()
{
    object().child(1).set_active(false);
    world().services().get<Store>().set_int("load", 0);
    find(kAdsObject).send("Hide_Banner");
    stage::pulse(find("Tital"));
    tween_move(find("Play"), {.to = {0.04f, 0.29f, 0}, .axes = Axes::XY});
    stage::pulse(find("Play"));
    show_jar();
    // Later visits find the music playing and leave it alone.
    AudioSource& music = find("bgsound").require<AudioSource>();
    if (!music.is_playing()) music.play();
}

void MainPage::on_update()
{
    stage::leave_when_loaded(world(), "kitchenScene");
}

// No guard: every press starts another copy, and each shows the panel and asks for an ad.
Sequence MainPage::play()
{
    stage::play(find("click"));
    co_await wait(0.3f);
    object().child(1).set_active(true);
    leave_page();
    find(kAdsObject).send("Show_Interstatial");
}

// Behind the loading screen the page is on its way to the kitchen: a tap there reaches the
// page's buttons under it (the UI covers no world button), so all but Play, which asks again at
// each press, are switched off (no link's gate comes up over the loading screen), and the exit
// dialog goes off stage. As a panel over the game does, the loading screen takes the touches of
// the frame it comes up in: a press under way on the page is let go, not finished behind it.
void MainPage::leave_page()
{
    world().services().get<Input>().state().kept_from_game = true;
    world().for_each_component<SpriteButton>([](SpriteButton& b) {
        if (b.object().name() == "Play") return;
        b.let_go();
        b.set_enabled(false);
    });
    if (auto* exit = object().get<ExitDialog>()) exit->page_leaves();
}

void MainPage::open_store_page()
{
    world().services().get<System>().open_url(links::store_page());
}
void MainPage::open_developer_page()
{
    world().services().get<System>().open_url(links::developer_page());
}
void MainPage::open_privacy_policy()
{
    world().services().get<System>().open_url(
        links::privacy_policy(world().services().get<Words>().language()));
}
void MainPage::open_parents_corner()
{
    World& w = world();
    w.services().get<System>().behind_gate("parents' corner", "Next: the parents' corner",
                                           [&w] { w.load_scene("parents"); });
}
void MainPage::open_shelf()
{
    stage::play(find("click"));
    world().services().get<PictureShelf>().open();
}

// The jar shows what is in it: the newest candies kept, small, newest in front, behind its
// see-through glass; and its empty glass before the first.
void MainPage::show_jar()
{
    GameObject* jar = world().find("Jar");
    auto* glass = jar ? jar->get<UIImage>() : nullptr;
    if (!glass) return;
    const std::vector<Album::Picture> kept = world().services().get<Engine>().album().pictures();
    glass->sprite = kept.empty() ? "jar_empty" : "jar";
    for (std::size_t i = 0; i < kJarCandies; ++i) {
        GameObject* slot = world().find("jar_candy" + std::to_string(i + 1));
        auto* image = slot ? slot->get<UIImage>() : nullptr;
        if (!image) continue;
        image->set_enabled(i < kept.size());
        if (i >= kept.size()) continue;
        image->collection = kPictureFileCollection;
        image->sprite = picture_file_sprite(kept[i].file.string());
    }
}

std::optional<HintStep> MainPage::next_step() const
{
    if (object().child(1).active_self()) return std::nullopt;  // on the way to the kitchen
    // The exit dialog switches Play off while it is open.
    return tap_on(find_or_null("Play"));
}
