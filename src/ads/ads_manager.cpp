#include "ads/ads_manager.hpp"

#include "ads/ad_callbacks.hpp"
#include "ads/ad_facade.hpp"
#include "ads/ad_text.hpp"
#include "platform/runtime/world.hpp"
#include "platform/system/system.hpp"

using candy::ads::AdEvent;
using candy::ads::AdEventData;
using candy::ads::BannerEdge;
using candy::ads::BannerPlace;
using candy::ads::BannerSize;

void AdsManager::reflect(candy::Reflect<AdsManager>& r)
{
    r.field("placementId", &AdsManager::placementId)
        .op("Banner_Default", &AdsManager::Banner_Default)
        .op("Banner_Top_Smart", &AdsManager::Banner_Top_Smart)
        .op("Banner_Bottom_Smart", &AdsManager::Banner_Bottom_Smart)
        .op("Banner_Top_Left", &AdsManager::Banner_Top_Left)
        .op("Banner_Top_Right", &AdsManager::Banner_Top_Right)
        .op("Banner_Top_Center", &AdsManager::Banner_Top_Center)
        .op("Banner_Bottom_Left", &AdsManager::Banner_Bottom_Left)
        .op("Banner_Bottom_Center", &AdsManager::Banner_Bottom_Center)
        .op("Banner_Bottom_Right", &AdsManager::Banner_Bottom_Right)
        .op("Hide_Banner", &AdsManager::Hide_Banner)
        .op("Hide_FB_Banner", &AdsManager::Hide_FB_Banner)
        .op("Load_Interstitial", &AdsManager::Load_Interstitial)
        .op("Show_Admob_Interstatial", &AdsManager::Show_Admob_Interstatial)
        .op("Load_RewardBasedVideo", &AdsManager::Load_RewardBasedVideo)
        .op("Show_Rewarded_Video", &AdsManager::Show_Rewarded_Video)
        .op("is_reward_loaded", &AdsManager::is_reward_loaded)
        .op("FB_Banner_Top", &AdsManager::FB_Banner_Top)
        .op("FB_Banner_Bottom", &AdsManager::FB_Banner_Bottom)
        .op("ShowMediationBanner_Top", &AdsManager::ShowMediationBanner_Top)
        .op("ShowMediationBanner_Bottom", &AdsManager::ShowMediationBanner_Bottom)
        .op("FB_LoadInterstitial", &AdsManager::FB_LoadInterstitial)
        .op("FB_ShowInterstitial", &AdsManager::FB_ShowInterstitial)
        .op("ShowMediationInterstatial", &AdsManager::ShowMediationInterstatial)
        .op("Show_Zelvo_Video_Ad", &AdsManager::Show_Zelvo_Video_Ad);
}

// [SECTION] Life

AdsManager* AdsManager::instance()
{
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
    if (instance_ != this) return;
    instance_ = nullptr;
    bannerView.reset();
    interstitial.reset();
    rewardBasedVideo.reset();
}

void AdsManager::on_create()
{
    // Another game's manager (a second engine in the same program) is no reason to go.
    if (AdsManager* live = instance(); live && live != this && &live->world() == &world()) {
        world().destroy(object());  // a later scene's duplicate ads object, facade and all
        return;
    }
    world().keep_across_loads(object());
    instance_ = this;
}

void AdsManager::on_start()
{
    if (instance_ != this) return;
    candy::ads::Providers& p = providers();
    p.primary->initialize(AdFacade::app_id);
    p.video->initialize(AdFacade::zelvo_ad_id, false);
    Load_Interstitial();
    rewardBasedVideo = p.primary->rewarded_video();
    FB_LoadInterstitial();
    Banner_Default();
}

candy::ads::Providers& AdsManager::providers() const
{
    return candy::ads::providers(world());
}

bool AdsManager::reachable() const
{
    return world().services().get<candy::System>().reachable();
}

// [SECTION] Primary banners

void AdsManager::request_banner(BannerSize size, BannerPlace place, bool hide_previous)
{
    // The replaced banner is destroyed as well as hidden: nothing listens to it any more, and
    // keeping every hidden banner would grow without bound over a long play.
    if (bannerView) {
        if (hide_previous) bannerView->hide();
        bannerView->destroy();
    }
    bannerView = providers().primary->create_banner(AdFacade::banner_id, size, place);
    bannerView->load(ads_text::child_directed_request());
}

