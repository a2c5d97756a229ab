// The mould stage: the player picks a flavour, a stick and a candy shape, in that order, and
// presses the candy out of the mould; Next hands over to the decoration stage.
//
// The stage's progress lives in its scene objects, never in this component:
//   scene start     only "b_fruit" answers, and pulses
//   fruitbutton     the flavour panel opens          s_mixture    -> "b_stick" answers
//   stickbutton     the stick panel opens            selectstick  -> "b_candy" answers
//   candybutton     the candy panel opens            selectcandy  -> "button" answers
//   pushbutton      the machine runs; the mask shrinks over 6 s, its end starts mask
//   mask            layers gone, burst, "next" slides in and pulses
//   nextbutton      loading panel and an interstitial; the loading bar then hands over
#pragma once

#include "core/hint.hpp"
#include "platform/runtime/component.hpp"

#include <array>

class MouldStage : public candy::Component, public HintSource {
public:
    static constexpr const char* kTypeName = "mouldscript";
    static void reflect(candy::Reflect<MouldStage>& r)
    {
        r.op("fruitbutton", &MouldStage::fruitbutton)
            .op("stickbutton", &MouldStage::stickbutton)
            .op("candybutton", &MouldStage::candybutton)
            .op("nextbutton", &MouldStage::nextbutton)
            .op("s_mixture", &MouldStage::s_mixture)
            .op("selectstick", &MouldStage::selectstick)
            .op("selectcandy", &MouldStage::selectcandy)
            .op("pushbutton", &MouldStage::pushbutton)
            .op("mask", &MouldStage::mask)
            .check(&MouldStage::check);
    }

    void on_start() override;
    void on_update() override;

    // The three panel buttons: each opens its panel of items.
    void fruitbutton();
    void stickbutton();
    void candybutton();
    // The Next button: loading panel at once, a click and an interstitial 0.3 s later.
    candy::Sequence nextbutton();

    // The panel items, with their item number: close the panel, show and store the choice,
    // unlock the next step.
    void s_mixture(int mix);
    void selectstick(int stk);
    void selectcandy(int cndy);

    // The push button: the machine runs while the mask shrinks.
    void pushbutton();
    // The mask tween's end: the candy comes out of the mould and Next slides in.
    candy::Sequence mask();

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
