// The three providers as the simulation plays them, each over the shared state (state.hpp):
// the primary network (primary.cpp), the secondary network (secondary.cpp) and the video-ads
// service (video.cpp).
#pragma once

#include "platform/ads/ads.hpp"
#include "platform/ads/simulation/state.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace candy::ads::sim {

class PrimarySim : public PrimaryNetwork {
public:
    explicit PrimarySim(Impl& sim) : sim_(sim) {}
    void initialize(const std::string& id) override;
    std::shared_ptr<PrimaryBanner> create_banner(const std::string& unit_id, BannerSize size,
                                                 BannerPlace place) override;
    std::shared_ptr<PrimaryInterstitial> create_interstitial(const std::string& unit_id) override;
    std::shared_ptr<PrimaryRewardedVideo> rewarded_video() override;

    std::string app_id;
    bool initialized = false;

private:
    Impl& sim_;
    std::shared_ptr<PrimaryRewardedVideo> rewarded_;
};

class SecondarySim : public SecondaryNetwork {
public:
    explicit SecondarySim(Impl& sim) : sim_(sim) {}
    std::shared_ptr<SecondaryBanner> create_banner_view(const std::string& placement_id) override;
    std::shared_ptr<SecondaryInterstitial> create_interstitial_ad(
        const std::string& placement_id) override;
    std::shared_ptr<SecondaryRewardedVideo> create_rewarded_video_ad(
        const std::string& placement_id) override;

private:
    Impl& sim_;
};

// The service fills its placements on its own, and tries again after a failure.
class VideoSim : public VideoService {
public:
    explicit VideoSim(Impl& sim) : sim_(sim) {}
    void initialize(const std::string& id, bool test_mode, const AdRequest& tags) override;
    bool is_ready(const std::string& name) const override;
    std::optional<PlacementContent> content(const std::string& name) const override;
    void show(const PlacementContent& c, std::function<void(ShowResult)> finished) override;

    struct Placement {
        bool ready = false;
        bool loading = false;
    };
    // A placement asked about for the first time starts loading.
    Placement& placement(const std::string& name) const;
    void load_placement(const std::string& name);

    std::string game_id;
    AdRequest request;  // what every load carries, from the start-up
    bool initialized = false;
    mutable std::map<std::string, Placement, std::less<>> placements;

private:
    Impl& sim_;
};

}  // namespace candy::ads::sim