void AdsManager::Banner_Default()
{
    request_banner(BannerSize::Standard, BannerPlace::TopLeft, false);
    bannerView->hide();
}

void AdsManager::Banner_Top_Smart()
{
    request_banner(BannerSize::Smart, BannerPlace::Top, true);
}
void AdsManager::Banner_Bottom_Smart()
{
    request_banner(BannerSize::Smart, BannerPlace::Bottom, true);
}
void AdsManager::Banner_Top_Left()
{
    request_banner(BannerSize::Standard, BannerPlace::TopLeft, true);
}
void AdsManager::Banner_Top_Right()
{
    request_banner(BannerSize::Standard, BannerPlace::TopRight, true);
}
void AdsManager::Banner_Top_Center()
{
    request_banner(BannerSize::Standard, BannerPlace::Top, true);
}
void AdsManager::Banner_Bottom_Left()
{
    request_banner(BannerSize::Standard, BannerPlace::BottomLeft, true);
}
void AdsManager::Banner_Bottom_Center()
{
    request_banner(BannerSize::Standard, BannerPlace::Bottom, true);
}
void AdsManager::Banner_Bottom_Right()
{
    request_banner(BannerSize::Standard, BannerPlace::BottomRight, true);
}

void AdsManager::Hide_Banner()
{
    if (bannerView) bannerView->hide();
}

void AdsManager::Hide_FB_Banner()
{
    if (adView) {
        adView->dispose();
        adView.reset();
    }
}

// [SECTION] Primary interstitial

void AdsManager::Load_Interstitial()
{
    interstitial = providers().primary->create_interstitial(AdFacade::interstatial_id);
    using H = ad_callbacks::Handler<AdsManager>;
    ad_callbacks::listen(
        *this, *interstitial,
        std::array{
            H{AdEvent::Loaded, &AdsManager::HandleOnAdLoaded, "HandleOnAdLoaded"},
            H{AdEvent::FailedToLoad, &AdsManager::HandleOnAdFailedToLoad, "HandleOnAdFailedToLoad"},
            H{AdEvent::Opening, &AdsManager::HandleOnAdOpened, "HandleOnAdOpened"},
            H{AdEvent::Closed, &AdsManager::HandleOnAdClosed, "HandleOnAdClosed"},
            H{AdEvent::LeavingApplication, &AdsManager::HandleOnAdLeavingApplication,
              "HandleOnAdLeavingApplication"},
        });
    interstitial->load(ads_text::child_directed_request());
}

void AdsManager::Show_Admob_Interstatial()
{
    if (interstitial && interstitial->is_loaded()) {
        interstitial->show();
        invoke("Load_Interstitial", 1.0f);
    }
}

void AdsManager::HandleOnAdLoaded(const void*, const AdEventData&)
{
    log("HandleAdLoaded event received");
}

void AdsManager::HandleOnAdFailedToLoad(const void*, const AdEventData& args)
{
    log("HandleFailedToReceiveAd event received with message: " + args.message);
    if (reachable()) invoke("Load_Interstitial", 5.0f);
}

void AdsManager::HandleOnAdOpened(const void*, const AdEventData&)
{
    log("HandleAdOpened event received");
}
void AdsManager::HandleOnAdClosed(const void*, const AdEventData&)
{
    log("HandleAdClosed event received");
}
void AdsManager::HandleOnAdLeavingApplication(const void*, const AdEventData&)
{
    log("HandleAdLeavingApplication event received");
}

// [SECTION] Primary rewarded video

void AdsManager::Load_RewardBasedVideo()
{
    if (!rewardBasedVideo) return;
    rewardBasedVideo->load(ads_text::child_directed_request(), AdFacade::rewarded_id);
    if (reward_handlers_attached_) return;
    reward_handlers_attached_ = true;
    ad_callbacks::listen(*this, *rewardBasedVideo,
                         ad_callbacks::rewarded_video_handlers<AdsManager>());
}

