#include "core/gate.hpp"

#include "platform/layout/layout.hpp"
#include "platform/render/text_fit.hpp"
#include "platform/runtime/random.hpp"
#include "platform/store/store.hpp"
#include "platform/system/system.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace candy {

namespace {

// The factors in words, two to nine, each in the context of its place in the sum: a language
// whose sum puts the second number in another case than the first can say so there.
// TRANSLATORS: a number of the gate's sum, as a word; the context says which of the two.
const char* const kFirstNumber[] = {
    NC_("gate sum: first number", "two"),   NC_("gate sum: first number", "three"),
    NC_("gate sum: first number", "four"),  NC_("gate sum: first number", "five"),
    NC_("gate sum: first number", "six"),   NC_("gate sum: first number", "seven"),
    NC_("gate sum: first number", "eight"), NC_("gate sum: first number", "nine")};
const char* const kSecondNumber[] = {
    NC_("gate sum: second number", "two"),   NC_("gate sum: second number", "three"),
    NC_("gate sum: second number", "four"),  NC_("gate sum: second number", "five"),
    NC_("gate sum: second number", "six"),   NC_("gate sum: second number", "seven"),
    NC_("gate sum: second number", "eight"), NC_("gate sum: second number", "nine")};
constexpr int kLeastFactor = 2, kMostFactor = 9;

// Reference pixels (720 x 1280). The keys are as big as a grown-up's thumb wants and spaced so
// that a slip does not type the neighbour.
constexpr float kPanelX = 60, kPanelY = 150, kPanelW = 600, kPanelH = 1000;
constexpr float kKeyW = 160, kKeyH = 120, kKeyGap = 30, kKeysTop = 560;
constexpr float kTypedX = 260, kTypedY = 450, kTypedW = 200, kTypedH = 90;
// Above the typed answer, the words: room for two lines each, as German and Russian need.
constexpr float kWordsX = kPanelX + 20, kWordsW = kPanelW - 40;

// More wrong answers in a row than anyone makes: a settings file that says more is not believed.
constexpr int kMostWrongKept = 1000;

// How long the keys wait after the last of `wrong` wrong answers in a row.
double full_wait(int wrong)
{
    if (wrong == 0) return 0;
    double wait = GrownUpGate::kFirstWait;
    for (int i = 1; i < wrong && wait < GrownUpGate::kLongestWait; ++i) wait *= 2;
    return std::min(wait, GrownUpGate::kLongestWait);
}

DrawItem rect(float x, float y, float w, float h, Color c)
{
    return ui_rect(x, y, w, h, c, "gate");
}

DrawItem text(float x, float y, float w, float h, std::string s, float size, Color c)
{
    return fitted_ui_text(x, y, w, h, std::move(s), size, c, "gate");
}

}  // namespace

GrownUpGate::GrownUpGate(unsigned seed, Log* log, const Words* words, Store* store)
    : rng_(seed),
      log_(log),
      words_(words ? words : &english_),
      own_store_(store ? nullptr : std::make_unique<Store>()),
      store_(store ? store : own_store_.get())
{
    // The game's clock starts at 0: a wait that was running goes on for the seconds it had left.
    const double left =
        std::clamp(static_cast<double>(store_->get_int(kWaitSetting)), 0.0, kLongestWait);
    last_wrong_ = std::min(left, full_wait(wrong_in_a_row())) - full_wait(wrong_in_a_row());
}

GrownUpGate::~GrownUpGate() = default;

int GrownUpGate::wrong_in_a_row() const
{
    return std::clamp(store_->get_int(kWrongSetting), 0, kMostWrongKept);
}

void GrownUpGate::keep(int wrong_in_a_row)
{
    store_->set_int(kWrongSetting, wrong_in_a_row);
    store_->set_int(kWaitSetting, static_cast<int>(std::ceil(keys_wait())));
}

