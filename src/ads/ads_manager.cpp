/*
 * Serves the facade's ad requests through three providers: a primary network, a secondary network
 * and a video service. on_create settles which manager is live, and on_start initializes the
 * primary network and the video service and begins the first loads. After that, showing an
 * interstitial or a rewarded video also starts or schedules the load of the next one, while a
 * banner request creates and loads its banner on the spot. Provider events come back to handlers
 * that log, update the secondary interstitial's flags or retry a load. Primary ads sit in
 * class-wide pointers, secondary ones in the manager itself.
 */
#include "ads/ads_manager.hpp"

#include "ads/ad_callbacks.hpp"
#include "ads/ad_facade.hpp"
#include "ads/ad_shared.hpp"
#include "platform/runtime/world.hpp"
#include "platform/system/system.hpp"

using candy::ads::AdEvent;
using candy::ads::AdEventData;
using candy::ads::BannerEdge;
using candy::ads::BannerPlace;
using candy::ads::BannerSize;

// The delayed loads further down name their method by these strings: "Load_Interstitial" and
// "FB_LoadInterstitial" are passed to invoke, so a name changed here must be changed there too.
void AdsManager::reflect(candy::Reflect<AdsManager>& r)
{
    r.field("placementId", &AdsManager::video_placement)
        .op("Banner_Default", &AdsManager::preload_banner)
        .op("Banner_Top_Smart", &AdsManager::banner_top_smart)
        .op("Banner_Bottom_Smart", &AdsManager::banner_bottom_smart)
        .op("Banner_Top_Left", &AdsManager::banner_top_left)
        .op("Banner_Top_Right", &AdsManager::banner_top_right)
        .op("Banner_Top_Center", &AdsManager::banner_top_center)
        .op("Banner_Bottom_Left", &AdsManager::banner_bottom_left)
        .op("Banner_Bottom_Center", &AdsManager::banner_bottom_center)
        .op("Banner_Bottom_Right", &AdsManager::banner_bottom_right)
        .op("Hide_Banner", &AdsManager::hide_banner)
        .op("Hide_FB_Banner", &AdsManager::remove_secondary_banner)
        .op("Load_Interstitial", &AdsManager::load_primary_interstitial)
        .op("Show_Admob_Interstatial", &AdsManager::show_primary_interstitial)
        .op("Load_RewardBasedVideo", &AdsManager::load_rewarded_video)
        .op("Show_Rewarded_Video", &AdsManager::show_rewarded_video)
        .op("is_reward_loaded", &AdsManager::rewarded_video_loaded)
        .op("FB_Banner_Top", &AdsManager::secondary_banner_top)
        .op("FB_Banner_Bottom", &AdsManager::secondary_banner_bottom)
        .op("ShowMediationBanner_Top", &AdsManager::mediation_banner_top)
        .op("ShowMediationBanner_Bottom", &AdsManager::mediation_banner_bottom)
        .op("FB_LoadInterstitial", &AdsManager::load_secondary_interstitial)
        .op("FB_ShowInterstitial", &AdsManager::show_secondary_interstitial)
        .op("ShowMediationInterstatial", &AdsManager::show_mediation_interstitial)
        .op("Show_Zelvo_Video_Ad", &AdsManager::show_video_ad);
}

// [SECTION] Life

AdsManager* AdsManager::instance()
{
    // A manager whose object is already marked destroyed counts as gone, even while the pointer to
    // it is still set.
    return instance_ && !instance_->object().destroyed() ? instance_ : nullptr;
}

// The class-wide ads belong to the live manager's providers: they go with it. A world torn
// down without destroy calls (the end of a run, a test) takes its manager with it too.
AdsManager::~AdsManager()
{
    on_destroy();
}

void AdsManager::on_destroy()
{
    // A duplicate that goes must not release the ads the live manager is using. This also makes
    // the second call, from the destructor after an ordinary destroy, do nothing.
    if (instance_ != this) return;
    instance_ = nullptr;
    primary_banner.reset();
    primary_interstitial.reset();
    primary_video.reset();
}

