#include "core/exit_dialog.hpp"

#include "core/links.hpp"
#include "core/sprite_button.hpp"
#include "platform/input/input.hpp"
#include "platform/render/renderers.hpp"
#include "platform/render/ui.hpp"
#include "platform/runtime/world.hpp"
#include "platform/system/system.hpp"

using namespace candy;

void ExitDialog::reflect(Reflect<ExitDialog>& r)
{
    r.op("exit_btns", &ExitDialog::choose);
    r.check([](const ExitDialog&, SceneCheck& check) {
        check.object("exit");
        for (const char* name : {"Play", "Rate", "More"}) check.object(name, "SpriteButton");
    });
}

// Held, not just pressed: the dialog is put back in the middle every frame the key is down,
// until the page is on its way to the kitchen (its loading panel, the second child of this
// object, is up).
void ExitDialog::on_update()
{
    if (object().child_count() > 1 && object().child(1).active_self()) return page_leaves();
    InputState& in = world().services().get<Input>().state();
    if (!in.back_held) return;
    in.kept_from_game =
        true;  // the dialog has the screen: a tap of the same moment is its, not the page's
    find("exit").set_position({0, 0, 0});
    show_dim(true);
    find("Play").require<SpriteButton>().set_enabled(false);
}

// The dark layer under the dialog: on while it is open, so the page behind steps back. Its
// collider stands between the dialog's buttons and the page's, so a tap beside the dialog
// reaches nothing behind it. The page's own star and grid buttons sit just below the dialog's;
// they are drawn greyed meanwhile so they read as part of the page behind, not as a second pair.
// The candy jar, the parents' padlock and the gift of the rewarded video are screen buttons,
// drawn over every world sprite and so over the dim and the dialog itself (the jar across its
// left edge): they are away while it is open. The gift keeps running, only unseen and deaf, as
// it keeps watching for a video to be ready.
void ExitDialog::show_dim(bool on)
{
    if (GameObject* dim = find("exit").find_child("exitdim")) dim->set_active(on);
    for (const char* name : {"Rate", "More"})
        if (auto* sprite = find(name).get<SpriteRenderer>()) sprite->muted = on;
    for (const char* name : {"Jar", "Parents"})
        if (GameObject* button = world().find_path(name)) button->set_active(!on);
    if (GameObject* gift = world().find_path("rewarded")) {
        if (auto* image = gift->get<UIImage>()) image->set_enabled(!on);
        if (auto* button = gift->get<UIButton>()) button->set_enabled(!on);
    }
}

// Under the loading screen and the ad after it nobody sees the dialog, and its door there would
// quit the game: it goes off stage, as button 3 puts it.
void ExitDialog::page_leaves()
{
    GameObject& exit = find("exit");
    if (exit.position() == Vec3{8, 0, 0}) return;
    exit.set_position({8, 0, 0});
    show_dim(false);
}

void ExitDialog::choose(int button)
{
    System& system = world().services().get<System>();
    switch (button) {
        case 1:
            log("rate");
            system.open_url(links::store_page());
            break;
        case 2:
            log("no");
            system.quit();
            break;
        case 3:
            log("nthng");
            // Out of sight to the right; the camera shows x up to about 2.8.
            find("exit").set_position({8, 0, 0});
            show_dim(false);
            for (const char* name : {"Play", "Rate", "More"})
                find(name).require<SpriteButton>().set_enabled(true);
            break;
        case 4:
            log("more");
            system.open_url(links::developer_page());
            break;
        default:
            break;
    }
}
