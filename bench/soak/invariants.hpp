// What must hold after every frame, whatever a child does, on any screen: the soak checks it
// after each frame it plays. Read from the engine's own state (its input, its draw list, the
// gate, the shelf, the ads, the links and the log), never from what the player meant to do.
//
//   what                     | why it must hold
//   -------------------------+------------------------------------------------------------------
//   nothing off the picture  | The world is shown out to the widest picture the art is made for
//   is drawn                 | (3:4 of the frame's height, platform/layout) and no further: what
//                            | waits off stage (the exit dialog and the Next buttons at x +-8, the
//                            | bottles) must not be seen, nor the art's ends. Beside it the quiet
//                            | border covers the screen.
//   nothing off the picture  | A press there is no input at all: it would reach what waits off
//   is hit                   | stage (the exit dialog's door at x 8 quits the game).
//   what answers a touch is  | A child presses what it sees: a button or an item that takes a
//   drawn where it was       | press was drawn under the finger in the frame the child saw, not
//   touched                  | greyed nor under the UI, on the picture and clear of the notch and
//                            | the home bar. A switched-off button takes no press and hides none
//                            | under it.
//   nothing opens from       | A hand-over's loading screen hides the page, whose buttons the
//   behind a loading screen  | stages leave on (each press of Next asks again): the gate, the
//                            | shelf or the exit dialog coming up from there, or the game
//                            | quitting, come from a tap on what the child cannot see.
//   no panel under an ad     | The gate, the shelf and the exit dialog never stand with a
//                            | full-screen ad: one of them would hide the other's buttons (the
//                            | gate's X under the ad's X).
//   no panel outlives its    | The gate and the shelf were opened for something in that scene:
//   scene                    | a gate left up over the kitchen guards nothing.
//   no link without the gate | A link opens only in the frame a grown-up answered the gate.
//   no scene error           | A scene file that passes the checker never meets one in play.
//   the hand shows a step    | The hand shows only what a tap or a drag would do now: no panel
//   that can be taken        | up (nor the moment after one, whose taps are dropped), on the
//                            | picture, clear of the insets, where a tap presses a button (a tap)
//                            | or a press picks an item up (a drag).
#pragma once

#include "platform/engine/engine.hpp"
#include "platform/render/draw_list.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace soak {

// How often each check found something to judge: a soak that never met a case proves nothing.
struct Checked {
    std::uint64_t presses = 0;        // buttons, items and blockers that took a press
    std::uint64_t second_finger = 0;  // frames in which two fingers went down
    std::uint64_t hand = 0;           // frames the hand showed a step
    std::uint64_t gates = 0;          // the gate put up
    std::uint64_t links = 0;          // links opened through it
    std::uint64_t ads = 0;            // full-screen ads come up
    std::uint64_t wide = 0;           // frames with the quiet border beside the picture
};

class Invariants {
public:
    Invariants(candy::Engine& engine, Checked& checked) : engine_(engine), checked_(checked) {}

    // Between the backend's take_frame and the engine's frame: the presses of this frame as the
    // game gets them. What no longer holds is added to `broken`, a line each.
    void frame_input(std::vector<std::string>& broken);
    // After the frame.
    void frame_done(std::vector<std::string>& broken);

private:
    void check_picture(const candy::DrawList& list, std::vector<std::string>& broken) const;
    void check_answers(std::vector<std::string>& broken);
    void check_panels(std::vector<std::string>& broken);
    void check_links_and_log(std::vector<std::string>& broken);
    void check_hand(std::vector<std::string>& broken) const;
    // Whether the touch at this screen point was drawn, in the frame the child saw, on the object
    // of this path (or a part of it); why not otherwise.
    std::string drawn_under(const std::string& path, candy::Vec2 screen, bool ui) const;
    // Where the screen shows the picture and is clear of the insets, in screen pixels.
    bool in_clear_picture(candy::Vec2 screen) const;
    bool exit_dialog_open() const;

    candy::Engine& engine_;
    Checked& checked_;
    bool ad_was_up_ = false;
    bool dialog_was_open_ = false;
    bool handing_over_ = false;  // a loading screen stood over the last frame
    // The presses of this frame, screen pixels, as the game got them, and where it stood then.
    std::vector<candy::Vec2> presses_;
    bool pressed_pointer_ = false;
    std::string scene_before_;
    bool gate_was_up_ = false, shelf_was_open_ = false;
    // Buttons by their component's id: no two components share one while a run lasts.
    struct ById {
        bool operator()(candy::ComponentId a, candy::ComponentId b) const
        {
            return a.index != b.index ? a.index < b.index : a.generation < b.generation;
        }
    };
    std::set<candy::ComponentId, ById> switched_off_;  // SpriteButtons
    // What the child saw when it touched: the last frame's list on the last frame's screen.
    candy::DrawList seen_;
    int seen_width_ = 0, seen_height_ = 0;
    bool seen_any_ = false;
    std::map<candy::ComponentId, bool, ById> buttons_down_;  // SpriteButton: a press under way
    bool captured_ = false;                 // the pointer's press had taken something
    std::string gate_scene_, shelf_scene_;  // where each was opened; empty: not up
    std::size_t links_seen_ = 0;
    std::size_t log_seen_ = 0;
};

}  // namespace soak