void AdsManager::on_create()
{
    // Another game's manager (a second engine in the same program) is no reason to go.
    if (AdsManager* live = instance(); live && live != this && &live->world() == &world()) {
        world().destroy(object());  // a later scene's duplicate ads object, facade and all
        return;
    }
    // Only the manager that stays is kept across scene loads; a duplicate has returned above.
    world().keep_across_loads(object());
    instance_ = this;
}

void AdsManager::on_start()
{
    // A manager that is not the live one must not initialize the providers or replace the shared
    // ads.
    if (instance_ != this) return;
    candy::ads::Providers& p = providers();
    // The shared ids are written by AdFacade::on_create, so a facade must have been created before
    // this runs; otherwise they are still empty.
    p.primary->initialize(AdFacade::app_id);
    p.video->initialize(AdFacade::video_game_id, false, ad_shared::child_directed_request());
    load_primary_interstitial();
    // Only fetches the video object. Until this line has run primary_video is null, and the
    // rewarded-video methods do nothing.
    primary_video = p.primary->rewarded_video();
    load_secondary_interstitial();
    preload_banner();
}

candy::ads::Providers& AdsManager::providers() const
{
    return candy::ads::providers(world());
}

// Asked only after a failed primary interstitial load, to decide whether a retry is worth
// scheduling.
bool AdsManager::reachable() const
{
    return world().services().get<candy::System>().reachable();
}

// [SECTION] Primary banners

void AdsManager::request_banner(BannerSize size, BannerPlace place, bool hide_previous)
{
    // The replaced banner is destroyed as well as hidden: nothing listens to it any more, and
    // keeping every hidden banner would grow without bound over a long play.
    if (primary_banner) {
        // Only the hide depends on the flag; the old banner is destroyed either way, before the
        // pointer to it is overwritten.
        if (hide_previous) primary_banner->hide();
        primary_banner->destroy();
    }
    primary_banner = providers().primary->create_banner(AdFacade::banner_id, size, place);
    primary_banner->load(ad_shared::child_directed_request());
}

void AdsManager::preload_banner()
{
    request_banner(BannerSize::Standard, BannerPlace::TopLeft, false);
    // request_banner has just put the new banner in primary_banner, so this hides the preloaded
    // one, not its predecessor.
    primary_banner->hide();
}

void AdsManager::banner_top_smart()
{
    request_banner(BannerSize::Smart, BannerPlace::Top, true);
}
void AdsManager::banner_bottom_smart()
{
    request_banner(BannerSize::Smart, BannerPlace::Bottom, true);
}
void AdsManager::banner_top_left()
{
    request_banner(BannerSize::Standard, BannerPlace::TopLeft, true);
}
void AdsManager::banner_top_right()
{
    request_banner(BannerSize::Standard, BannerPlace::TopRight, true);
}
void AdsManager::banner_top_center()
{
    request_banner(BannerSize::Standard, BannerPlace::Top, true);
}
void AdsManager::banner_bottom_left()
{
    request_banner(BannerSize::Standard, BannerPlace::BottomLeft, true);
}
void AdsManager::banner_bottom_center()
{
    request_banner(BannerSize::Standard, BannerPlace::Bottom, true);
}
void AdsManager::banner_bottom_right()
{
    request_banner(BannerSize::Standard, BannerPlace::BottomRight, true);
}

// Keeps the hidden banner in primary_banner; the next banner request destroys and replaces it.
// Does nothing if no banner was ever requested.
void AdsManager::hide_banner()
{
    if (primary_banner) primary_banner->hide();
}

void AdsManager::remove_secondary_banner()
{
    if (secondary_banner) {
        secondary_banner->dispose();
        // Emptying the pointer matters as well as the dispose: the loaded callback in
        // show_secondary_banner checks it before showing anything.
        secondary_banner.reset();
    }
}

// [SECTION] Primary interstitial

