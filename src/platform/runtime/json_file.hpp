// The one way a JSON file from outside is read: scene files, input scripts, settings, the ads
// configuration and the sound recipes. The file must be a regular file under a size cap, the
// text strict JSON (UTF-8, no duplicate keys, numbers that fit a double) nested no deeper than
// a cap, and every value keeps its place in the file, so a reader can say where a wrong value
// is. Every error reads the same way:
//
//   assets/scenes/kitchenScene.json:12:30: objects[2].components[0].count: expected a whole number,
//   got 3.5
//
// (file:line:column: what). The strict conversions below are what field readers build on: no
// bool as a number, no fraction into a whole number, no value outside its field's range.
#pragma once

#include "platform/runtime/errors.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace candy {

struct JsonLimits {
    // The biggest real file (a scene) is some 30 KB.
    std::size_t max_bytes = std::size_t{1} << 20;
    // Scenes nest objects some six deep; every reader walks the tree by recursion.
    int max_depth = 64;
};

// The bytes of a regular file of at most `max_bytes` (a FIFO or a device is refused, never
// waited on or read without end). Throws InputError naming the file and what is wrong.
std::string read_regular_file(const std::filesystem::path& file, std::size_t max_bytes);

struct DurableWrite {
    // False: a file already under the name stays, and the write fails ("... exists").
    bool replace = true;
    // Tests: runs between the temporary file's flush and its rename; false stops the write.
    std::function<bool()> before_rename;
};

// Writes `bytes` as `file` so that a crash, a kill or a power cut leaves the old file or the
// new one, never a broken one: a temporary file of a name no other writer uses
// ("<file>.<process>-<n>.new") is made beside it (exclusively, never through a link planted
// there), flushed to the disk, renamed over the old one (a link in its place is replaced, never
// followed), and the folder flushed. Empty when written; else what went wrong, and the old file
// is untouched.
std::string write_file_durably(const std::filesystem::path& file, std::string_view bytes,
                               const DurableWrite& how = {});
// Renames `from` to `to` unless something is named `to` already: 0, or the error number
// (EEXIST when the name is taken).
int rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);
// When `name` is a temporary file of write_file_durably's (what a write cut short by a kill
// leaves behind), the name of the file it was to become; else empty.
std::string_view durable_leftover_of(std::string_view name);

// A parsed document and the place of each of its values. Copies share the document.
class JsonDoc {
public:
    // Reads `file` (a regular file of at most `limits.max_bytes`; a FIFO or device is refused,
    // never waited on). Throws InputError naming the file and, for bad JSON, the place.
    static JsonDoc read_file(const std::filesystem::path& file, const JsonLimits& limits = {});
    // The same for text from elsewhere; `shown` stands for the file in messages.
    static JsonDoc parse(std::string_view text, std::string shown, const JsonLimits& limits = {});

    JsonDoc();
    const nlohmann::json& root() const;
    const std::string& file() const;

    // "file:line:column" of a value of this document; just "file" for any other value.
    std::string where(const nlohmann::json& value) const;
    // Throws InputError("file:line:column: what") at `value`.
    [[noreturn]] void fail(const nlohmann::json& value, std::string_view what) const;

    struct Data;  // the tree, the places of its values, where its lines start

private:
    std::shared_ptr<const Data> data_;
};

// A value of the wrong kind or out of range. Readers catch it and add the place and the key;
// its message is only the "what": "expected a whole number from 0 to 10, got 12".
class JsonValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// [SECTION] Strict conversions (throw JsonValueError)

bool json_bool(const nlohmann::json& j);
std::string json_string(const nlohmann::json& j);
// A whole number (3 or 3.0, never 3.5 or true) from lo to hi.
long long json_integer(const nlohmann::json& j,
                       long long lo = std::numeric_limits<long long>::min(),
                       long long hi = std::numeric_limits<long long>::max());
int json_int(const nlohmann::json& j, int lo = std::numeric_limits<int>::min(),
             int hi = std::numeric_limits<int>::max());
// Any number (never a bool) from lo to hi.
double json_number(const nlohmann::json& j, double lo = -std::numeric_limits<double>::max(),
                   double hi = std::numeric_limits<double>::max());
// A number a float holds (not beyond its range) from lo to hi.
float json_float(const nlohmann::json& j, float lo = -std::numeric_limits<float>::max(),
                 float hi = std::numeric_limits<float>::max());
// What a value is, for messages: "true", "3.5", "a string", "an object".
std::string json_shown(const nlohmann::json& j);

// [SECTION] The keys of one object

// Reads an object's keys one by one; `done()` reports the first key nobody asked for. Every
// message names the place and the key path: "file:4:17: clips.pop.gain: expected ...".
//
//   JsonFields f(doc, doc.root(), "");
//   float gain = f.number("gain", 1.0, 0, 10);
//   if (const auto* env = f.find("env")) { JsonFields e(doc, *env, f.path("env")); ... e.done(); }
//   f.done();
class JsonFields {
public:
    // `path` is the object's key path ("" for the top level). Fails unless `object` is one.
    JsonFields(const JsonDoc& doc, const nlohmann::json& object, std::string path);

    // The value of `key`, or null when it is absent; either way the key is known.
    const nlohmann::json* find(std::string_view key);
    bool boolean(std::string_view key, bool fallback);
    std::string string(std::string_view key, const std::string& fallback);
    long long integer(std::string_view key, long long fallback, long long lo, long long hi);
    double number(std::string_view key, double fallback, double lo, double hi);
    // The value of a key that must be there.
    const nlohmann::json& required(std::string_view key);

    // "path.key" for messages and nested readers.
    std::string path(std::string_view key) const;
    // Throws at the value of `key` (or at the object when absent): "place: path.key: what".
    [[noreturn]] void fail(std::string_view key, std::string_view what) const;
    // Fails on the first key none of the calls above asked for.
    void done() const;

    const JsonDoc& doc() const { return doc_; }
    const nlohmann::json& object() const { return object_; }

private:
    JsonDoc doc_;
    const nlohmann::json& object_;
    std::string path_;
    std::set<std::string, std::less<>> known_;
};

}  // namespace candy
