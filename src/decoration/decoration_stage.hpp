// The decoration stage: the candy and stick chosen in the mould, three item grids (letters,
// fun shapes, colours) whose items are placed on the scene and dragged onto the candy, the
// next button once one of each family is placed, then bites until the home button comes in.
#pragma once

#include "core/hint.hpp"
#include "decoration/candy_left.hpp"
#include "platform/engine/fwd.hpp"
#include "platform/runtime/component.hpp"

#include <array>
#include <string>

class DecorationStage : public candy::Component, public HintSource {
public:
    static constexpr const char* kTypeName = "decorationscript";
    static void reflect(candy::Reflect<DecorationStage>& r);
    static void check(const DecorationStage& self, candy::SceneCheck& scene);

    void on_create() override;
    void on_start() override;
    void on_update() override;
    void on_destroy() override;

    // Panel buttons: open their own grid, close the other two.
    void open_letters();
    void open_fun_shapes();
    void open_colours();
    // Grid buttons, with the item number from 1.
    void choose_letter(int letter);
    void choose_fun_shape(int shape);
    void choose_colour(int colour);
    // Finishes the decoration: panels and next leave, items stop reacting, bites may start.
    void finish_decorating();
    void go_home();

    // The kept candy's picture: this many pixels a side.
    static constexpr int kPictureSize = 512;

    // The hand's next step: a tile of the open grid, a chosen item not yet moved onto the
    // candy, Next, the panel button of a family not yet chosen; then a bite, then home.
    std::optional<HintStep> next_step() const override;

private:
    // The candy's picture is painted in the middle of the frame Next's press ends in, from
    // what the last frame showed: once Next is offered, the engine builds its draw list at the
    // end of every frame in which a press may be under way (a finger or the pointer down, or
    // Next's press still running), as that frame's list may be the one the picture needs.
    bool next_offered_ = false;
    // Where each family's chosen items show up (letters, fun shapes, colours), for the hand.
    std::array<candy::Vec2, 3> waiting_{};
    candy::Engine* draw_list_held_on_ = nullptr;  // the engine that holds it for us, if one does
    void set_draw_list_held(bool held);
    void hold_draw_list_for_a_press();
    void keep_candy();
    void crumbs_at(candy::Vec3 where);
    // family: 0 letters, 1 fun shapes, 2 colours.
    void select(int family, int number);
    void offer_next();
    void bite();
    void end_of_eating();
    // What the bite at `where` leaves of the candy; once only crumbs are left, they go too.
    void eat_from(candy::Vec3 where);
    // The candy's shape, read at the first bite; none when it cannot be read (said in the log).
    std::optional<CandyLeft> candy_left_;
    bool candy_left_read_ = false;
    bool eaten_ = false;  // to the last crumb
};
