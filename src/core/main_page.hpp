// The main page: the title and Play pulse, the music starts, three links open, and Play leads
// into the kitchen through the loading panel (the second child of this object).
#pragma once

#include "core/hint.hpp"
#include "platform/runtime/component.hpp"

class MainPage : public candy::Component, public HintSource {
public:
    static constexpr const char* kTypeName = "mainscript";
    static void reflect(candy::Reflect<MainPage>& r);

    void on_start() override;
    void on_update() override;

    candy::Sequence play();  // Play
    void open_store_page();
    void open_developer_page();
    void open_privacy_policy();
    void open_shelf();           // the jar: the candies made
    void open_parents_corner();  // the quiet button: the parents' corner, behind the grown-up gate

    // The hand's step: Play, once it has come in, while nothing is over the page.
    std::optional<HintStep> next_step() const override;

private:
    // How many of the newest candies the jar shows.
    static constexpr std::size_t kJarCandies = 3;
    void show_jar();
    void leave_page();
};
