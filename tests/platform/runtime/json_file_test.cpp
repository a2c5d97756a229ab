/*
 * Checks the JSON reader from text to typed value, then the durable file write. Text goes through
 * JsonDoc::parse, which keeps each value's line and column; the json_* conversions judge a single
 * value and know no place; JsonFields joins the two, so that its errors carry file, place and key
 * path. Error texts are compared whole, so a change of wording or column in the reader must be
 * matched here.
 */
#include "platform/runtime/json_file.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace candy {
namespace {

// Gives the message of the InputError, or "" when the text parses. Any other exception escapes and
// fails the test.
std::string error_of(std::string_view text, const JsonLimits& limits = {})
{
    try {
        JsonDoc::parse(text, "f.json", limits);
    } catch (const InputError& e) {
        return e.what();
    }
    return "";
}

TEST(JsonFile, ParsesStrictJsonWithTheKindsOfNumbers)
{
    // The way a number is written decides its kind: 1e2 is a float though its value is whole, and
    // 18446744073709551615, the largest 64-bit unsigned value, stays an integer. 1e-400 is too
    // small for a double and becomes 0, whereas 1e999 in the next test is refused.
    auto doc = JsonDoc::parse(
        R"({"a": [1, -2, 3.5, 1e2, 18446744073709551615, 1e-400], "s": "\u00e9\ud83c\udf6d\n", "t": true, "n": null})",
        "f.json");
    const auto& a = doc.root()["a"];
    EXPECT_TRUE(a[0].is_number_integer());
    EXPECT_EQ(a[1].get<long long>(), -2);
    EXPECT_TRUE(a[2].is_number_float());
    EXPECT_TRUE(a[3].is_number_float());
    EXPECT_TRUE(a[4].is_number_unsigned());
    EXPECT_EQ(a[5].get<double>(), 0.0);
    EXPECT_EQ(doc.root()["s"].get<std::string>(), "\xC3\xA9\xF0\x9F\x8D\xAD\n");
    EXPECT_TRUE(doc.root()["t"].get<bool>());
    EXPECT_TRUE(doc.root()["n"].is_null());
}

TEST(JsonFile, BadTextIsReportedAtItsLineAndColumn)
{
    // Columns count from 1. Some errors point at the start of the offending item (the second "a"
    // at 10, 1e999 at 2), others at where reading stopped: "[1, 2" is five characters long, so its
    // missing bracket is reported at 6.
    const struct {
        std::string_view text;
        std::string error;
    } cases[] = {
        {"", "f.json:1:1: unexpected end of the file"},
        {"{\"a\": 1,\n  \"b\" 2}", "f.json:2:7: expected ':' after the key"},
        {"[1, 2", "f.json:1:6: expected ',' or ']'"},
        {"{\"a\": 1, \"a\": 2}", "f.json:1:10: the key \"a\" comes twice"},
        {"[01]", "f.json:1:3: not valid JSON (a leading zero)"},
        {"[1e999]", "f.json:1:2: number out of range"},
        {"[-]", "f.json:1:3: not valid JSON (a digit expected)"},
        {"[tru]", "f.json:1:2: not valid JSON"},
        {"\"a\x01\"", "f.json:1:3: a control character in a string"},
        {"\"\xC0\x80\"", "f.json:1:2: not valid UTF-8"},
        {"\"\xED\xA0\x80\"", "f.json:1:2: not valid UTF-8"},
        {"\"\\ud800x\"", "f.json:1:8: a lone surrogate in a \\u escape"},
        {"\"\\q\"", "f.json:1:4: bad escape in a string"},
        {"{} []", "f.json:1:4: unexpected text after the JSON value"},
        {"[1,]", "f.json:1:4: not valid JSON"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

TEST(JsonFile, DepthAndSizeAreCapped)
{
    std::string deep(100000, '[');
    // The 65th bracket stops the parse, so nesting depth in the input cannot use up the stack.
    EXPECT_EQ(error_of(deep), "f.json:1:65: nested deeper than 64 levels");
    std::string ok = std::string(64, '[') + std::string(64, ']');
    EXPECT_EQ(error_of(ok), "");
    // The text is nine bytes long. The size is judged for the text as a whole, so the message has
    // no line or column.
    EXPECT_EQ(error_of("[1, 2, 3]", {.max_bytes = 4}), "f.json: larger than 4 bytes");
}

TEST(JsonFile, EveryValueKnowsItsPlace)
{
    auto doc = JsonDoc::parse("{\"a\": [1,\n   {\"b\": true}]}", "f.json");
    EXPECT_EQ(doc.where(doc.root()), "f.json:1:1");
    EXPECT_EQ(doc.where(doc.root()["a"][0]), "f.json:1:8");
    EXPECT_EQ(doc.where(doc.root()["a"][1]["b"]), "f.json:2:10");
    // A value that is not part of the document has no recorded place, so only the file name comes
    // back.
    nlohmann::json other = 1;
    EXPECT_EQ(doc.where(other), "f.json");
}

TEST(JsonFile, StrictConversions)
{
    using nlohmann::json;
    auto what = [](auto f) -> std::string {
        try {
            f();
        } catch (const JsonValueError& e) {
            return e.what();
        }
        return "";
    };
    // A float with a whole value passes as an integer; 3.5 below does not.
    EXPECT_EQ(json_int(json(3.0)), 3);
    EXPECT_EQ(what([] { json_integer(json(3.5)); }), "expected a whole number, got 3.5");
    EXPECT_EQ(what([] { json_integer(json(true)); }), "expected a whole number, got true");
    // 4294967297 is 2^32 + 1 and would turn into 1 if it were cut to 32 bits, so the range has to
    // be checked before narrowing.
    EXPECT_EQ(what([] { json_int(json(4294967297LL)); }),
              "expected a whole number from -2147483648 to 2147483647, got 4294967297");
    EXPECT_EQ(what([] { json_int(json(1e30), 0, 10); }),
              "expected a whole number from 0 to 10, got 1e+30");
    // Read as signed, this value would be -1. The message must show the number as it was written.
    EXPECT_EQ(what([] { json_integer(json(18446744073709551615ULL), 0); }),
              "expected a whole number from 0, got 18446744073709551615");
    EXPECT_EQ(what([] { json_number(json(false)); }), "expected a number, got false");
    EXPECT_EQ(what([] { json_float(json(1e300)); }),
              "expected a number from -3.40282347e+38 to 3.40282347e+38, got 1e+300");
    EXPECT_EQ(what([] { json_number(json(12), 0, 10); }), "expected a number from 0 to 10, got 12");
    EXPECT_EQ(what([] { json_bool(json(1)); }), "expected true or false, got 1");
    EXPECT_EQ(what([] { json_string(json::array()); }), "expected a string, got a list");
}

TEST(JsonFile, FieldsNameTheKeyAndReportUnknownOnes)
{
    auto doc =
        JsonDoc::parse("{\"gain\": 2,\n \"env\": {\"attack\": true, \"extra\": 1}}", "f.json");
    JsonFields top(doc, doc.root(), "");
    EXPECT_EQ(top.number("gain", 1, 0, 10), 2);
    // The key "freq" is absent, so the fallback 440 is returned.
    EXPECT_EQ(top.number("freq", 440, 1, 20000), 440);
    JsonFields env(doc, top.required("env"), top.path("env"));
    try {
        env.number("attack", 0, 0, 30);
        FAIL();
    } catch (const InputError& e) {
        EXPECT_STREQ(e.what(), "f.json:2:20: env.attack: expected a number, got true");
    }
    // "attack" was asked for, so it counts as known even though its value was refused; only
    // "extra" is left over. The place given is that of its value, column 35, not of the key at 26.
    try {
        env.done();
        FAIL();
    } catch (const InputError& e) {
        EXPECT_STREQ(e.what(), "f.json:2:35: env: unknown key \"extra\"");
    }
    EXPECT_NO_THROW(top.done());
}

TEST(JsonFile, ReadsOnlyRegularFilesUnderTheCap)
{
    const std::string dir = testing::TempDir() + "candy-json-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir + "/ok.json") << "{\"a\": 1}";
        std::ofstream(dir + "/big.json") << std::string(200, ' ') << "1";
    }
    EXPECT_EQ(JsonDoc::read_file(dir + "/ok.json").root()["a"], 1);
    // mkfifo fails on a name that already exists, so a pipe left from an earlier run is removed
    // first.
    const std::string fifo = dir + "/fifo.json";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe that nobody writes to can block, and /dev/zero never ends, so a reader that
    // did not check the kind of file first could hang here rather than fail.
    const struct {
        std::string file;
        JsonLimits limits;
        std::string error;
    } cases[] = {
        {dir + "/big.json", {.max_bytes = 100}, dir + "/big.json: larger than 100 bytes"},
        {fifo, {}, fifo + ": not a regular file"},
        {dir, {}, dir + ": is a folder, not a file"},
        {dir + "/none.json", {}, dir + "/none.json: cannot open (No such file or directory)"},
        {"/dev/zero", {}, "/dev/zero: not a regular file"},
    };
    for (const auto& c : cases) {
        try {
            JsonDoc::read_file(c.file, c.limits);
            ADD_FAILURE() << c.file;
        } catch (const InputError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
    std::filesystem::remove_all(dir);
}

std::string text_of(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two writers of one file (two games on one folder) shared one temporary name: one removed the
// other's half-written file, or renamed it into place half-written.
TEST(DurableWrite, TwoWritersOfOneFileEachLandWholeAndNeitherReplacesWhatItMustNot)
{
    const std::filesystem::path dir =
        testing::TempDir() + "candy-durable-" + std::to_string(::getpid());
    // The count of files at the end needs an empty folder to start from.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "settings.json";
    // Different letters make any mixture of the two writes show up in the comparison.
    const std::string first(100000, 'a'), second(100000, 'b');
    std::string inner;
    // The second writer comes and goes while the first has written and not yet renamed.
    const std::string outer = write_file_durably(file, first, {.before_rename = [&] {
                                                     // The inner write runs from start to rename inside
                                                     // the outer one's hook. The outer rename then comes
                                                     // last, so the file ends up holding first, though
                                                     // both report success.
                                                     inner = write_file_durably(file, second);
                                                     return true;
                                                 }});
    EXPECT_EQ(inner, "");
    EXPECT_EQ(outer, "");
    EXPECT_EQ(text_of(file), first);

    // Not replacing: what is there stays, and the failure says so.
    EXPECT_EQ(write_file_durably(file, "c", {.replace = false}),
              "settings.json exists, and is not replaced");
    EXPECT_EQ(text_of(file), first);
    EXPECT_EQ(write_file_durably(dir / "new.json", "d", {.replace = false}), "");
    EXPECT_EQ(text_of(dir / "new.json"), "d");
    // Only settings.json and new.json remain, so the refused write also cleaned up after itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2)
        << "no temporary file is left";

    // What a write cut short leaves, and what it was to become.
    const struct {
        const char* name;
        // Empty when the name is no leftover: a finished file, or a bare ".new" with no file name
        // before it.
        const char* of;
    } leftovers[] = {
        {"settings.json.4242-7.new", "settings.json"},
        {"settings.json.new", "settings.json"},  // as older builds named it
        {"candy-000003.png.12-1.new", "candy-000003.png"},
        {"settings.json", ""},
        {".new", ""},
    };
    for (const auto& l : leftovers) EXPECT_EQ(durable_leftover_of(l.name), l.of) << l.name;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace candy
