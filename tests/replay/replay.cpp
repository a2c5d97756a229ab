/*
 * Plays a recorded input script through a headless game and boils the run down to text lines that
 * can be compared with a kept list. play steps the engine and feeds the dump of its state into a
 * running 64-bit hash, which the lines print. part cuts the kept list into ranges and turns the
 * line before a range into the starting hash and frame for play. first_difference then compares
 * the lines played with that range.
 */
#include "replay/replay.hpp"

#include "app/game.hpp"
#include "platform/backend/headless/headless.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>

namespace candy::replay {

namespace {

// Updates `h` in place, so successive calls continue one hash and the order of calls matters. The
// multiplication is meant to wrap modulo 2^64.
void mix(std::uint64_t& h, const void* bytes, std::size_t n)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
}

// Sizes go in ahead of the bytes to keep neighbours apart: without them the texts "ab", "c" and
// "a", "bc" would feed the same bytes.
void mix_size(std::uint64_t& h, std::size_t n)
{
    const auto fixed = static_cast<std::uint64_t>(n);  // the same width on every build
    mix(h, &fixed, sizeof fixed);
}

// The state's digest (FNV-1a): every value in document order with its kind, the sizes of its
// texts, lists and objects, and numbers by their bytes (both builds are little-endian). Walking
// the values, not the printed text, is what keeps a digest a frame cheap.
void digest(std::uint64_t& h, const nlohmann::json& j)
{
    using json = nlohmann::json;
    // The kind sets apart values whose bytes agree, such as an empty list and an empty object, or
    // the integer 0 and the float 0.0. For null it is all that gets mixed in.
    const auto kind = static_cast<std::uint8_t>(j.type());
    mix(h, &kind, 1);
    switch (j.type()) {
        case json::value_t::object:
            mix_size(h, j.size());
            // The library's default object is a sorted map, so members come in key order and the
            // order in which the dump added them does not matter.
            for (const auto& [key, value] : j.get_ref<const json::object_t&>()) {
                mix_size(h, key.size());
                mix(h, key.data(), key.size());
                digest(h, value);
            }
            break;
        case json::value_t::array:
            mix_size(h, j.size());
            for (const json& value : j.get_ref<const json::array_t&>()) digest(h, value);
            break;
        case json::value_t::string: {
            const auto& text = j.get_ref<const std::string&>();
            mix_size(h, text.size());
            mix(h, text.data(), text.size());
            break;
        }
        case json::value_t::boolean: {
            const std::uint8_t b = j.get<bool>() ? 1 : 0;
            mix(h, &b, 1);
            break;
        }
        case json::value_t::number_integer: {
            const auto n = j.get<std::int64_t>();
            mix(h, &n, sizeof n);
            break;
        }
        case json::value_t::number_unsigned: {
            const auto n = j.get<std::uint64_t>();
            mix(h, &n, sizeof n);
            break;
        }
        case json::value_t::number_float: {
            const auto x = j.get<double>();
            // The bytes are taken without rounding, so a difference in the last bit, or 0.0
            // against -0.0, changes the digest.
            mix(h, &x, sizeof x);
            break;
        }
        default:  // null; the dump holds no binary values
            break;
    }
}

// A folder of its own for each run: runs side by side never share their settings.
std::filesystem::path fresh_folder()
{
    std::random_device rd;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    auto dir = std::filesystem::temp_directory_path() /
               ("candy-replay-" + std::to_string(rd()) + "-" + std::to_string(now));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

std::vector<std::string> play(const Setup& s)
{
    const std::filesystem::path data = fresh_folder();
    std::vector<std::string> lines;
    {
        GameSetup setup;
        setup.engine.assets = s.assets;
        setup.engine.data_dir = data;
        setup.engine.echo_log = false;
        setup.ads = JsonDoc::read_file(s.recording / "ads.json");
        setup.engine.first_scene = kFirstScene;
        std::unique_ptr<Engine> engine = make_game(setup);
        engine->set_picture_painter(s.painter);
        Headless headless(*engine);
        connect_script_events(headless, *engine);
        headless.schedule(parse_input_script(s.recording / "script.json"));
        engine->start(kFirstScene);

        std::uint64_t chain = s.chain;
        // With `lines` at its SIZE_MAX default, kFrames ends the loop; a part with fewer lines
        // stops right after writing its last one.
        for (std::uint64_t i = 0; i < kFrames && lines.size() < s.lines; ++i) {
            headless.step();
            const std::uint64_t frame = engine->world().frame_count();
            // Earlier frames are still stepped, because the later state grows out of them; only
            // the dump and the hashing are skipped.
            if (frame <= s.after_frame) continue;
            nlohmann::json state = engine->dump();
            // Where the kept candies live differs from run to run.
            if (state.contains("shelf")) state["shelf"].erase("folder");
            // Every remaining frame enters the chain, not just those that give a line, so a
            // difference that heals before the next line still shows.
            digest(chain, state);
            // kFrames is no multiple of kEvery (79 * 60 = 4740, 4768 - 4740 = 28), so the second
            // test is what gives the closing frames a line.
            if (frame % kEvery == 0 || i + 1 == kFrames) {
                char line[128];
                std::snprintf(
                    line, sizeof line, "%llu %s %016llx", static_cast<unsigned long long>(frame),
                    engine->world().scene_name().c_str(), static_cast<unsigned long long>(chain));
                lines.emplace_back(line);
            }
        }
    }
    // The block's end has already destroyed the headless driver and then the engine, so neither is
    // alive when their folder goes. With `ec`, a failed removal does not throw and the lines are
    // still returned.
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return lines;
}

std::vector<std::string> read_lines(const std::filesystem::path& file)
{
    // An unreadable file gives an empty list, which part then refuses, since it needs at least one
    // line per part.
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) lines.push_back(l);
    return lines;
}

void write_lines(const std::filesystem::path& file, const std::vector<std::string>& lines)
{
    // Binary mode keeps the line ends as a bare '\n' on every platform.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string& l : lines) out << l << '\n';
}

Part part(Setup base, const std::vector<std::string>& kept, int k, int n)
{
    // Checked before the divisions by `n`. Having at least `n` lines also means that no part comes
    // out empty.
    if (n < 1 || k < 0 || k >= n || kept.size() < static_cast<std::size_t>(n))
        throw InputError("the kept digests have " + std::to_string(kept.size()) +
                         " lines, too few for part " + std::to_string(k) + " of " +
                         std::to_string(n));
    // Each part ends where the next begins, so no line is lost or played twice. For 80 lines in 3
    // parts the bounds are 0, 26, 53 and 80, giving parts of 26, 27 and 27 lines.
    const std::size_t first = kept.size() * static_cast<std::size_t>(k) / n;
    const std::size_t end = kept.size() * static_cast<std::size_t>(k + 1) / n;
    if (first > 0) {
        unsigned long long frame = 0, chain = 0;
        char scene[64];
        // The width 63 leaves room for the terminator in `scene`, which is read only to get past
        // it to the chain.
        if (std::sscanf(kept[first - 1].c_str(), "%llu %63s %llx", &frame, scene, &chain) != 3)
            throw InputError("kept digest line " + std::to_string(first) +
                             " is not 'frame scene chain': " + kept[first - 1]);
        // In the 80-line example, part 1 starts from kept[25]: frames up to that line's number go
        // undigested and its chain is carried on. Part 0 keeps what `base` came with.
        base.after_frame = frame;
        base.chain = chain;
    }
    if (k + 1 < n) base.lines = end - first;
    return {std::move(base),
            std::vector<std::string>(kept.begin() + static_cast<std::ptrdiff_t>(first),
                                     kept.begin() + static_cast<std::ptrdiff_t>(end))};
}

std::string first_difference(const std::vector<std::string>& got,
                             const std::vector<std::string>& want)
{
    // Only the first mismatch is worth reporting, as the chain carries it into the lines after it.
    // Sizes are compared once the common stretch agrees, so a run that merely stops early is
    // reported by its line counts.
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i)
        if (got[i] != want[i])
            return "the game plays differently from this second on (frame, scene, digest "
                   "chain): got \"" +
                   got[i] + "\", kept \"" + want[i] + "\"";
    if (got.size() != want.size())
        return std::to_string(got.size()) + " lines played, " + std::to_string(want.size()) +
               " kept";
    return {};
}

}  // namespace candy::replay
