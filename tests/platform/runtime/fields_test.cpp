// Scene-file values into component fields and back, for every field type of the runtime: what
// each accepts, the message for what it refuses, and that a dump reads back as it was.
#include "platform/runtime/json_file.hpp"
#include "platform/runtime/world.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace candy;
using nlohmann::json;

namespace {

class Fields : public Component {
public:
    static constexpr const char* kTypeName = "Fields";
    static void reflect(Reflect<Fields>& r)
    {
        // The braces after count and gain hold the range a value must lie in, ends included: count
        // takes 10 and refuses 11. The names given here are the ones read() looks up.
        r.field("on", &Fields::on)
            .field("count", &Fields::count, {0, 10})
            .field("gain", &Fields::gain, {0, 2})
            .field("text", &Fields::text)
            .field("point", &Fields::point)
            .field("place", &Fields::place)
            .field("tint", &Fields::tint)
            .field("names", &Fields::names);
    }
    bool on = false;
    int count = 0;
    float gain = 0;
    std::string text;
    Vec2 point;
    // Starts away from zero on purpose. A two-number read that left z alone would show up as 7
    // where the test expects 0.
    Vec3 place{7, 7, 7};
    Color tint;
    std::vector<std::string> names;
};

// Reads `value` into a fresh component's field: "" when it is taken, else the message.
std::string read(Fields& c, const std::string& field, const std::string& value)
{
    const FieldInfo* f = type_info<Fields>().field(field);
    EXPECT_NE(f, nullptr) << field;
    try {
        // The last argument turns an object's name into a reference. No field here is a reference,
        // so an empty one will do.
        f->read(c, json::parse(value), [](const std::string&) { return ObjectRef{}; });
        return "";
    } catch (const JsonValueError& e) {
        return e.what();
    }
}

TEST(Fields, EachTypeTakesItsValuesAndNamesWhatItRefuses)
{
    // Messages quote a refused number or truth value as it stands ("got 11", "got true"), but name
    // only the kind of a list or string ("got a list"). When one part of a list is bad, it is that
    // part that gets named: [1, true] gives "got true".
    struct Case {
        const char* field;
        const char* value;
        const char* refused;  // "" when taken
    } cases[] = {
        {"on", "true", ""},
        {"on", "1", "expected true or false, got 1"},
        {"count", "10", ""},
        {"count", "11", "expected a whole number from 0 to 10, got 11"},
        {"count", "2.5", "expected a whole number from 0 to 10, got 2.5"},
        {"gain", "1.5", ""},
        {"gain", "3", "expected a number from 0 to 2, got 3"},
        {"gain", "false", "expected a number, got false"},
        {"text", "\"hi\"", ""},
        {"text", "3", "expected a string, got 3"},
        {"point", "[1, 2]", ""},
        {"point", "[1, 2, 3]", "expected [x, y], got a list"},
        {"point", "[1, true]", "expected a number, got true"},
        {"place", "[1, 2]", ""},
        {"place", "[1, 2, 3, 4]", "expected [x, y, z], got a list"},
        {"place", "[1e39, 0]",
         "expected a number from -3.40282347e+38 to 3.40282347e+38, got 1e+39"},
        {"tint", "[0.5, 0.5, 0.5]", ""},
        {"tint", "[1, 1, 1.5, 1]", "expected a number from 0 to 1, got 1.5"},
        {"tint", "\"red\"", "expected [r, g, b, a], got a string"},
        {"names", "[\"a\", \"b\"]", ""},
        {"names", "\"a\"", "expected a list of strings, got a string"},
        {"names", "[\"a\", 2]", "expected a string, got 2"},
    };
    for (const auto& c : cases) {
        // A new component for each case, so that no case sees what an earlier one stored.
        Fields f;
        EXPECT_EQ(read(f, c.field, c.value), c.refused) << c.field << " = " << c.value;
    }
}

TEST(Fields, MissingPartsTakeTheirDefaultAndADumpReadsBack)
{
    Fields f;
    ASSERT_EQ(read(f, "place", "[1, 2]"), "");
    EXPECT_EQ(f.place, (Vec3{1, 2, 0})) << "a field's [x, y] is z = 0, not what was there";
    ASSERT_EQ(read(f, "tint", "[0.25, 0.5, 0.75]"), "");
    EXPECT_EQ(f.tint, (Color{0.25f, 0.5f, 0.75f, 1})) << "[r, g, b] is opaque";

    f.on = true;
    f.count = 4;
    f.gain = 0.5f;
    f.text = "x";
    f.point = {3, -4};
    f.names = {"p", "q"};
    // Starts from the defaults, with place at 7, 7, 7, so the comparisons below hold only if the
    // values came through the text.
    Fields back;
    // Walks the reflected list: each field is written to JSON, dumped as text, then parsed and
    // read into the other component. A field added to reflect() joins this loop by itself.
    for (const FieldInfo& field : type_info<Fields>().fields)
        EXPECT_EQ(read(back, field.name, field.write(f).dump()), "") << field.name;
    // Fails when a field is added or dropped, as a reminder that the comparisons below are written
    // by hand and need the same change.
    EXPECT_EQ(type_info<Fields>().fields.size(), 8u);
    EXPECT_EQ(back.on, f.on);
    EXPECT_EQ(back.count, f.count);
    EXPECT_EQ(back.gain, f.gain);
    EXPECT_EQ(back.text, f.text);
    EXPECT_EQ(back.point, f.point);
    EXPECT_EQ(back.place, f.place);
    EXPECT_EQ(back.tint, f.tint);
    EXPECT_EQ(back.names, f.names);
}

}  // namespace
