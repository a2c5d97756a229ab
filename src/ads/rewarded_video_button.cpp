#include "ads/rewarded_video_button.hpp"

#include "ads/ad_callbacks.hpp"
#include "ads/ad_facade.hpp"
#include "ads/ad_text.hpp"
#include "platform/render/render.hpp"
#include "platform/runtime/world.hpp"
#include "platform/store/store.hpp"
#include "platform/system/system.hpp"

using candy::ads::AdEvent;
using candy::ads::AdEventData;

namespace {

void check(const RewardedVideoButton& c, candy::SceneCheck& s)
{
    s.object(c.object().name(), "UIButton");
    s.object(c.object().name(), "UIImage");
}

}  // namespace

void RewardedVideoButton::reflect(candy::Reflect<RewardedVideoButton>& r)
{
    r.field("placementId", &RewardedVideoButton::placementId)
        .op("Initialize_Things", &RewardedVideoButton::Initialize_Things)
        .op("RequestRewardBasedVideo", &RewardedVideoButton::RequestRewardBasedVideo)
        .op("Load_FB_RewardedVideo", &RewardedVideoButton::Load_FB_RewardedVideo)
        .op("Show_FB_RewardedVideo", &RewardedVideoButton::Show_FB_RewardedVideo)
        .op("is_Video_Loaded", &RewardedVideoButton::is_Video_Loaded)
        .op("Show_Mediation_Rewarded_Ad", &RewardedVideoButton::Show_Mediation_Rewarded_Ad)
        .op("Show_After_Gate", &RewardedVideoButton::Show_After_Gate)
        .check(&check);
}

// [SECTION] Life

candy::ads::Providers& RewardedVideoButton::providers() const
{
    return candy::ads::providers(world());
}

bool RewardedVideoButton::reachable() const
{
    return world().services().get<candy::System>().reachable();
}

void RewardedVideoButton::on_start()
{
    invoke("Initialize_Things", 1.0f);
}

// Gone with its scene: its handlers leave the shared rewarded-video object, and its secondary
// video is released (it reports nothing more anyway, its object being gone).
void RewardedVideoButton::on_destroy()
{
    detach();
    if (rewardedVideoAd) {
        rewardedVideoAd->dispose();
        rewardedVideoAd.reset();
    }
}

RewardedVideoButton::~RewardedVideoButton()
{
    on_destroy();
}

void RewardedVideoButton::detach()
{
    if (rewardBasedVideo)
        for (auto id : handlers_) rewardBasedVideo->remove_handler(id);
    handlers_.clear();
}

void RewardedVideoButton::Initialize_Things()
{
    rewardBasedVideo = providers().primary->rewarded_video();
    detach();  // set-up runs once a button, but never leave a second set attached
    handlers_ = ad_callbacks::listen(*this, *rewardBasedVideo,
                                     ad_callbacks::rewarded_video_handlers<RewardedVideoButton>());
    RequestRewardBasedVideo();
    Load_FB_RewardedVideo();
    is_initialzed = true;
}

// Child-directed like every request of the game.
void RewardedVideoButton::RequestRewardBasedVideo()
{
    if (rewardBasedVideo)
        rewardBasedVideo->load(ads_text::child_directed_request(), AdFacade::rewarded_id);
}

// [SECTION] Per frame
//
//   frame  | readiness            | interactable | image alpha
//   -------+----------------------+--------------+------------
//   < 1 s  | (not set up yet)     | as the scene | as the scene
//   any    | none ready           | false        | 0.6
//   any    | one ready this frame | true         | 1.0   (same frame)
void RewardedVideoButton::on_update()
{
    if (!is_initialzed) return;
    auto& button = object().require<candy::UIButton>();
    button.interactable = is_Video_Loaded();
    object().require<candy::UIImage>().color = {1, 1, 1, button.interactable ? 1.0f : 0.6f};
    if (admob_reward) {
        admob_reward = false;
        invoke("RequestRewardBasedVideo", 1.0f);
    }
}

