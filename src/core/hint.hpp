// The helping hand: after a while without a touch it shows a child who cannot read what to do
// next, a tap on the button to press or a drag from an item to where it goes. The stage
// controller says what the next step is (HintSource); this component only draws it.
//
//   frame state                            hand
//   an ad, the gate or the shelf up, or    hidden; the idle clock stands still, so the hand
//     the moment after one (no tap taken)    waits until a tap would be taken again
//   a touch (down or held)                 hidden; the idle clock restarts
//   no step                                hidden; the idle clock keeps running
//   a step whose target is still moving    hidden (a button sliding in would run from under
//                                            the finger); the idle clock keeps running
//   idle >= idle_seconds and a step        shown, repeating its gesture until the next touch
//
// The idle clock starts full (unless `first_at_once` is off), so the very first step of a stage
// is shown at once.
//
// A stage offers only a step a child could take now: tap_on and drag_from below give one only
// for a target that is drawn on the picture and would take the finger there.
#pragma once

#include "platform/runtime/component.hpp"
#include "platform/runtime/math.hpp"

#include <optional>

struct HintStep {
    enum class Kind { Tap, Drag };
    Kind kind = Kind::Tap;
    candy::Vec2 from;  // the tap's point, or where the drag starts (world units)
    candy::Vec2 to;    // where the drag ends; the tap's point again for a tap
    friend bool operator==(const HintStep&, const HintStep&) = default;

    static HintStep tap(candy::Vec2 at) { return {Kind::Tap, at, at}; }
    static HintStep drag(candy::Vec2 from, candy::Vec2 to) { return {Kind::Drag, from, to}; }
};

// What a stage controller offers the hand: its next step, from the state it keeps, or
// nothing while the child has nothing to do (an item sliding in, the clock running).
class HintSource {
public:
    virtual ~HintSource() = default;
    virtual std::optional<HintStep> next_step() const = 0;
};

// Whether a panel that opens by growing is open for the hand's purpose: grown past `at_least`
// of its x scale and not on its way to closed.
bool panel_open(const candy::GameObject& panel, float at_least);

// A tap on this button, when a tap at its middle would press it now: it is drawn on the picture,
// switched on, done with its last press, and nothing nearer covers it there. Nothing otherwise
// (or for no object).
std::optional<HintStep> tap_on(const candy::GameObject* button);
// A drag of this item to `to`, when a press at its middle would pick it up now: it is drawn on
// the picture and its collider is the nearest there. Nothing otherwise (or for no object).
std::optional<HintStep> drag_from(const candy::GameObject* item, candy::Vec2 to);
// Where a finger takes an object on the picture: the middle of the box that takes its tap (an
// item near a screen side has its picture and its box off its origin), or its world x and y
// when it has none.
candy::Vec2 place_of(const candy::GameObject& o);

class Hint : public candy::Component {
public:
    static constexpr const char* kTypeName = "Hint";
    static void reflect(candy::Reflect<Hint>& r);

    candy::ObjectRef source;       // the object whose controller is a HintSource
    float idle_seconds = 4.0f;     // game seconds without a touch before the hand shows
    float gesture_seconds = 1.6f;  // one tap or one drag, then it starts again
    bool first_at_once = true;     // the scene's first step without the idle wait

    void on_start() override;
    void on_update() override;
    nlohmann::json dump_state() const override;

    bool showing() const { return showing_; }

private:
    const HintSource* find_source() const;
    bool touched() const;
    void place(const HintStep& step, float t);
    void set_visible(bool on);

    float idle_ = 0;
    float gesture_clock_ = 0;
    std::optional<candy::Vec2> last_from_;  // where the source's step began last frame
    bool showing_ = false;
    std::optional<HintStep> step_;
    candy::Vec3 rest_scale_{1, 1, 1};
};
