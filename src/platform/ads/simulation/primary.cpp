// The primary network: banners placed by the game, interstitials, and its one rewarded video;
// every event reaches the game's handlers through the network's own thread.
#include "platform/ads/simulation/networks.hpp"

#include <algorithm>

namespace candy::ads::sim {

namespace {

const char* place_name(BannerPlace p)
{
    switch (p) {
        case BannerPlace::Top:
            return "top";
        case BannerPlace::Bottom:
            return "bottom";
        case BannerPlace::TopLeft:
            return "top-left";
        case BannerPlace::TopRight:
            return "top-right";
        case BannerPlace::BottomLeft:
            return "bottom-left";
        case BannerPlace::BottomRight:
            return "bottom-right";
    }
    // Reached just by a value outside the enumerators; the switch has no default.
    return "?";
}

// Handlers attached to a primary ad, in the order attached.
class HandlerList {
public:
    // Ids count up from 1 and are not used again within a list, so an id kept after its removal
    // can't detach a later handler.
    HandlerId add(AdEvent e, AdHandler h)
    {
        items_.push_back({next_, e, std::move(h)});
        return next_++;
    }
    // An id that is not in the list is ignored.
    void remove(HandlerId id)
    {
        std::erase_if(items_, [&](const Item& i) { return i.id == id; });
    }
    // A handler may attach or detach others while this runs; a detached one is skipped.
    void dispatch(const void* sender, AdEvent e, const AdEventData& d) const
    {
        // Walks a copy, since a handler that attaches or detaches changes items_ and would
        // invalidate the loop's iterators. A handler attached during the dispatch therefore first
        // hears the next event.
        std::vector<Item> copy = items_;
        for (const Item& i : copy) {
            if (i.event != e) continue;
            bool still = std::any_of(items_.begin(), items_.end(),
                                     [&](const Item& x) { return x.id == i.id; });
            if (still) i.handler(sender, d);
        }
    }

private:
    struct Item {
        HandlerId id;
        AdEvent event;
        AdHandler handler;
    };
    std::vector<Item> items_;
    HandlerId next_ = 1;
};

// Whether the banner is on screen is not stored but worked out by shown from three flags: loaded,
// and neither hidden nor destroyed. The simulation is held weakly, so a load asked for after it
// has gone does nothing.
class SimBanner : public PrimaryBanner, public std::enable_shared_from_this<SimBanner> {
public:
    SimBanner(std::weak_ptr<Impl> sim, std::string unit, BannerSize size, BannerPlace place)
        : sim_(std::move(sim)), unit_(std::move(unit)), size_(size), place_(place)
    {
    }
    void load(const AdRequest& request) override
    {
        auto s = sim_.lock();
        if (!s || destroyed_) return;
        s->note_request(AdKind::PrimaryBanner, request);
        // The callback owns a reference, so the banner is alive when the load settles even if the
        // game has dropped it.
        auto self = shared_from_this();
        s->start_job(AdKind::PrimaryBanner, unit_, [self](bool ok, const std::string&) {
            // A failed load leaves loaded_ as it was, so a banner already filled stays up when a
            // later load fails. The check of destroyed_ is repeated because the banner may be
            // destroyed while the load is pending.
            if (ok && !self->destroyed_) self->loaded_ = true;
        });
    }
    void hide() override { hidden_ = true; }
    void destroy() override { destroyed_ = true; }

