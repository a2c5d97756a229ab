#include "core/loading_bar.hpp"

#include "platform/render/ui.hpp"
#include "platform/runtime/world.hpp"
#include "platform/store/store.hpp"

using namespace candy;

void LoadingBar::reflect(Reflect<LoadingBar>& r)
{
    r.check([](const LoadingBar&, SceneCheck& check) { check.object("bar", "UIImage"); });
}

void LoadingBar::on_start()
{
    find("bar").require<UIImage>().set_fill_amount(0.0f);
    world().services().get<Store>().set_int("load", 0);
}

void LoadingBar::on_update()
{
    UIImage& bar = find("bar").require<UIImage>();
    if (bar.fill_amount() < 1.0f) bar.set_fill_amount(bar.fill_amount() + kFillStep);
    // Written again every frame until the scene changes; the next scene clears it at start.
    if (bar.fill_amount() >= 1.0f) world().services().get<Store>().set_int("load", 1);
}