void AdsManager::load_primary_interstitial()
{
    // Each load makes a new ad and drops the class-wide reference to the one before, so is_loaded
    // answers for the newest ad only.
    primary_interstitial = providers().primary->create_interstitial(AdFacade::interstitial_id);
    using H = ad_callbacks::Handler<AdsManager>;
    // The handlers are attached before load is called, so that no event of this load can come too
    // early for them.
    ad_callbacks::listen(
        *this, *primary_interstitial,
        std::array{
            H{AdEvent::Loaded, &AdsManager::on_interstitial_loaded, "HandleOnAdLoaded"},
            H{AdEvent::FailedToLoad, &AdsManager::on_interstitial_failed_to_load,
              "HandleOnAdFailedToLoad"},
            H{AdEvent::Opening, &AdsManager::on_interstitial_opened, "HandleOnAdOpened"},
            H{AdEvent::Closed, &AdsManager::on_interstitial_closed, "HandleOnAdClosed"},
            H{AdEvent::LeavingApplication, &AdsManager::on_interstitial_left_app,
              "HandleOnAdLeavingApplication"},
        });
    primary_interstitial->load(ad_shared::child_directed_request());
}

void AdsManager::show_primary_interstitial()
{
    // With nothing loaded the request is dropped: it is not queued, and no new load is started
    // from here.
    if (primary_interstitial && primary_interstitial->is_loaded()) {
        primary_interstitial->show();
        // The next ad is loaded a second later rather than at once, so primary_interstitial still
        // holds the ad being shown until then.
        invoke("Load_Interstitial", 1.0f);
    }
}

void AdsManager::on_interstitial_loaded(const void*, const AdEventData&)
{
    log("HandleAdLoaded event received");
}

void AdsManager::on_interstitial_failed_to_load(const void*, const AdEventData& args)
{
    log("HandleFailedToReceiveAd event received with message: " + args.message);
    // Retries after five seconds, and only while the network is reachable; a failure while offline
    // schedules nothing.
    if (reachable()) invoke("Load_Interstitial", 5.0f);
}

void AdsManager::on_interstitial_opened(const void*, const AdEventData&)
{
    log("HandleAdOpened event received");
}
void AdsManager::on_interstitial_closed(const void*, const AdEventData&)
{
    log("HandleAdClosed event received");
}
void AdsManager::on_interstitial_left_app(const void*, const AdEventData&)
{
    log("HandleAdLeavingApplication event received");
}

// [SECTION] Primary rewarded video

void AdsManager::load_rewarded_video()
{
    if (!primary_video) return;
    primary_video->load(ad_shared::child_directed_request(), AdFacade::rewarded_id);
    // The same video object serves every load, so the handlers are attached once; adding them on
    // each load would report each event several times.
    if (reward_handlers_attached_) return;
    reward_handlers_attached_ = true;
    ad_callbacks::listen(*this, *primary_video,
                         ad_callbacks::rewarded_video_handlers<AdsManager>());
}

void AdsManager::show_rewarded_video()
{
    if (primary_video && primary_video->is_loaded()) {
        primary_video->show();
        // Asks for the next video as soon as this one has been told to show, without waiting for
        // its close event.
        load_rewarded_video();
    }
}

bool AdsManager::rewarded_video_loaded()
{
    return primary_video && primary_video->is_loaded();
}

void AdsManager::on_video_loaded(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoLoaded event received");
}

void AdsManager::on_video_failed_to_load(const void*, const AdEventData& args)
{
    log("HandleRewardBasedVideoFailedToLoad event received with message: " + args.message);
    load_rewarded_video();  // at once: paced only by the network's own reports
}

void AdsManager::on_video_opened(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoOpened event received");
}

void AdsManager::on_video_started(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoStarted event received");
}

// Only logs the reward and changes no game state. An amount of 2.5 with type "coins" ends the line
// with "2.5 coins".
void AdsManager::on_video_rewarded(const void*, const AdEventData& args)
{
    log("HandleRewardBasedVideoRewarded event received for " +
        ad_shared::amount(args.reward_amount) + " " + args.reward_type);
}

void AdsManager::on_video_closed(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoClosed event received");
}

void AdsManager::on_video_left_app(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoLeftApplication event received");
}

// [SECTION] Secondary banner

