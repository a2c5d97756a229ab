// The grown-up gate: a panel over the game, in front of every way out of it (a link, the
// parents' corner, a picture given away, a video ad), that a child of three to seven cannot pass
// and an adult passes in a few seconds. It asks a sum in words ("Tap seven times six") to be
// answered on a pad of big number keys; a new sum each time. A wrong answer, the close button or
// the back key put the game back with nothing done. While it is up the game gets no taps and no
// back key (the same ModalInput as the ads' full-screen panels).
//
// A child tapping at random types a right two-digit answer about once in a hundred tries, so
// wrong answers make the gate stricter until a grown-up answers right, and the strictness is
// shown on the gate in words a parent reads at a glance:
//
//   wrong answers in a row | the keys wait after the last one | sums to answer in turn
//   -----------------------+----------------------------------+-----------------------
//   0                      | -                                | 1   (a grown-up's usual way)
//   1                      | 3 s                              | 2
//   2                      | 6 s                              | 3
//   3, 4, ...              | 12 s, 24 s, then 30 s at most    | 3
//
// The close button and the back key are no wrong answer. An hour without one forgets them.
// The wrong answers in a row and the seconds the keys still wait are kept in the settings
// (kWrongSetting, kWaitSetting), so that a child who closes the game or reloads the page finds
// the gate as strict as it was; a grown-up's right answer and "forget my settings" clear them.
// (bench/gate_chance measures what a child gets through: about one try in a million.)
#pragma once

#include "platform/engine/panel.hpp"
#include "platform/input/input.hpp"
#include "platform/render/draw_list.hpp"
#include "platform/store/fwd.hpp"
#include "platform/system/fwd.hpp"
#include "platform/text/words.hpp"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <random>
#include <string>

namespace candy {

class GrownUpGate : public Panel {
public:
    static constexpr int kMostSums = 3;
    static constexpr double kFirstWait = 3;  // seconds, after one wrong answer
    static constexpr double kLongestWait = 30;
    static constexpr double kForgetWrong = 3600;
    static constexpr const char* kWrongSetting = "gate_wrong_in_a_row";
    static constexpr const char* kWaitSetting = "gate_wait_left";  // whole seconds, rounded up

    // Its words in the language `words` shows (English without); its strictness kept in `store`
    // (in memory only without), read from there as it was left.
    explicit GrownUpGate(unsigned seed, Log* log = nullptr, const Words* words = nullptr,
                         Store* store = nullptr);
    ~GrownUpGate() override;

    // Puts the gate up for `what` (a link, "parents' corner"), with `says` under its title (what
    // follows a right answer); `pass` runs once, after it. `frame` is this frame's input, which
    // the gate takes from the moment it opens. Turned away (false): while it is up already, and
    // when a button has acted on one of this frame's touches (two fingers: one thing at a time).
    bool ask(const std::string& what, const std::string& says, std::function<void()> pass,
             InputState& frame);
    // Goes with nothing done, for a reason of the game's: its scene has gone, an ad came up.
    void close_for(const std::string& why) override;
    bool up() const { return up_; }
    // The sum asked now in the words shown ("Tap four times seven"); empty before the first.
    std::string question() const;
    int answer() const { return first_factor_ * second_factor_; }  // of the sum asked now
    const std::string& typed() const { return typed_; }
    // Seconds until the keys take a digit (after wrong answers), 0 once they do.
    double keys_wait() const;
    int wrong_in_a_row() const;

    // The frame's input, before anything else sees it (the engine's step 2). `now`: the game's
    // clock, every frame, up or not.
    void handle_input(InputState& in, const SafeFrame& frame, double now) override;
    void overlay(DrawList& list) const override;
    // The dump's "gate": up, what for, what it says follows and the question (both as shown, in
    // the language shown), its answer, what is typed, the sum and the sums, the keys' wait, the
    // wrong answers in a row, the keys.
    nlohmann::json state() const;

    // What a tap on the pad does: a digit 0-9; each sum is judged once it has its digits.
    void press_digit(int digit);
    void close();  // the close button or the back key
    // A script's "gate" event: "answer" types the right answer of every sum still asked,
    // "wrong" a wrong one, "close" closes, a number types its digits. False (nothing done) for
    // anything else, or when the gate is not up; while the keys wait, the log says so.
    bool script(const nlohmann::json& value);

private:
    struct Key {
        std::string label;  // "0".."9", "close"
        float x, y, w, h;   // reference pixels
    };
    static const std::vector<Key>& keys();
    void new_question();
    void finish(bool passed, const std::string& why);
    void note(const std::string& line);
    // Puts the wrong answers in a row and the keys' wait into the settings.
    void keep(int wrong_in_a_row);

    std::mt19937 rng_;
    Log* log_;
    Words english_;
    const Words* words_;
    bool up_ = false;
    int first_factor_ = 0, second_factor_ = 0;  // the sum asked now is their product
    int sum_ = 0, sums_ = 1;                    // the sum asked now (from 0), of how many
    std::string typed_;
    std::string what_;
    std::string says_;
    std::function<void()> pass_;
    double now_ = 0;
    std::unique_ptr<Store> own_store_;
    Store* store_;
    double last_wrong_ = 0;  // on the game's clock
    ModalInput modal_;
};

}  // namespace candy