    std::optional<Impl::BannerShown> shown() const
    {
        if (!loaded_ || hidden_ || destroyed_) return std::nullopt;
        // A smart banner spans the screen's clear width; a standard one keeps its size.
        const ReferenceBox clear = clear_area_of(sim_);
        float w = size_ == BannerSize::Smart ? clear.x1 - clear.x0 : kStandardWidth;
        bool top = place_ == BannerPlace::Top || place_ == BannerPlace::TopLeft ||
                   place_ == BannerPlace::TopRight;
        bool left = place_ == BannerPlace::TopLeft || place_ == BannerPlace::BottomLeft;
        bool right = place_ == BannerPlace::TopRight || place_ == BannerPlace::BottomRight;
        // With a clear area from 0 to 720 and a width of 320, left gives 0, right 400 and centred
        // 200. A smart banner is as wide as the area, so all three come out at its left edge.
        float x = left ? clear.x0 : right ? clear.x1 - w : (clear.x0 + clear.x1 - w) / 2;
        return Impl::BannerShown{"primary",
                                 place_name(place_),
                                 size_ == BannerSize::Smart ? "smart" : "standard",
                                 x,
                                 banner_y(clear, top),
                                 w,
                                 kBannerHeight};
    }

private:
    std::weak_ptr<Impl> sim_;
    std::string unit_;
    BannerSize size_;
    BannerPlace place_;
    bool loaded_ = false;
    bool hidden_ = false;
    bool destroyed_ = false;
};

// The life of a full-screen ad, shared by the interstitial and the rewarded video: start_load
// fills it, start_show spends it, and what happens on the way goes to the game's handlers through
// report. The simulation is held weakly, so these do nothing once it has gone.
template <class Base>
class SimPrimaryAd : public Base,
                     protected CountedAd,
                     public std::enable_shared_from_this<SimPrimaryAd<Base>> {
public:
    SimPrimaryAd(std::weak_ptr<Impl> sim, AdKind kind, std::string unit)
        : CountedAd(std::move(sim), kind), unit_(std::move(unit))
    {
    }
    HandlerId on(AdEvent e, AdHandler h) override { return handlers_.add(e, std::move(h)); }
    bool is_loaded() const override { return loaded_; }

    void remove(HandlerId id) { handlers_.remove(id); }

    void start_load(const AdRequest& request, const std::string& unit)
    {
        auto s = sim_.lock();
        if (!s) return;
        // Noted before the check below, so a load that is dropped because one is pending or filled
        // is noted as well.
        s->note_request(kind_, request);
        if (loading_ || loaded_) return;  // the network keeps the load it has
        loading_ = true;
        auto self = this->shared_from_this();
        s->start_job(kind_, unit, [self](bool ok, const std::string& message) {
            // Cleared before the outcome is reported, so that a handler hearing of a failure can
            // ask for a new load and have it start.
            self->loading_ = false;
            if (ok) {
                self->set_loaded(true);
                self->report(AdEvent::Loaded, {});
            } else {
                self->report(AdEvent::FailedToLoad, {.message = message});
            }
        });
    }

    void start_show()
    {
        auto s = sim_.lock();
        if (!s || !loaded_) return;
        // One fill is good for one show: a second show does nothing until another load has filled.
        set_loaded(false);
        ++s->shown[index(kind_)];
        report(AdEvent::Opening, {});
        auto self = this->shared_from_this();
        Impl::Screen screen{.kind = kind_,
                            .close = [self](bool) { self->report(AdEvent::Closed, {}); }};
        // The reward's type and amount are copied when the ad opens. Opening is reported first and
        // Started after it, both before the screen exists; Closed comes from the screen's close
        // callback.
        if (kind_ == AdKind::PrimaryRewarded) {
            report(AdEvent::Started, {});
            screen.reward = [self, type = s->config.reward_type, amount = s->config.reward_amount] {
                self->report(AdEvent::Rewarded, {.reward_type = type, .reward_amount = amount});
            };
        }
        s->open_screen(std::move(screen));
    }

    // Runs no handler itself: it queues a closure holding the ad and a copy of the data, and the
    // handlers are looked up when that closure runs, so one detached in between is not called.
    void report(AdEvent e, AdEventData d)
    {
        auto s = sim_.lock();
        if (!s) return;
        auto self = this->shared_from_this();
        // The sender becomes a void pointer, so it is first cast to Base: with several base
        // classes the addresses can differ, and a handler can safely cast back just to the type
        // the pointer came from.
        s->report(
            [self, e, d] { self->handlers_.dispatch(static_cast<const Base*>(self.get()), e, d); });
    }

    const std::string& unit() const { return unit_; }

protected:
    std::string unit_;
    HandlerList handlers_;
    bool loading_ = false;
};

class SimInterstitial : public SimPrimaryAd<PrimaryInterstitial> {
public:
    using SimPrimaryAd::SimPrimaryAd;
    void load(const AdRequest& request) override { start_load(request, unit_); }
    void show() override { start_show(); }
};

// The ad unit comes with each load and is passed straight on; the inherited unit_ stays the empty
// text given at creation.
class SimRewarded : public SimPrimaryAd<PrimaryRewardedVideo> {
public:
    using SimPrimaryAd::SimPrimaryAd;
    void remove_handler(HandlerId id) override { remove(id); }
    void load(const AdRequest& request, const std::string& unit_id) override
    {
        start_load(request, unit_id);
    }
    void show() override { start_show(); }
};

}  // namespace

void PrimarySim::initialize(const std::string& id)
{
    app_id = id;
    initialized = true;
}

std::shared_ptr<PrimaryBanner> PrimarySim::create_banner(const std::string& unit_id,
                                                         BannerSize size, BannerPlace place)
{
    // weak_from_this gives a usable pointer because install_ad_simulation creates the shared state
    // with make_shared; without a shared owner the banner would find no simulation.
    auto b = std::make_shared<SimBanner>(sim_.weak_from_this(), unit_id, size, place);
    std::weak_ptr<SimBanner> weak = b;
    // The list asks through a weak pointer, so it does not keep a banner alive; one the game has
    // let go simply shows nothing.
    sim_.banners.push_back([weak]() -> std::optional<Impl::BannerShown> {
        auto b = weak.lock();
        return b ? b->shown() : std::nullopt;
    });
    return b;
}

std::shared_ptr<PrimaryInterstitial> PrimarySim::create_interstitial(const std::string& unit_id)
{
    return std::make_shared<SimInterstitial>(sim_.weak_from_this(), AdKind::PrimaryInterstitial,
                                             unit_id);
}

std::shared_ptr<PrimaryRewardedVideo> PrimarySim::rewarded_video()
{
    // Made on the first call and handed out again on later ones, so callers share its handlers and
    // its loaded state.
    if (!rewarded_)
        rewarded_ =
            std::make_shared<SimRewarded>(sim_.weak_from_this(), AdKind::PrimaryRewarded, "");
    return rewarded_;
}

}  // namespace candy::ads::sim
