/*
 * Keeps the stickers in step with a stored count by comparing it with the number already shown.
 * What the store holds at the start appears at once, without a pop. After that a frame adds one
 * gift at most, so several earned together pop on in successive frames.
 */
#include "core/gift_stickers.hpp"

#include "core/stage.hpp"
#include "platform/input/input.hpp"
#include "platform/runtime/world.hpp"
#include "platform/store/store.hpp"
#include "platform/tween/tween.hpp"

#include <algorithm>
#include <string>

using namespace candy;

namespace {

constexpr float kPopSeconds = 0.6f;

std::string sticker_name(int n)
{
    return "sticker" + std::to_string(n);
}

}  // namespace

void GiftStickers::reflect(Reflect<GiftStickers>& r)
{
    r.check([](const GiftStickers& g, SceneCheck& check) {
        for (int n = 1; n <= kStickers; ++n)
            if (!g.object().find_child(sticker_name(n)))
                check.problem("no child \"" + sticker_name(n) + "\"");
        check.object("giftstar", "ParticleSystem");
        check.sound("giftsound");
    });
}

GameObject& GiftStickers::sticker(int n)
{
    GameObject* s = object().find_child(sticker_name(n));
    if (!s) throw SceneError("no sticker \"" + sticker_name(n) + "\" on " + object().name());
    return *s;
}

int GiftStickers::gifts() const
{
    // A negative count is taken as none; -1 would send the loop in on_update to sticker 0.
    return std::max(0, world().services().get<Store>().get_int(kVideoGiftsSetting));
}

void GiftStickers::on_start()
{
    shown_ = gifts();
    for (int n = 1; n <= kStickers; ++n) {
        GameObject& s = sticker(n);
        // Kept before a pop sets the scale to zero, as the tween's target.
        sizes_[n - 1] = s.local_scale();
        s.set_active(n <= shown_);
    }
}

void GiftStickers::on_update()
{
    const int now = gifts();
    if (now < shown_) {  // the parents' corner forgot the settings
        shown_ = now;
        // Falling from 12 to 10 hides nothing, as all eight are still earned; falling to 3 hides 4
        // to 8.
        for (int n = now + 1; n <= kStickers; ++n) sticker(n).set_active(false);
        return;
    }
    // A gift waits while anything lies over the game (the video itself, the gate, the shelf).
    if (now == shown_ || world().services().get<Input>().state().kept_from_game) return;
    ++shown_;
    // Gift 8 gives sticker 8, gift 9 sticker 1 again.
    const int n = (shown_ - 1) % kStickers + 1;
    GameObject& s = sticker(n);
    s.set_active(true);
    s.set_local_scale({0, 0, 0});
    tween_scale(s, {.to = sizes_[n - 1], .time = kPopSeconds});
    GameObject& star = find("giftstar");
    star.set_position(s.position());
    stage::sparkle(star);
    stage::play(find("giftsound"));
    log("a gift from a video: " + sticker_name(n));
}
