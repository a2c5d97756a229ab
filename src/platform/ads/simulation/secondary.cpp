// The secondary network: a full-width banner, interstitials and rewarded videos, whose
// callbacks run on the main loop through the scene object each ad is registered with.
#include "platform/ads/simulation/networks.hpp"

namespace candy::ads::sim {

namespace {

// The common part of the secondary ads: load and dispose, the full-screen show, and deliver,
// through which their callbacks pass. Disposing is final, as nothing sets disposed_ back, and the
// methods and pending closures check it before they act.
template <class Base>
class SimSecondaryAd : public Base,
                       protected CountedAd,
                       public std::enable_shared_from_this<SimSecondaryAd<Base>> {
public:
    SimSecondaryAd(std::weak_ptr<Impl> sim, AdKind kind, std::string placement)
        : CountedAd(std::move(sim), kind), placement_(std::move(placement))
    {
    }
    void register_with(GameObject& object) override
    {
        registered_ = object.ref();
        // Remembered apart from the reference, because a reference that yields null could mean an
        // object that has gone or none at all. An ad that was never registered still gets its
        // callbacks.
        has_owner_ = true;
    }
    void set_callbacks(SecondaryCallbacks callbacks) override { callbacks_ = std::move(callbacks); }
    void load(const AdRequest& request) override
    {
        auto s = sim_.lock();
        if (!s || disposed_) return;
        s->note_request(kind_, request);
        // A second load while one is pending or filled starts no job, though its request has been
        // noted.
        if (loading_ || loaded_) return;
        loading_ = true;
        auto self = this->shared_from_this();
        s->start_job(kind_, placement_, [self](bool ok, const std::string& message) {
            self->loading_ = false;
            // A load may settle after dispose; without this check it would mark the disposed ad as
            // loaded again.
            if (self->disposed_) return;
            if (ok) {
                self->set_loaded(true);
                self->deliver([](SecondaryCallbacks& c) {
                    if (c.loaded) c.loaded();
                });
            } else {
                self->deliver([message](SecondaryCallbacks& c) {
                    if (c.failed) c.failed(message);
                });
            }
        });
    }
    // Callbacks already queued are dropped too, since deliver looks at disposed_ when they run. An
    // ad disposed while on screen therefore does not report its closing.
    void dispose() override
    {
        disposed_ = true;
        set_loaded(false);
        visible_ = false;
    }
    bool disposed() const override { return disposed_; }

    // Runs a callback on the main loop through the registered object; none once it is gone.
    void deliver(std::function<void(SecondaryCallbacks&)> call)
    {
        auto s = sim_.lock();
        if (!s) return;
        auto self = this->shared_from_this();
        s->on_main_loop([self, call = std::move(call)] {
            // Checked when the callback runs and not when it is queued, because the game may
            // dispose the ad or destroy its object in between.
            if (self->disposed_) return;
            if (self->has_owner_) {
                GameObject* owner = self->registered_.get();
                if (!owner || owner->destroyed()) return;
            }
            SecondaryCallbacks c = self->callbacks_;  // a callback may set new ones
            call(c);
        });
    }

    // Spends the fill like the primary ads do, so another show needs another load. The impression
    // is queued before the screen opens, and the closing is queued when the screen calls back.
    void start_show()
    {
        auto s = sim_.lock();
        if (!s || !loaded_ || disposed_) return;
        set_loaded(false);
        ++s->shown[index(kind_)];
        deliver([](SecondaryCallbacks& c) {
            if (c.impression) c.impression();
        });
        auto self = this->shared_from_this();
        s->open_screen({.kind = kind_, .close = [self](bool) {
                            self->deliver([](SecondaryCallbacks& c) {
                                if (c.closed) c.closed();
                            });
                        }});
    }

protected:
    std::string placement_;
    // Read when a callback runs, so callbacks set after an event was queued but before it is
    // delivered are the ones that get it.
    SecondaryCallbacks callbacks_;
    ObjectRef registered_;
    bool has_owner_ = false;
    bool loading_ = false;
    bool disposed_ = false;
    bool visible_ = false;
    BannerEdge edge_ = BannerEdge::Bottom;
};

// Unlike the full-screen ads, the banner opens no screen: show sets visible_, and shown works out
// the strip from it.
class SimSecondaryBanner : public SimSecondaryAd<SecondaryBanner> {
public:
    using SimSecondaryAd::SimSecondaryAd;
    // Showing does not spend the fill. Calling it again on a visible banner just moves it to the
    // given edge: a show at the bottom and then one at the top count as one showing and one
    // impression.
    void show(BannerEdge edge) override
    {
        auto s = sim_.lock();
        if (!s || !loaded_ || disposed_) return;
        edge_ = edge;
        if (!visible_) {
            visible_ = true;
            ++s->shown[index(kind_)];
            deliver([](SecondaryCallbacks& c) {
                if (c.impression) c.impression();
            });
        }
    }
    std::optional<Impl::BannerShown> shown() const
    {
        // Loading need not be checked here, as visible_ is set just for a loaded banner.
        if (!visible_ || disposed_) return std::nullopt;
        bool top = edge_ == BannerEdge::Top;
        // The strip takes the whole clear width: an area from 0 to 720 gives x = 0 and a width of
        // 720.
        const ReferenceBox clear = clear_area_of(this->sim_);
        return Impl::BannerShown{"secondary",  top ? "top" : "bottom", "50",
                                 clear.x0,     banner_y(clear, top),   clear.x1 - clear.x0,
                                 kBannerHeight};
    }
};

class SimSecondaryInterstitial : public SimSecondaryAd<SecondaryInterstitial> {
public:
    using SimSecondaryAd::SimSecondaryAd;
    void show() override { start_show(); }
};

class SimSecondaryRewarded : public SimSecondaryAd<SecondaryRewardedVideo> {
public:
    using SimSecondaryAd::SimSecondaryAd;
    void show() override { start_show(); }
};

}  // namespace

std::shared_ptr<SecondaryBanner> SecondarySim::create_banner_view(const std::string& placement_id)
{
    auto b = std::make_shared<SimSecondaryBanner>(sim_.weak_from_this(), AdKind::SecondaryBanner,
                                                  placement_id);
    // Held weakly so that the list of banners does not extend the life of one the game has
    // dropped.
    std::weak_ptr<SimSecondaryBanner> weak = b;
    sim_.banners.push_back([weak]() -> std::optional<Impl::BannerShown> {
        auto b = weak.lock();
        return b ? b->shown() : std::nullopt;
    });
    return b;
}

std::shared_ptr<SecondaryInterstitial> SecondarySim::create_interstitial_ad(
    const std::string& placement_id)
{
    return std::make_shared<SimSecondaryInterstitial>(sim_.weak_from_this(),
                                                      AdKind::SecondaryInterstitial, placement_id);
}

std::shared_ptr<SecondaryRewardedVideo> SecondarySim::create_rewarded_video_ad(
    const std::string& placement_id)
{
    return std::make_shared<SimSecondaryRewarded>(sim_.weak_from_this(), AdKind::SecondaryRewarded,
                                                  placement_id);
}

}  // namespace candy::ads::sim
