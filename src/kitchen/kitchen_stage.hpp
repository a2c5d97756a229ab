// The kitchen stage: sugar, stirring, milk, water and juice into the pan, then ten seconds
// on the lit burner, and Next to the mould stage.
//
// The stage is one chain; each link starts the next:
//   scene start      the sugar slides in; its arrival calls spoon_ready
//   spoon dropped    spoon_in: stir, and the sugar fade goes
//   fade ends        (per-frame step) spoon and sugar leave, the milk slides in -> milk_ready
//   milk dropped     milk_in: pour_milk, the water slides in -> water_ready
//   water dropped    water_in: pour_water, the juice slides in -> juice_ready
//   juice dropped    juice_in: pour_juice, lights the burner and enables the oven button
//   oven button      start_cooking starts the clock at 10 s
//   clock under 1 s  (per-frame step) burner off, Next slides in
//   Next             go_next shows the loading panel; the loading bar hands over
#pragma once

#include "core/hint.hpp"
#include "platform/runtime/component.hpp"

#include <string>

class KitchenStage : public candy::Component, public HintSource {
public:
    static constexpr const char* kTypeName = "kitchenscript";
    static void reflect(candy::Reflect<KitchenStage>& r)
    {
        r.field("tm", &KitchenStage::clock_text)
            .op("onbutton", &KitchenStage::start_cooking)
            .op("nextbutton", &KitchenStage::go_next)
            .op("drag_spoon", &KitchenStage::spoon_ready)
            .op("drag_milk", &KitchenStage::milk_ready)
            .op("drag_water", &KitchenStage::water_ready)
            .op("drag_juice", &KitchenStage::juice_ready)
            .op("dragspoon", &KitchenStage::spoon_in)
            .op("dragmilk", &KitchenStage::milk_in)
            .op("dragwater", &KitchenStage::water_in)
            .op("dragjuice", &KitchenStage::juice_in)
            .op("d_spoon", &KitchenStage::stir)
            .op("d_milk", &KitchenStage::pour_milk)
            .op("d_water", &KitchenStage::pour_water)
            .op("d_juice", &KitchenStage::pour_juice)
            .check(&KitchenStage::check);
    }

    // The text that shows the cooking clock.
    candy::ObjectRef clock_text;

    void on_start() override;
    void on_update() override;

    // The oven button: starts the cooking clock.
    void start_cooking();
    // The Next button: loading panel and an interstitial; the loading bar then hands over.
    candy::Sequence go_next();

    // Make-usable sequences: the item that has just slid in becomes draggable.
    candy::Sequence spoon_ready();
    candy::Sequence milk_ready();
    candy::Sequence water_ready();
    candy::Sequence juice_ready();
    // Starters, called by KitchenDrag when the item is dropped into the pan.
    void spoon_in();
    void milk_in();
    void water_in();
    void juice_in();
    // The items' own sequences: stir or pour, clear away, lid back on, next item in.
    candy::Sequence stir();
    candy::Sequence pour_milk();
    candy::Sequence pour_water();
    candy::Sequence pour_juice();

    static void check(const KitchenStage& k, candy::SceneCheck& s);

    // The hand's next step: the ingredient that waits to go into the pan, the oven button,
    // then Next once the candy mixture is cooked.
    std::optional<HintStep> next_step() const override;

private:
    struct Pour;
    candy::Sequence make_usable(std::string item);
    candy::Sequence pour(Pour steps);
    void show_clock(const std::string& text);
    void run_clock();
    void fade_sugar();
    void light_burner();
    void bubbles(bool on);
};
