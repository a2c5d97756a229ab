// The video-ads service: placements it fills on its own (and fills again after a failure or a
// show), polled by the game, with a finish callback on the main loop.
#include "platform/ads/simulation/networks.hpp"

namespace candy::ads::sim {

void VideoSim::initialize(const std::string& id, bool /*test_mode*/, const AdRequest& tags)
{
    game_id = id;
    request = tags;
    initialized = true;
}

// The first mention of a name creates its placement and asks for its load, so polling alone starts
// the filling. The cast lets the const queries do this.
VideoSim::Placement& VideoSim::placement(const std::string& name) const
{
    auto [it, fresh] = placements.try_emplace(name);
    if (fresh) const_cast<VideoSim*>(this)->load_placement(name);
    return it->second;
}

void VideoSim::load_placement(const std::string& name)
{
    Placement& p = placements[name];
    // A placement has one load at most in flight, and none while it is ready.
    if (!initialized || game_id.empty() || p.loading || p.ready) return;
    p.loading = true;
    sim_.note_request(AdKind::Video, request);
    // Held weakly because the simulation owns the job, and a strong pointer in it would keep the
    // simulation alive.
    std::weak_ptr<Impl> self = sim_.weak_from_this();
    sim_.start_job(AdKind::Video, game_id, [self, name](bool ok, const std::string&) {
        auto s = self.lock();
        if (!s) return;
        Placement& p = s->video->placements[name];
        p.loading = false;
        if (ok) {
            p.ready = true;
        } else {
            // loading was cleared above, or this call would return at once; retries go on until
            // one fills.
            s->video->load_placement(name);
        }
    });
}

bool VideoSim::is_ready(const std::string& name) const
{
    return placement(name).ready;
}

std::optional<PlacementContent> VideoSim::content(const std::string& name) const
{
    if (!placement(name).ready) return std::nullopt;
    return PlacementContent{name, sim_.config.video_showable};
}

void VideoSim::show(const PlacementContent& c, std::function<void(ShowResult)> finished)
{
    Placement& p = placement(c.placement);
    // Showing uses the placement up, so content fetched earlier fails on a second show until the
    // refill. The failure is queued as well, so finished never runs inside this call.
    if (!c.showable || !p.ready) {
        if (finished) sim_.on_main_loop([finished] { finished(ShowResult::Failed); });
        return;
    }
    p.ready = false;
    ++sim_.shown[index(AdKind::Video)];
    std::weak_ptr<Impl> self = sim_.weak_from_this();
    std::string name = c.placement;
    sim_.open_screen({.kind = AdKind::Video, .close = [self, name, finished](bool completed) {
                          auto s = self.lock();
                          if (!s) return;
                          if (finished)
                              s->on_main_loop([finished, completed] {
                                  finished(completed ? ShowResult::Finished : ShowResult::Skipped);
                              });
                          // The refill is asked for when the ad closes, not when it opens.
                          s->video->load_placement(name);
                      }});
}

}  // namespace candy::ads::sim