void AdsManager::show_secondary_banner(BannerEdge edge)
{
    // Disposes the banner it replaces, so at most one secondary banner is held at a time.
    if (secondary_banner) secondary_banner->dispose();
    secondary_banner = providers().secondary->create_banner_view(AdFacade::secondary_banner_id);
    secondary_banner->register_with(object());
    secondary_banner->set_callbacks(ad_callbacks::secondary(
        *this, secondary_banner, {.name = "Banner", .loaded = [edge](AdsManager& m) {
                                      // The load may finish after remove_secondary_banner has
                                      // emptied the pointer, hence the check. The edge is captured
                                      // by value because the callback runs after this method has
                                      // returned.
                                      if (m.secondary_banner) m.secondary_banner->show(edge);
                                  }}));
    secondary_banner->load(ad_shared::child_directed_request());
}

void AdsManager::secondary_banner_top()
{
    show_secondary_banner(BannerEdge::Top);
}
void AdsManager::secondary_banner_bottom()
{
    show_secondary_banner(BannerEdge::Bottom);
}
// Does the same as secondary_banner_top and leaves the primary banner alone;
// AdFacade::show_mediation_banner hides that one before calling here.
void AdsManager::mediation_banner_top()
{
    show_secondary_banner(BannerEdge::Top);
}
void AdsManager::mediation_banner_bottom()
{
    show_secondary_banner(BannerEdge::Bottom);
}

// [SECTION] Secondary interstitial

void AdsManager::load_secondary_interstitial()
{
    auto ad = providers().secondary->create_interstitial_ad(AdFacade::secondary_interstitial_id);
    secondary_interstitial = ad;
    ad->register_with(object());
    ad->set_callbacks(ad_callbacks::secondary(
        *this, ad,
        {.name = "Interstitial ad",
         .closed_line = "Interstitial ad did close.",
         .current = &AdsManager::secondary_interstitial,
         .retry = "FB_LoadInterstitial",
         .loaded =
             [](AdsManager& m) {
                 // The show methods test this flag instead of asking the ad. A fresh load also
                 // clears the closed mark left by the ad before it.
                 m.secondary_interstitial_loaded = true;
                 m.secondary_interstitial_closed = false;
             },
         .closed = [](AdsManager& m) { m.secondary_interstitial_closed = true; },
         .activity_destroyed =
             [](AdsManager& m) {
                 // After a reported close, the end of the activity is expected and needs no log
                 // line.
                 if (m.secondary_interstitial_closed) return;
                 m.log("Interstitial activity destroyed without being closed first.");
                 m.log("Game should resume.");
             }}));
    ad->load(ad_shared::child_directed_request());
}

void AdsManager::show_secondary_interstitial()
{
    if (!secondary_interstitial_loaded) return;
    if (secondary_interstitial) secondary_interstitial->show();
    // Cleared before the new load starts, since that load's callback sets it again; clearing it
    // afterwards could wipe out the new ad's report.
    secondary_interstitial_loaded = false;
    load_secondary_interstitial();
}

// [SECTION] Mediation and the video-ads service

void AdsManager::show_mediation_interstitial()
{
    if (secondary_interstitial_loaded) {
        if (secondary_interstitial) secondary_interstitial->show();
        // Marks the ad as used during the second before its reload. A further call in that time
        // finds the flag false and moves on to the primary interstitial.
        secondary_interstitial_loaded = false;
        invoke("FB_LoadInterstitial", 1.0f);
    } else if (primary_interstitial && primary_interstitial->is_loaded()) {
        primary_interstitial->show();
        invoke("Load_Interstitial", 1.0f);
    } else {
        show_video_ad();
    }
}

void AdsManager::show_video_ad()
{
    // As the last choice of the mediation it has nothing to fall back on: if the placement is not
    // ready, the request ends here without a log line.
    if (providers().video->is_ready(video_placement)) show_video_when_ready();
}

void AdsManager::show_video_when_ready()
{
    candy::ads::VideoService& video = *providers().video;
    if (!video.is_ready(video_placement)) return;
    auto content = video.content(video_placement);
    // Being ready is not enough: the placement's content must also exist and be marked showable,
    // or nothing is shown.
    if (content && content->showable) video.show(*content);
}
