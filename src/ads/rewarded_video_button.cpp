/*
 * Offers a rewarded video from whichever of three providers has one ready. A second after the
 * start, set_up takes the primary network's shared video object, attaches handlers and asks both
 * networks for a video. on_update then turns readiness into the button's look, while a press goes
 * through the gate to show_first_ready_video. The three ways to a reward meet in give_gift.
 */
#include "ads/rewarded_video_button.hpp"

#include "ads/ad_callbacks.hpp"
#include "ads/ad_facade.hpp"
#include "ads/ad_shared.hpp"
#include "platform/render/ui.hpp"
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
    // Initialize_Things, RequestRewardBasedVideo and Load_FB_RewardedVideo are also used as
    // strings, by invoke and by the secondary callbacks' retry. Renaming one here needs the same
    // change there.
    r.field("placementId", &RewardedVideoButton::video_placement_)
        .op("Initialize_Things", &RewardedVideoButton::set_up)
        .op("RequestRewardBasedVideo", &RewardedVideoButton::request_primary_video)
        .op("Load_FB_RewardedVideo", &RewardedVideoButton::load_secondary_video)
        .op("Show_FB_RewardedVideo", &RewardedVideoButton::show_secondary_video)
        .op("is_Video_Loaded", &RewardedVideoButton::video_ready)
        .op("Show_Mediation_Rewarded_Ad", &RewardedVideoButton::show_first_ready_video)
        .op("Show_After_Gate", &RewardedVideoButton::show_after_gate)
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
    if (secondary_video_) {
        secondary_video_->dispose();
        secondary_video_.reset();
    }
}

RewardedVideoButton::~RewardedVideoButton()
{
    // Covers a component destroyed without on_destroy having run. After a normal on_destroy it
    // finds no handler ids and no secondary video, so the second pass changes nothing.
    on_destroy();
}

void RewardedVideoButton::detach()
{
    if (primary_video_)
        for (auto id : handlers_) primary_video_->remove_handler(id);
    handlers_.clear();
}

void RewardedVideoButton::set_up()
{
    primary_video_ = providers().primary->rewarded_video();
    detach();  // set-up runs once a button, but never leave a second set attached
    // The ids are kept so that detach can take these handlers off again. They go on before the
    // first request, so an event raised during it finds them.
    handlers_ = ad_callbacks::listen(*this, *primary_video_,
                                     ad_callbacks::rewarded_video_handlers<RewardedVideoButton>());
    request_primary_video();
    load_secondary_video();
    set_up_done_ = true;
}

// Child-directed like every request of the game.
void RewardedVideoButton::request_primary_video()
{
    // The pointer is null until set_up, and this is a named operation that may be called sooner;
    // such a call does nothing.
    if (primary_video_)
        primary_video_->load(ad_shared::child_directed_request(), AdFacade::rewarded_id);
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
    if (!set_up_done_) return;
    auto& button = object().require<candy::UIButton>();
    button.interactable = video_ready();
    object().require<candy::UIImage>().color = {1, 1, 1, button.interactable ? 1.0f : 0.6f};
    // A reward raises the flag and the request is made from here, a second later. Two rewards
    // before the same update still give one request.
    if (primary_reward_pending_) {
        primary_reward_pending_ = false;
        invoke("RequestRewardBasedVideo", 1.0f);
    }
}

bool RewardedVideoButton::video_ready()
{
    // The primary and the service are asked afresh, while the secondary is known by a flag that
    // its loaded callback raises and show_secondary_video lowers.
    if (primary_video_ && primary_video_->is_loaded()) return true;
    if (providers().video->is_ready(video_placement_)) return true;
    return secondary_video_loaded_;
}

// [SECTION] The press

void RewardedVideoButton::show_after_gate()
{
    // The answer can come after the button has gone, so the callback holds a ComponentRef and
    // skips the show when the reference yields null.
    candy::ComponentRef self(this);
    world().services().get<candy::System>().behind_gate(
        "rewarded video", "Next: a video ad, then a gift", [self] {
            if (auto* button = self.as<RewardedVideoButton>()) button->show_first_ready_video();
        });
}

void RewardedVideoButton::show_first_ready_video()
{
    // Readiness is tested anew, since it may have changed while the gate was up. The secondary
    // goes first, then the primary, then the service: with the first two loaded, the secondary
    // plays and the primary is left alone. With none ready nothing happens.
    if (secondary_video_loaded_) {
        show_secondary_video();
    } else if (primary_video_ && primary_video_->is_loaded()) {
        primary_video_->show();  // the next request follows its reward (or a failure)
    } else if (providers().video->is_ready(video_placement_)) {
        start(wait_for_video_service());
    }
}

candy::Sequence RewardedVideoButton::wait_for_video_service()
{
    while (!providers().video->is_ready(video_placement_)) co_await candy::next_frame();
    candy::ads::VideoService& video = *providers().video;
    auto content = video.content(video_placement_);
    // A ready placement may still have no content, or none that can be shown; the sequence then
    // ends with no video and no gift.
    if (content && content->showable) {
        candy::ComponentRef self(this);
        video.show(*content, [self](candy::ads::ShowResult result) {
            if (auto* button = self.as<RewardedVideoButton>())
                button->video_service_finished(result);
        });
    }
}

void RewardedVideoButton::video_service_finished(candy::ads::ShowResult result)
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

void RewardedVideoButton::on_video_loaded(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoLoaded event received");
}

void RewardedVideoButton::on_video_failed_to_load(const void*, const AdEventData& args)
{
    log("HandleRewardBasedVideoFailedToLoad event received with message: " + args.message);
    if (reachable()) invoke("RequestRewardBasedVideo", 5.0f);
}

void RewardedVideoButton::on_video_opened(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoOpened event received");
}

void RewardedVideoButton::on_video_started(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoStarted event received");
}

void RewardedVideoButton::on_video_rewarded(const void*, const AdEventData&)
{
    primary_reward_pending_ = true;
    give_gift("the primary network");
}

void RewardedVideoButton::on_video_closed(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoClosed event received");
}

void RewardedVideoButton::on_video_left_app(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoLeftApplication event received");
}

// [SECTION] Secondary rewarded video

void RewardedVideoButton::load_secondary_video()
{
    auto ad = providers().secondary->create_rewarded_video_ad(AdFacade::secondary_rewarded_id);
    // The member names this ad before the callbacks are set and before load, so an event finds it
    // in place. Assigning also drops the button's hold on the ad of an earlier load.
    secondary_video_ = ad;
    ad->register_with(object());
    ad->set_callbacks(ad_callbacks::secondary(
        *this, ad,
        {.name = "RewardedVideo ad",
         .closed_line = "Rewarded video ad did close.",
         .current = &RewardedVideoButton::secondary_video_,
         .retry = "Load_FB_RewardedVideo",
         .loaded = [](RewardedVideoButton& c) { c.secondary_video_loaded_ = true; },
         .closed = [](RewardedVideoButton& c) { c.give_gift("the secondary network"); }}));
    ad->load(ad_shared::child_directed_request());
}

void RewardedVideoButton::show_secondary_video()
{
    if (!secondary_video_loaded_) {
        log("Ad not loaded. Click load to request an ad.");
        return;
    }
    if (secondary_video_) secondary_video_->show();
    // Lowered at once, so a second press does not show the same ad again. The load five seconds
    // later makes a new ad, whose loaded callback raises the flag.
    secondary_video_loaded_ = false;
    invoke("Load_FB_RewardedVideo", 5.0f);
}
