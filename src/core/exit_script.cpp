#include "core/exit_script.hpp"

#include "core/SpriteButton.hpp"
#include "core/links.hpp"
#include "platform/input/input.hpp"
#include "platform/system/system.hpp"

using namespace candy;

void exit_script::reflect(Reflect<exit_script>& r)
{
    r.op("exit_btns", &exit_script::exit_btns);
    r.check([](const exit_script&, SceneCheck& check) {
        check.object("exit");
        for (const char* name : {"Play", "Rate", "More"}) check.object(name, "SpriteButton");
    });
}

// Held, not just pressed: the dialog is put back in the middle every frame the key is down.
void exit_script::on_update()
{
    if (!world().services().get<Input>().state().back_held) return;
    find("exit").set_position({0, 0, 0});
    find("Play").require<SpriteButton>().set_enabled(false);
}

void exit_script::exit_btns(int btn)
{
    System& system = world().services().get<System>();
    switch (btn) {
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
