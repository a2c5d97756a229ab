// The helping hand: after a while without a touch it shows a child who cannot read what to do
// next, a tap on the button to press or a drag from an item to where it goes. The stage
// controller says what the next step is (HintSource); this component only draws it.
//
//   frame state                            hand
//   an ad, the gate or the shelf up, or    hidden; the idle clock stands still, so the hand
//     the moment after one (no tap taken)    waits until a tap would be taken again
//   a touch (down or held)                 hidden; the idle clock restarts
//   no step                                hidden; the idle clock keeps running
//   idle >= idleSeconds and a step         shown, repeating its gesture until the next touch
//
// The idle clock starts full, so the very first step of a stage is shown at once.
#pragma once

#include "platform/runtime/math.hpp"
#include "platform/runtime/world.hpp"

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

class Hint : public candy::Component {
public:
    static constexpr const char* kTypeName = "Hint";
    static void reflect(candy::Reflect<Hint>& r);

    candy::ObjectRef source;      // the object whose controller is a HintSource
    float idleSeconds = 4.0f;     // game seconds without a touch before the hand shows
    float gestureSeconds = 1.6f;  // one tap or one drag, then it starts again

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
    bool showing_ = false;
    std::optional<HintStep> step_;
    candy::Vec3 rest_scale_{1, 1, 1};
};