std::string GrownUpGate::question() const
{
    if (first_factor_ < kLeastFactor || second_factor_ < kLeastFactor) return {};
    const Words& w = *words_;
    const std::string first =
        w.tr_in("gate sum: first number", kFirstNumber[first_factor_ - kLeastFactor]);
    const std::string second =
        w.tr_in("gate sum: second number", kSecondNumber[second_factor_ - kLeastFactor]);
    // TRANSLATORS: the grown-up gate's sum: the grown-up types the product of the two numbers
    // (%1$s and %2$s, the words above) on a number pad. Put them in the order and the form
    // that your language says a multiplication in, as an instruction to type its result.
    return format(w.tr("Tap %1$s times %2$s"), {first, second});
}

const std::vector<GrownUpGate::Key>& GrownUpGate::keys()
{
    static const std::vector<Key> pad = [] {
        std::vector<Key> out;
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
    return pad;
}

void GrownUpGate::note(const std::string& line)
{
    if (log_) log_->write(line);
}

double GrownUpGate::keys_wait() const
{
    const int wrong = wrong_in_a_row();
    if (wrong == 0) return 0;
    return std::max(0.0, last_wrong_ + full_wait(wrong) - now_);
}

void GrownUpGate::new_question()
{
    // Both factors 2..9 with a two-digit product: no sum a child can guess by tapping one key,
    // and never the same sum twice in a row.
    int a = first_factor_, b = second_factor_;
    while ((a == first_factor_ && b == second_factor_) || a * b < 10) {
        a = uniform_int(rng_, kLeastFactor, kMostFactor);
        b = uniform_int(rng_, kLeastFactor, kMostFactor);
    }
    first_factor_ = a;
    second_factor_ = b;
    typed_.clear();
}

bool GrownUpGate::ask(const std::string& what, const std::string& says, std::function<void()> pass,
                      InputState& frame)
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
    if (wrong_in_a_row() > 0 && now_ - last_wrong_ >= kForgetWrong) keep(0);
    frame.kept_from_game = true;
    up_ = true;
    what_ = what;
    says_ = says;
    pass_ = std::move(pass);
    sum_ = 0;
    sums_ = std::min(1 + wrong_in_a_row(), kMostSums);
    new_question();
    note("grown-up gate: up for " + what_);
    return true;
}

void GrownUpGate::finish(bool passed, const std::string& why)
{
    up_ = false;
    typed_.clear();
    std::function<void()> pass = std::move(pass_);
    pass_ = nullptr;
    note("grown-up gate: " + why);
    if (passed && pass) pass();
}

void GrownUpGate::close_for(const std::string& why)
{
    if (up_) finish(false, "closed, " + why);
}

void GrownUpGate::press_digit(int digit)
{
    if (!up_ || digit < 0 || digit > 9 || keys_wait() > 0) return;
    typed_ += static_cast<char>('0' + digit);
    std::string want = std::to_string(answer());
    if (typed_.size() < want.size()) return;
    if (typed_ != want) {
        const int wrong = std::min(wrong_in_a_row() + 1, kMostWrongKept);
        last_wrong_ = now_;
        keep(wrong);
        return finish(false, "wrong answer (" + std::to_string(wrong) + " in a row)");
    }
    if (++sum_ < sums_) return new_question();
    keep(0);
    finish(true, "passed");
}

void GrownUpGate::close()
{
    if (up_) finish(false, "closed");
}