bool RewardedVideoButton::is_Video_Loaded()
{
    if (rewardBasedVideo && rewardBasedVideo->is_loaded()) return true;
    if (providers().video->is_ready(placementId)) return true;
    return isLoaded;
}

// [SECTION] The press

void RewardedVideoButton::Show_After_Gate()
{
    candy::ComponentRef self(this);
    world().services().get<candy::System>().behind_gate(
        "rewarded video", "Next: a video ad, then a gift", [self] {
            if (auto* button = self.as<RewardedVideoButton>()) button->Show_Mediation_Rewarded_Ad();
        });
}

void RewardedVideoButton::Show_Mediation_Rewarded_Ad()
{
    if (isLoaded) {
        Show_FB_RewardedVideo();
    } else if (rewardBasedVideo && rewardBasedVideo->is_loaded()) {
        rewardBasedVideo->show();  // the next request follows its reward (or a failure)
    } else if (providers().video->is_ready(placementId)) {
        start(WaitForAd());
    }
}

candy::Sequence RewardedVideoButton::WaitForAd()
{
    while (!providers().video->is_ready(placementId)) co_await candy::next_frame();
    candy::ads::VideoService& video = *providers().video;
    auto content = video.content(placementId);
    if (content && content->showable) {
        candy::ComponentRef self(this);
        video.show(*content, [self](candy::ads::ShowResult result) {
            if (auto* button = self.as<RewardedVideoButton>()) button->AdFinished(result);
        });
    }
}

void RewardedVideoButton::AdFinished(candy::ads::ShowResult result)
{
    if (result == candy::ads::ShowResult::Finished) give_gift("the video-ads service");
}

void RewardedVideoButton::give_gift(const char* from)
{
    candy::Store& store = world().services().get<candy::Store>();
    store.set_int(candy::kVideoGiftsSetting, store.get_int(candy::kVideoGiftsSetting) + 1);
    log(std::string("rewarded video: a gift for the child, from ") + from);
}

// [SECTION] Primary rewarded video's events

void RewardedVideoButton::HandleRewardBasedVideoLoaded(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoLoaded event received");
}

void RewardedVideoButton::HandleRewardBasedVideoFailedToLoad(const void*, const AdEventData& args)
{
    log("HandleRewardBasedVideoFailedToLoad event received with message: " + args.message);
    if (reachable()) invoke("RequestRewardBasedVideo", 5.0f);
}

void RewardedVideoButton::HandleRewardBasedVideoOpened(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoOpened event received");
}

void RewardedVideoButton::HandleRewardBasedVideoStarted(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoStarted event received");
}

void RewardedVideoButton::HandleRewardBasedVideoRewarded(const void*, const AdEventData&)
{
    admob_reward = true;
    give_gift("the primary network");
}

void RewardedVideoButton::HandleRewardBasedVideoClosed(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoClosed event received");
}

void RewardedVideoButton::HandleRewardBasedVideoLeftApplication(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoLeftApplication event received");
}

// [SECTION] Secondary rewarded video

void RewardedVideoButton::Load_FB_RewardedVideo()
{
    auto ad = providers().secondary->create_rewarded_video_ad(AdFacade::fb_rewarded_id);
    rewardedVideoAd = ad;
    ad->register_with(object());
    ad->set_callbacks(ad_callbacks::secondary(
        *this, ad,
        {.name = "RewardedVideo ad",
         .closed_line = "Rewarded video ad did close.",
         .current = &RewardedVideoButton::rewardedVideoAd,
         .retry = "Load_FB_RewardedVideo",
         .loaded = [](RewardedVideoButton& c) { c.isLoaded = true; },
         .closed = [](RewardedVideoButton& c) { c.give_gift("the secondary network"); }}));
    ad->load();
}

void RewardedVideoButton::Show_FB_RewardedVideo()
{
    if (!isLoaded) {
        log("Ad not loaded. Click load to request an ad.");
        return;
    }
    if (rewardedVideoAd) rewardedVideoAd->show();
    isLoaded = false;
    invoke("Load_FB_RewardedVideo", 5.0f);
}
