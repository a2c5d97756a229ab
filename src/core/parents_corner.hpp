// The parents' corner, behind the grown-up gate: the sound switches, the privacy policy, the
// links (each behind the gate again), a few words on the ads, credits and licences, and "forget
// my settings". The one
// screen with words; they are for adults. The back key or "Back to the game" return to the
// main page.
#pragma once

#include "platform/runtime/component.hpp"
#include "platform/text/words.hpp"

#include <string>
#include <vector>

class ParentsCorner : public candy::Component {
public:
    static constexpr const char* kTypeName = "parentscorner";
    static void reflect(candy::Reflect<ParentsCorner>& r);

    // The text pages: this many lines of at most this width at this size (reference pixels, as
    // the scene's line boxes are). The scene spaces the lines about twice the letters' height
    // apart, so a line's tails stand clear of the next.
    static constexpr int kPageLines = 22;
    static constexpr float kLineWidth = 620, kLineSize = 24;

    void on_start() override;
    void on_update() override;

    void switch_music();
    void switch_sounds();
    void switch_language();  // the device's, then each of the game's languages in turn
    void show_privacy_policy();
    void open_store_page();
    void open_developer_page();
    void show_about_ads();
    void show_credits();
    void open_shelf();      // the shelf, with delete and save under the big picture
    void delete_candies();  // all of them, on the second tap
    void forget_settings();
    void go_home();
    void next_page();
    void previous_page();
    void close_page();

    // A page's text in the language `words` shows, broken into lines of kLineWidth at spaces
    // where it can be; paragraphs (blank lines between them) stay apart.
    static std::vector<std::string> page_lines(const std::string& text, const candy::Words& words);

private:
    candy::GameObject& page();
    void show_labels();
    void open_page(const std::vector<std::string>& files);
    void show_page();
    std::vector<std::string> lines_;
    int page_ = 0;
    bool forget_asked_ = false;
    bool delete_asked_ = false;
    bool back_was_held_ = true;  // a key held over from the main page is not a press here
};
