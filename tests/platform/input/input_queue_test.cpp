// The input queue decides, for every backend, which frame an event belongs to.
#include "platform/input/input_queue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace candy {
namespace {

using T = RawEvent::Type;

// A mouse event carries id 0 and leaves the last two fields of RawEvent at their defaults; the
// cases below expect it to drive the pointer and to add no touch.
RawEvent mouse(T type, float x = 10, float y = 20)
{
    return {type, 0, {x, y}};
}
// A finger's events come out as touches. With `pointer` set, the first finger down works the
// pointer as well, so one event can give both "held down" and "t0:began".
RawEvent finger(T type, std::int64_t id, float x = 5, float y = 5, bool pointer = false)
{
    return {type, id, {x, y}, pointer, true};
}

// One frame's input, written short: "held down" / "up" / "back", then the touches.
std::string frame(InputQueue& q)
{
    // The state is new on each call, so a "held" or "still" from an earlier frame can only come
    // from what the queue itself remembers.
    InputState s;
    q.take_frame(s);
    std::string out;
    if (s.pointer_held) out += "held ";
    if (s.pointer_down) out += "down ";
    if (s.pointer_up) out += "up ";
    if (s.back_held) out += "back ";
    static const char* phases[] = {"began", "moved", "still", "ended", "cancelled"};
    // The phase's integer value indexes the table above, so the names must stay in the order of
    // the enum.
    for (const Touch& t : s.touches)
        out += "t" + std::to_string(t.finger_id) + ":" + phases[static_cast<int>(t.phase)] + " ";
    // Each word ends in a space; the last one goes, and a frame without input stays "".
    if (!out.empty()) out.pop_back();
    return out;
}

TEST(InputQueue, OneEdgeOfAKindAFrameTheRestWaitsInOrder)
{
    struct Case {
        const char* what;
        // All of these are pushed before the first frame is taken.
        std::vector<RawEvent> events;
        std::vector<std::string> frames;
    };
    // In the double click the first frame takes only the first press, as its release would be a
    // second edge of the pointer; four events thus need four frames. Edges of different fingers,
    // or of the back key and the pointer, may share a frame. Moves need no frame of their own: the
    // two after a finger's press fold into "began", and the next frame says "still".
    const Case cases[] = {
        {"a click between two frames", {mouse(T::Down), mouse(T::Up)}, {"held down", "up", ""}},
        {"a double click",
         {mouse(T::Down), mouse(T::Up), mouse(T::Down), mouse(T::Up)},
         {"held down", "up", "held down", "up"}},
        {"the back key tapped", {RawEvent::back(true), RawEvent::back(false)}, {"back", ""}},
        {"back and a click keep apart",
         {mouse(T::Down), RawEvent::back(true), mouse(T::Up)},
         {"held down back", "up back"}},
        {"a finger's tap", {finger(T::Down, 99), finger(T::Up, 99)}, {"t0:began", "t0:ended", ""}},
        {"a finger that moves after it went down",
         {finger(T::Down, 7), finger(T::Move, 7), finger(T::Move, 7)},
         {"t0:began", "t0:still"}},
        {"two fingers: small ids in the order they came",
         {finger(T::Down, 50), finger(T::Down, 3), finger(T::Up, 50)},
         {"t0:began t1:began", "t0:ended t1:still", "t1:still"}},
        {"a release never pressed is nothing", {mouse(T::Up)}, {""}},
        // A page's pointer events: the first finger down drives the pointer, a second rests.
        {"a second finger does not take the pointer",
         {finger(T::Down, 1, 5, 5, true), finger(T::Down, 2, 5, 5, true),
          finger(T::Up, 2, 5, 5, true), finger(T::Up, 1, 5, 5, true)},
         {"held down t0:began t1:began", "up t0:ended t1:ended", ""}},
    };
    for (const Case& c : cases) {
        InputQueue q;
        for (const RawEvent& e : c.events) q.push(e);
        for (std::size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(frame(q), c.frames[i]) << c.what << ", frame " << i;
        // The listed frames must have used up every event.
        EXPECT_FALSE(q.pending()) << c.what;
    }
}

TEST(InputQueue, ThePointerFollowsItsMovesAndItsEdges)
{
    InputQueue q;
    InputState s;
    q.push(mouse(T::Move, 1, 2));
    q.take_frame(s);
    EXPECT_EQ(s.pointer, (Vec2{1, 2})) << "a mouse moves the pointer while up too";
    q.push(mouse(T::Down, 3, 4));
    q.push(mouse(T::Move, 5, 6));
    // The move does not wait behind the press: one frame takes both and ends at the later
    // position.
    q.take_frame(s);
    EXPECT_EQ(s.pointer, (Vec2{5, 6}));
    q.push(finger(T::Move, 9, 50, 50));
    // The release brings its own position, so the pointer gets to (7, 8) without a move before it.
    q.push(mouse(T::Up, 7, 8));
    q.take_frame(s);
    EXPECT_EQ(s.pointer, (Vec2{7, 8})) << "a touch-only finger leaves the pointer alone";
    EXPECT_TRUE(s.pointer_up);
}

// The screen takes presses only right of x = 100 here (the border of a wide screen at the left):
// a press that goes down left of it is no input, whatever it does next; one that goes down right
// of it is followed onto the border and up there.
TEST(InputQueue, APressWhereTheScreenTakesNoneIsNoInputAtAll)
{
    const InputQueue::TakesPress takes = [](Vec2 p) { return p.x >= 100; };
    // Like frame(), but with the press test handed to take_frame, and without phases: "t0" may be
    // a touch that began, rests or ended.
    auto frame_here = [&](InputQueue& q) {
        InputState s;
        q.take_frame(s, takes);
        std::string out;
        if (s.pointer_held) out += "held ";
        if (s.pointer_down) out += "down ";
        if (s.pointer_up) out += "up ";
        for (const Touch& t : s.touches) out += "t" + std::to_string(t.finger_id) + " ";
        if (!out.empty()) out.pop_back();
        return out;
    };
    struct Case {
        const char* what;
        std::vector<RawEvent> events;
        std::vector<std::string> frames;
    };
    // Only the place of the press counts. A refused finger uses up no small id, so finger 2
    // becomes t0, and the refusal ends with its release: finger 1 pressed again at x = 300 counts,
    // in the very first frame.
    const Case cases[] = {
        {"a click on the border", {mouse(T::Down, 50), mouse(T::Up, 50)}, {"", ""}},
        {"pressed on the border, dragged onto the picture and let go there",
         {mouse(T::Down, 50), mouse(T::Move, 300), mouse(T::Up, 300)},
         {"", ""}},
        {"pressed on the picture, dragged onto the border and let go there",
         {mouse(T::Down, 300), mouse(T::Move, 50), mouse(T::Up, 50)},
         {"held down", "up"}},
        {"a finger on the border beside one on the picture",
         {finger(T::Down, 1, 50), finger(T::Down, 2, 300), finger(T::Move, 1, 300),
          finger(T::Up, 1, 300), finger(T::Up, 2, 300)},
         {"t0", "t0", ""}},
        {"the border's finger lifted, then a press on the picture",
         {finger(T::Down, 1, 50, 5, true), finger(T::Up, 1, 50, 5, true),
          finger(T::Down, 1, 300, 5, true)},
         {"held down t0", "held t0"}},
    };
    for (const Case& c : cases) {
        InputQueue q;
        for (const RawEvent& e : c.events) q.push(e);
        std::vector<std::string> got;
        for (std::size_t i = 0; i < c.frames.size(); ++i) got.push_back(frame_here(q));
        EXPECT_EQ(got, c.frames) << c.what;
        // Refused events must leave the queue too, not wait in it.
        EXPECT_FALSE(q.pending()) << c.what;
    }
    // A mouse pressed on the border still shows where it hovers.
    InputQueue q;
    q.push(mouse(T::Down, 50, 7));
    q.push(mouse(T::Move, 60, 8));
    InputState s;
    // Both x values, 50 and 60, lie left of 100: the press is dropped while the position still
    // comes through.
    q.take_frame(s, takes);
    EXPECT_EQ(s.pointer, (Vec2{60, 8}));
    EXPECT_FALSE(s.pointer_held);
}

}  // namespace
}  // namespace candy
