// What the player sees of the ads (drawn over the game) and the dump's "ads" section.
#include "platform/ads/simulation/networks.hpp"
#include "platform/ads/simulation/state.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace candy::ads {

using sim::index;

// Collects the dump from live state: each banner is asked what it shows, pending loads are counted
// from jobs, and requested and shown come from running totals.
nlohmann::json Simulation::Impl::state() const
{
    nlohmann::json j;
    j["reachable"] = reachable();
    // An explicit array, since a default json is null and an empty list would be dumped as that.
    nlohmann::json shown_banners = nlohmann::json::array();
    for (const auto& b : banners)
        if (auto s = b())
            shown_banners.push_back({{"network", s->network},
                                     {"position", s->position},
                                     {"size", s->size},
                                     {"rect", {s->x, s->y, s->w, s->h}}});
    j["banner_shown"] = !shown_banners.empty();
    j["banners"] = shown_banners;
    j["showing"] =
        screens.empty() ? nlohmann::json(nullptr) : nlohmann::json(kind_name(screens.back().kind));
    nlohmann::json shown_j, requested_j, pending_j;
    for (int i = 0; i < kAdKinds; ++i) {
        // The cast relies on the ad kinds being numbered from 0 to kAdKinds - 1, in step with
        // index().
        const char* name = kind_name(static_cast<AdKind>(i));
        shown_j[name] = shown[i];
        requested_j[name] = requested[i];
        pending_j[name] = std::count_if(jobs.begin(), jobs.end(),
                                        [&](const Job& x) { return index(x.kind) == i; });
    }
    j["shown"] = shown_j;
    j["loads_requested"] = requested_j;
    j["loads_pending"] = pending_j;
    j["primary_initialized"] = primary->initialized;
    j["video_initialized"] = video->initialized;
    nlohmann::json loaded_j;
    // Video is not in this list: its placements hold their own ready flags, which are counted
    // below.
    for (AdKind k : {AdKind::PrimaryInterstitial, AdKind::PrimaryRewarded,
                     AdKind::SecondaryInterstitial, AdKind::SecondaryRewarded})
        loaded_j[kind_name(k)] = loaded[index(k)];
    loaded_j["video"] = std::count_if(video->placements.begin(), video->placements.end(),
                                      [](const auto& p) { return p.second.ready; });
    j["loaded"] = loaded_j;
    nlohmann::json requests;
    for (int i = 0; i < kAdKinds; ++i) {
        const std::optional<AdRequest>& r = last_request[i];
        // Null marks a kind that was never requested, and a null rating a request that set none.
        requests[kind_name(static_cast<AdKind>(i))] =
            r ? nlohmann::json{{"child_directed", r->child_directed},
                               {"under_age_of_consent", r->under_age_of_consent},
                               {"max_ad_content_rating",
                                r->max_content_rating
                                    ? nlohmann::json(rating_name(*r->max_content_rating))
                                    : nlohmann::json(nullptr)}}
              : nlohmann::json(nullptr);
    }
    j["requests"] = requests;
    nlohmann::json ready = nlohmann::json::object();
    for (const auto& [name, p] : video->placements) ready[name] = p.ready;
    j["video_ready"] = ready;
    return j;
}

namespace {

DrawItem text(float x, float y, float w, float h, std::string t, float size, Color c,
              const std::string& what)
{
    DrawItem d = ui_rect(x, y, w, h, c, what);
    d.kind = DrawKind::UiText;
    d.text = std::move(t);
    d.font_size = size;
    return d;
}

}  // namespace

// Adds the banners first and then the screens from bottom to top, so the list follows the stack.
// It only reads: countdown and button times are set by open_screen() and advance_screens().
void Simulation::Impl::overlay(DrawList& list) const
{
    using sim::kFullHeight;
    using sim::kFullWidth;
    const Color ink{0.25f, 0.2f, 0.3f, 1};
    for (const auto& b : banners) {
        auto s = b();
        if (!s) continue;
        std::string what = "ads/" + s->network + " banner";
        list.overlay.push_back(ui_rect(s->x, s->y, s->w, s->h, {1.0f, 0.97f, 0.8f, 1}, what));
        // In a banner 100 high the icon keeps 10 above and below. It ends at x + 92, and the text
        // starts at x + 100 and stops 10 short of the right edge: 530 wide in a 640 banner.
        DrawItem icon = ui_rect(s->x + 12, s->y + 10, 80, 80, {1, 1, 1, 1}, what);
        icon.collection = "ui";
        icon.sprite = "sparkle";
        list.overlay.push_back(icon);
        list.overlay.push_back(text(s->x + 100, s->y, s->w - 110, s->h,
                                    "Test ad: " + s->network + " banner", 30, ink, what));
    }
    for (const auto& s : screens) {
        std::string what = std::string("ads/") + kind_name(s.kind);
        // Any kind but the two interstitials is drawn as a video, while advance_screens() names
        // its video kinds one by one; a new kind has to suit both.
        bool video =
            s.kind != AdKind::PrimaryInterstitial && s.kind != AdKind::SecondaryInterstitial;
        list.overlay.push_back(
            ui_rect(0, 0, kFullWidth, kFullHeight, {0.16f, 0.14f, 0.24f, 1}, what));
        list.overlay.push_back(ui_rect(80, 380, 560, 420, {0.98f, 0.85f, 0.9f, 1}, what));
        list.overlay.push_back(text(
            80, 420, 560, 80, video ? "Test video ad" : "Test interstitial ad", 44, ink, what));
        if (video) {
            DrawItem icon = ui_rect(290, 640, 140, 140, {1, 1, 1, 1}, what);
            icon.collection = "ui";
            icon.sprite = "rewarded";
            list.overlay.push_back(icon);
            std::string line;
            if (s.countdown_over) {
                line = "Thanks for watching";
            } else {
                // Adding 0.999 before the cut rounds up: with video_seconds 5 and 1.2 gone, 3.8
                // becomes 4.799 and shows 4, while exactly 4 left becomes 4.999 and also shows 4.
                int left = static_cast<int>(config.video_seconds - (now - s.since) + 0.999);
                line = "Ends in " + std::to_string(std::max(left, 0));
            }
            list.overlay.push_back(text(80, 560, 560, 80, line, 40, ink, what));
        }
        // The same time test and rectangle as in handle_input(), so the button is drawn when and
        // where a tap on the top ad's button counts.
        if (now >= s.button_since) {
            const CloseButtonRect c = close_button_in(engine.input().clear_area());
            list.overlay.push_back(ui_rect(c.x, c.y, c.w, c.h, {1, 1, 1, 0.9f}, what));
            list.overlay.push_back(text(c.x, c.y, c.w, c.h, "X", 48, ink, what));
        }
    }
}

}  // namespace candy::ads