void GrownUpGate::handle_input(InputState& in, const SafeFrame& frame, double now)
{
    now_ = now;
    // The wait kept counts down with it, a write each whole second at most.
    if (store_->get_int(kWaitSetting) > 0) keep(wrong_in_a_row());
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
    const Words& w = *words_;
    // TRANSLATORS: the title of the grown-up gate, the panel a child cannot pass.
    o.push_back(text(kPanelX, kPanelY + 25, kPanelW, 55, w.tr("For grown-ups"), 44, ink));
    if (!says_.empty()) o.push_back(text(kWordsX, kPanelY + 80, kWordsW, 60, w.tr(says_), 28, ink));
    o.push_back(text(kWordsX, kPanelY + 140, kWordsW, 100, question(), 40, ink));
    // A parent sees at once why the gate asks more, or waits, this time.
    const double wait = keys_wait();
    std::string why;
    if (wait > 0)
        // TRANSLATORS: under the sum while the keys wait after a wrong answer; %s: seconds.
        why = format(w.tr("After a wrong answer, wait %s s"),
                     {std::to_string(static_cast<int>(std::ceil(wait)))});
    else if (sums_ > 1)
        // TRANSLATORS: under the sum after a wrong answer, when more than one is asked in turn:
        // "sum 2 of 3".
        why = format(w.tr("After a wrong answer: sum %1$s of %2$s"),
                     {std::to_string(sum_ + 1), std::to_string(sums_)});
    if (!why.empty()) o.push_back(text(kWordsX, kPanelY + 240, kWordsW, 56, why, 26, ink));
    std::string shown;
    for (std::size_t i = 0; i < std::to_string(answer()).size(); ++i)
        shown += std::string(i ? " " : "") + (i < typed_.size() ? typed_[i] : '_');
    o.push_back(rect(kTypedX, kTypedY, kTypedW, kTypedH, {1, 1, 1, 1}));
    o.push_back(text(kTypedX, kTypedY, kTypedW, kTypedH, shown, 56, ink));
    // The keys that wait look it: pale, their digits faint.
    for (const Key& k : keys()) {
        bool close_key = k.label == "close";
        bool waits = !close_key && wait > 0;
        Color face = close_key ? Color{1, 1, 1, 0.9f}
                     : waits   ? Color{0.9f, 0.9f, 0.93f, 1}
                               : Color{0.82f, 0.86f, 0.95f, 1};
        o.push_back(rect(k.x, k.y, k.w, k.h, face));
        o.push_back(text(k.x, k.y, k.w, k.h, close_key ? "X" : k.label, 56,
                         waits ? Color{ink.r, ink.g, ink.b, 0.3f} : ink));
    }
}

nlohmann::json GrownUpGate::state() const
{
    nlohmann::json j = {{"enabled", true}, {"up", up_}};
    j["wrong_in_a_row"] = wrong_in_a_row();
    if (!up_) return j;
    j["for"] = what_;
    j["says"] = words_->tr(says_);  // as it is shown, as the question is
    j["question"] = question();
    j["answer"] = answer();
    j["typed"] = typed_;
    j["sum"] = sum_ + 1;
    j["sums"] = sums_;
    j["keys_wait"] = keys_wait();
    nlohmann::json ks = nlohmann::json::object();
    for (const Key& k : keys()) ks[k.label] = {k.x, k.y, k.w, k.h};
    j["keys"] = std::move(ks);
    return j;
}

bool GrownUpGate::script(const nlohmann::json& value)
{
    if (!up_) return false;
    if (value == "close") {
        close();
        return true;
    }
    const bool answer_all = value == "answer";
    const bool wrong = value == "wrong";
    const bool number =
        value.is_number_unsigned() || (value.is_number_integer() && value.get<long long>() >= 0);
    if (!answer_all && !wrong && !number) return false;
    if (double wait = keys_wait(); wait > 0) {
        char left[32];
        std::snprintf(left, sizeof left, "%.2f", wait);
        note(std::string("grown-up gate: the keys wait ") + left + " s more, gate event " +
             value.dump() + " typed nothing");
        return true;
    }
    if (wrong) {
        for (char c : std::to_string(answer() == 99 ? 98 : answer() + 1)) press_digit(c - '0');
    } else if (number) {
        for (char c : std::to_string(value.get<long long>()))
            if (up_) press_digit(c - '0');
    } else {
        while (up_) {
            for (char c : std::to_string(answer())) press_digit(c - '0');
        }
    }
    return true;
}

}  // namespace candy
