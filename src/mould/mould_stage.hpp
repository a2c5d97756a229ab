// The mould stage: the player picks a flavour, a stick and a candy shape, in that order, and
// presses the candy out of the mould; Next hands over to the decoration stage.
//
// The stage's progress lives in its scene objects, never in this component:
//   scene start     only "b_fruit" answers, and pulses
//   open_flavours   the flavour panel opens          choose_flavour -> "b_stick" answers
//   open_sticks     the stick panel opens            choose_stick   -> "b_candy" answers
//   open_shapes     the candy panel opens            choose_shape   -> "button" answers
//   press_candy     the machine runs; the mask shrinks over 6 s, its end starts unmould
//   unmould         layers gone, burst, "next" slides in and pulses
//   go_next         loading panel and an interstitial; the loading bar then hands over
#pragma once

#include "core/hint.hpp"
#include "platform/runtime/component.hpp"

#include <array>

class MouldStage : public candy::Component, public HintSource {
public:
    static constexpr const char* kTypeName = "mouldscript";
    static void reflect(candy::Reflect<MouldStage>& r)
    {
        r.op("fruitbutton", &MouldStage::open_flavours)
            .op("stickbutton", &MouldStage::open_sticks)
            .op("candybutton", &MouldStage::open_shapes)
            .op("nextbutton", &MouldStage::go_next)
            .op("s_mixture", &MouldStage::choose_flavour)
            .op("selectstick", &MouldStage::choose_stick)
            .op("selectcandy", &MouldStage::choose_shape)
            .op("pushbutton", &MouldStage::press_candy)
            .op("mask", &MouldStage::unmould)
            .check(&MouldStage::check);
    }

    void on_start() override;
    void on_update() override;

    // The three panel buttons: each opens its panel of items.
    void open_flavours();
    void open_sticks();
    void open_shapes();
    // The Next button: loading panel at once, a click and an interstitial 0.3 s later.
    candy::Sequence go_next();

    // The panel items, with their item number: close the panel, show and store the choice,
    // unlock the next step.
    void choose_flavour(int flavour);
    void choose_stick(int stick);
    void choose_shape(int shape);

    // The push button: the machine runs while the mask shrinks.
    void press_candy();
    // The mask tween's end: the candy comes out of the mould and Next slides in.
    candy::Sequence unmould();

    static void check(const MouldStage& m, candy::SceneCheck& s);

    // The hand's next step, read from the buttons that answer and the panel that is open.
    std::optional<HintStep> next_step() const override;

private:
    struct Choice;
    static const Choice kFlavour;
    static const Choice kStick;
    static const Choice kShape;
    static const std::array<const Choice*, 3> kChoices;
    void open_panel(const Choice& c);
    void choose(const Choice& c, int n);
};
