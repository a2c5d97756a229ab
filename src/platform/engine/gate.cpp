/*
 * Puts a times-table question over the game and runs a stored action only if it is answered
 * correctly. A successful ask() keeps the action and draws a question; from then on handle_input()
 * turns presses into digits or a close, and press_digit() judges them. Passing, failing and
 * closing all end in finish(), which takes the panel down and alone runs the action. script() goes
 * through the same digit and close calls as a touch, while overlay() and state() only read.
 */
#include "platform/engine/gate.hpp"

#include "platform/layout/layout.hpp"
#include "platform/render/render.hpp"
#include "platform/system/system.hpp"

#include <nlohmann/json.hpp>

namespace candy {

namespace {

// Indexed by the factor itself: "zero" and "one" keep the others in place, though the factors
// drawn start at 2.
const char* const kWords[] = {"zero", "one", "two",   "three", "four",
                              "five", "six", "seven", "eight", "nine"};

// Reference pixels (720 x 1280). The keys are as big as a grown-up's thumb wants and spaced so
// that a slip does not type the neighbour.
constexpr float kPanelX = 60, kPanelY = 150, kPanelW = 600, kPanelH = 1000;
constexpr float kKeyW = 160, kKeyH = 120, kKeyGap = 30, kKeysTop = 500;

DrawItem rect(float x, float y, float w, float h, Color c)
{
    return ui_rect(x, y, w, h, c, "gate");
}

DrawItem text(float x, float y, float w, float h, std::string s, float size, Color c)
{
    DrawItem d = rect(x, y, w, h, c);
    d.kind = DrawKind::UiText;
    d.text = std::move(s);
    d.font_size = size;
    return d;
}

}  // namespace

GrownUpGate::GrownUpGate(unsigned seed, Log* log) : rng_(seed), log_(log) {}

// Built once and shared by the hit test, the drawing and state(), so a key is pressed exactly
// where it is shown.
const std::vector<GrownUpGate::Key>& GrownUpGate::keys()
{
    static const std::vector<Key> k = [] {
        std::vector<Key> out;
        // Centres three columns: 360 - (480 + 60) / 2 = 90, so the columns start at 90, 280 and
        // 470. Key 5 gets row 1, column 1, at (280, 650).
        const float left = kReferenceWidth / 2.0f - (3 * kKeyW + 2 * kKeyGap) / 2;
        for (int i = 0; i < 10; ++i) {
            // 1 2 3 / 4 5 6 / 7 8 9 / 0 in the middle of the last row, as on a phone.
            int row = i == 0 ? 3 : (i - 1) / 3;
            int col = i == 0 ? 1 : (i - 1) % 3;
            out.push_back({std::to_string(i), left + col * (kKeyW + kKeyGap),
                           kKeysTop + row * (kKeyH + kKeyGap), kKeyW, kKeyH});
        }
        // Where the ads put theirs: the corner a grown-up looks for.
        out.push_back({"close", 610, 40, 80, 80});
        return out;
    }();
    return k;
}

void GrownUpGate::note(const std::string& line)
{
    if (log_) log_->write(line);
}

void GrownUpGate::new_question()
{
    // Both factors 2..9 with a two-digit product: no sum a child can guess by tapping one key,
    // and never the same sum twice in a row.
    std::uniform_int_distribution<int> factor(2, 9);
    int a = a_, b = b_;
    // Starting from the old pair makes the condition true at once, so at least one draw happens. 2
    // times 4 is drawn again, 2 times 5 is kept.
    while ((a == a_ && b == b_) || a * b < 10) {
        a = factor(rng_);
        b = factor(rng_);
    }
    a_ = a;
    b_ = b;
    question_ = std::string("Tap ") + kWords[a_] + " times " + kWords[b_];
}

// False means the request was dropped: `pass` is not kept and will not run, and a question already
// up stays as it was.
bool GrownUpGate::ask(const std::string& what, std::function<void()> pass, InputState& frame)
{
    if (up_) {
        note("grown-up gate: already up for " + what_ + ", " + what + " is turned away");
        return false;
    }
    if (frame.acted) {
        note("grown-up gate: a tap in the same moment set the game going, " + what +
             " is turned away");
        return false;
    }
    // release() in the input module reads this flag, so a button held while the gate opens is let
    // go without its click.
    frame.kept_from_game = true;
    up_ = true;
    what_ = what;
    pass_ = std::move(pass);
    typed_.clear();
    new_question();
    note("grown-up gate: up for " + what_);
    return true;
}

void GrownUpGate::finish(bool passed, const std::string& why)
{
    up_ = false;
    typed_.clear();
    // The action is moved out and the gate marked down before the call, so an action that calls
    // ask() again does not find the gate still up, nor lose its new action to this cleanup.
    std::function<void()> pass = std::move(pass_);
    pass_ = nullptr;
    note("grown-up gate: " + why);
    if (passed && pass) pass();
}

void GrownUpGate::close_for(const std::string& why)
{
    if (up_) finish(false, "closed, " + why);
}

// Judged only once as many digits are typed as the answer has, with no way to take one back. For
// 42, a 4 waits, then 2 passes and 1 fails; a first digit of 7 also waits for the second.
void GrownUpGate::press_digit(int digit)
{
    if (!up_ || digit < 0 || digit > 9) return;
    typed_ += static_cast<char>('0' + digit);
    std::string want = std::to_string(answer());
    if (typed_.size() < want.size()) return;
    if (typed_ == want)
        finish(true, "passed");
    else
        finish(false, "wrong answer");
}

void GrownUpGate::close()
{
    if (up_) finish(false, "closed");
}

void GrownUpGate::handle_input(InputState& in, const SafeFrame& frame, double now)
{
    // Runs even while the gate is down: ModalInput needs every frame to notice the closing and
    // time the quiet moment after it.
    PanelInput got = modal_.take(in, up_, now);
    if (!up_) return;
    if (got.back_pressed) return close();
    if (!got.pointer_down) return;
    Vec2 p = screen_to_reference(got.pointer, frame);
    for (const Key& k : keys()) {
        if (p.x < k.x || p.x > k.x + k.w || p.y < k.y || p.y > k.y + k.h) continue;
        if (k.label == "close")
            close();
        else
            press_digit(k.label[0] - '0');
        return;
    }
}

void GrownUpGate::overlay(DrawList& list) const
{
    if (!up_) return;
    const Color ink{0.22f, 0.2f, 0.3f, 1};
    auto& o = list.overlay;
    o.push_back(rect(0, 0, kReferenceWidth, kReferenceHeight, {0.12f, 0.12f, 0.2f, 0.92f}));
    o.push_back(rect(kPanelX, kPanelY, kPanelW, kPanelH, {0.95f, 0.95f, 0.97f, 1}));
    o.push_back(text(kPanelX, kPanelY + 40, kPanelW, 60, "For grown-ups", 44, ink));
    o.push_back(text(kPanelX, kPanelY + 120, kPanelW, 60, question_, 40, ink));
    std::string shown;
    // One slot for each digit of the answer: with 4 typed for 42 it shows "4 _".
    for (std::size_t i = 0; i < std::to_string(answer()).size(); ++i)
        shown += std::string(i ? " " : "") + (i < typed_.size() ? typed_[i] : '_');
    o.push_back(rect(260, 370, 200, 90, {1, 1, 1, 1}));
    o.push_back(text(260, 370, 200, 90, shown, 56, ink));
    for (const Key& k : keys()) {
        bool close_key = k.label == "close";
        o.push_back(rect(k.x, k.y, k.w, k.h,
                         close_key ? Color{1, 1, 1, 0.9f} : Color{0.82f, 0.86f, 0.95f, 1}));
        o.push_back(text(k.x, k.y, k.w, k.h, close_key ? "X" : k.label, 56, ink));
    }
}

nlohmann::json GrownUpGate::state() const
{
    nlohmann::json j = {{"enabled", true}, {"up", up_}};
    if (!up_) return j;
    j["for"] = what_;
    j["question"] = question_;
    j["answer"] = answer();
    j["typed"] = typed_;
    nlohmann::json ks = nlohmann::json::object();
    for (const Key& k : keys()) ks[k.label] = {k.x, k.y, k.w, k.h};
    j["keys"] = std::move(ks);
    return j;
}

bool GrownUpGate::script(const nlohmann::json& value)
{
    if (!up_) return false;
    std::string digits;
    if (value == "answer") {
        digits = std::to_string(answer());
    } else if (value == "wrong") {
        // As many digits as the answer, so the last one completes the entry and closes the gate as
        // wrong.
        digits = std::to_string(answer() == 99 ? 98 : answer() + 1);
    } else if (value == "close") {
        close();
        return true;
    } else if (value.is_number_unsigned() ||
               (value.is_number_integer() && value.get<long long>() >= 0)) {
        digits = std::to_string(value.get<long long>());
    } else {
        return false;
    }
    // A digit may close the gate, so each one checks again: of 123, the 3 is dropped once 12 has
    // been judged. A number shorter than the answer leaves the gate up, waiting.
    for (char c : digits)
        if (up_) press_digit(c - '0');
    return true;
}

}  // namespace candy