void AdsManager::Show_Rewarded_Video()
{
    if (rewardBasedVideo && rewardBasedVideo->is_loaded()) {
        rewardBasedVideo->show();
        Load_RewardBasedVideo();
    }
}

bool AdsManager::is_reward_loaded()
{
    return rewardBasedVideo && rewardBasedVideo->is_loaded();
}

void AdsManager::HandleRewardBasedVideoLoaded(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoLoaded event received");
}

void AdsManager::HandleRewardBasedVideoFailedToLoad(const void*, const AdEventData& args)
{
    log("HandleRewardBasedVideoFailedToLoad event received with message: " + args.message);
    Load_RewardBasedVideo();  // at once: paced only by the network's own reports
}

void AdsManager::HandleRewardBasedVideoOpened(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoOpened event received");
}

void AdsManager::HandleRewardBasedVideoStarted(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoStarted event received");
}

void AdsManager::HandleRewardBasedVideoRewarded(const void*, const AdEventData& args)
{
    log("HandleRewardBasedVideoRewarded event received for " +
        ads_text::amount(args.reward_amount) + " " + args.reward_type);
}

void AdsManager::HandleRewardBasedVideoClosed(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoClosed event received");
}

void AdsManager::HandleRewardBasedVideoLeftApplication(const void*, const AdEventData&)
{
    log("HandleRewardBasedVideoLeftApplication event received");
}

// [SECTION] Secondary banner

void AdsManager::secondary_banner(BannerEdge edge)
{
    if (adView) adView->dispose();
    adView = providers().secondary->create_banner_view(AdFacade::fb_banner_id);
    adView->register_with(object());
    adView->set_callbacks(
        ad_callbacks::secondary(*this, adView, {.name = "Banner", .loaded = [edge](AdsManager& m) {
                                                    if (m.adView) m.adView->show(edge);
                                                }}));
    adView->load();
}

void AdsManager::FB_Banner_Top()
{
    secondary_banner(BannerEdge::Top);
}
void AdsManager::FB_Banner_Bottom()
{
    secondary_banner(BannerEdge::Bottom);
}
void AdsManager::ShowMediationBanner_Top()
{
    secondary_banner(BannerEdge::Top);
}
void AdsManager::ShowMediationBanner_Bottom()
{
    secondary_banner(BannerEdge::Bottom);
}

// [SECTION] Secondary interstitial

void AdsManager::FB_LoadInterstitial()
{
    auto ad = providers().secondary->create_interstitial_ad(AdFacade::fb_interstatial_id);
    interstitialAd = ad;
    ad->register_with(object());
    ad->set_callbacks(ad_callbacks::secondary(
        *this, ad,
        {.name = "Interstitial ad",
         .closed_line = "Interstitial ad did close.",
         .current = &AdsManager::interstitialAd,
         .retry = "FB_LoadInterstitial",
         .loaded =
             [](AdsManager& m) {
                 m.isLoaded = true;
                 m.didClose = false;
             },
         .closed = [](AdsManager& m) { m.didClose = true; },
         .activity_destroyed =
             [](AdsManager& m) {
                 if (m.didClose) return;
                 m.log("Interstitial activity destroyed without being closed first.");
                 m.log("Game should resume.");
             }}));
    ad->load();
}

void AdsManager::FB_ShowInterstitial()
{
    if (!isLoaded) return;
    if (interstitialAd) interstitialAd->show();
    isLoaded = false;
    FB_LoadInterstitial();
}

// [SECTION] Mediation and the video-ads service

void AdsManager::ShowMediationInterstatial()
{
    if (isLoaded) {
        if (interstitialAd) interstitialAd->show();
        isLoaded = false;
        invoke("FB_LoadInterstitial", 1.0f);
    } else if (interstitial && interstitial->is_loaded()) {
        interstitial->show();
        invoke("Load_Interstitial", 1.0f);
    } else {
        Show_Zelvo_Video_Ad();
    }
}

void AdsManager::Show_Zelvo_Video_Ad()
{
    if (providers().video->is_ready(placementId)) ShowAdWhenReady();
}

void AdsManager::ShowAdWhenReady()
{
    candy::ads::VideoService& video = *providers().video;
    if (!video.is_ready(placementId)) return;
    auto content = video.content(placementId);
    if (content && content->showable) video.show(*content);
}
