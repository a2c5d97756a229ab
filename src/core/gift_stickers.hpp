// The gifts that watched videos have given the child (kVideoGiftsSetting, counted by the
// rewarded-video button), shown as stickers on the main page's title sign: "sticker1" to
// "sticker8", children of the component's object, stuck on in that order. A gift given while the
// video is on screen shows once the screen is the game's again: the sticker pops on with the
// "giftstar" sparkle and the "giftsound" chime. Past the eighth, a new gift pops on the sticker
// it comes round to again, so every gift is seen.
#pragma once

#include "platform/runtime/component.hpp"

#include <array>

class GiftStickers : public candy::Component {
public:
    static constexpr const char* kTypeName = "GiftStickers";
    static void reflect(candy::Reflect<GiftStickers>& r);
    static constexpr int kStickers = 8;

    void on_start() override;
    void on_update() override;

private:
    candy::GameObject& sticker(int n);  // 1..kStickers
    int gifts() const;

    int shown_ = 0;                               // the gifts shown so far
    std::array<candy::Vec3, kStickers> sizes_{};  // each sticker's size in the scene
};
