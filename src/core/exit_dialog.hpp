// The main page's exit dialog: the back key brings "exit" to the middle of the screen and
// switches Play off; its four buttons rate the app, quit, close the dialog or show the
// maker's other apps.
#pragma once

#include "platform/runtime/component.hpp"

class ExitDialog : public candy::Component {
public:
    static constexpr const char* kTypeName = "exit_script";
    static void reflect(candy::Reflect<ExitDialog>& r);

    void on_update() override;
    void choose(int button);  // 1 rate, 2 quit, 3 close, 4 more apps
    // The page is on its way to the kitchen behind its loading screen: the dialog goes off stage
    // and stays there.
    void page_leaves();

private:
    void show_dim(bool on);
};
