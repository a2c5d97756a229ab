// The kitchen stage: sugar, stirring, milk, water and juice into the pan, then ten seconds
// on the lit burner, and Next to the mould stage.
//
// The stage is one chain; each link starts the next:
//   scene start      the sugar slides in; its arrival calls drag_spoon
//   spoon dropped    d_spoon stirs and sets the sugar fade going
//   fade ends        (per-frame step) spoon and sugar leave, the milk slides in -> drag_milk
//   milk dropped     d_milk pours, the water slides in -> drag_water
//   water dropped    d_water pours, the juice slides in -> drag_juice
//   juice dropped    d_juice pours, lights the burner and enables the oven button
//   oven button      onbutton starts the clock at 10 s
//   clock under 1 s  (per-frame step) burner off, Next slides in
//   Next             nextbutton shows the loading panel; the loading bar hands over
#pragma once

#include "core/hint.hpp"
#include "platform/runtime/component.hpp"

#include <string>

class KitchenStage : public candy::Component, public HintSource {
public:
    static constexpr const char* kTypeName = "kitchenscript";
    static void reflect(candy::Reflect<KitchenStage>& r)
    {
        r.field("tm", &KitchenStage::tm)
            .op("onbutton", &KitchenStage::onbutton)
            .op("nextbutton", &KitchenStage::nextbutton)
            .op("drag_spoon", &KitchenStage::drag_spoon)
            .op("drag_milk", &KitchenStage::drag_milk)
            .op("drag_water", &KitchenStage::drag_water)
            .op("drag_juice", &KitchenStage::drag_juice)
            .op("dragspoon", &KitchenStage::dragspoon)
            .op("dragmilk", &KitchenStage::dragmilk)
            .op("dragwater", &KitchenStage::dragwater)
            .op("dragjuice", &KitchenStage::dragjuice)
            .op("d_spoon", &KitchenStage::d_spoon)
            .op("d_milk", &KitchenStage::d_milk)
            .op("d_water", &KitchenStage::d_water)
            .op("d_juice", &KitchenStage::d_juice)
            .check(&KitchenStage::check);
    }

    // The text that shows the cooking clock.
    candy::ObjectRef tm;

    void on_start() override;
    void on_update() override;

    // The oven button: starts the cooking clock.
    void onbutton();
    // The Next button: loading panel and an interstitial; the loading bar then hands over.
    candy::Sequence nextbutton();

    // Make-usable sequences: the item that has just slid in becomes draggable.
    candy::Sequence drag_spoon();
    candy::Sequence drag_milk();
    candy::Sequence drag_water();
    candy::Sequence drag_juice();
    // Starters, called by KitchenDrag when the item is dropped into the pan.
    void dragspoon();
    void dragmilk();
    void dragwater();
    void dragjuice();
    // The items' own sequences: stir or pour, clear away, lid back on, next item in.
    candy::Sequence d_spoon();
    candy::Sequence d_milk();
    candy::Sequence d_water();
    candy::Sequence d_juice();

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
