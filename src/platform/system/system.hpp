// System services: the debug log, opening a link, quitting, network reachability.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace candy {

// The debug log: one line an entry, to stderr and to a file; tests read the lines back.
class Log {
public:
    // Lines kept in memory (for tests and the soak): at least this many of the latest.
    static constexpr std::size_t kKeptLines = 10000;

    Log() = default;
    void open_file(const std::filesystem::path& path);  // throws InputError if it cannot
    void set_echo(bool to_stderr) { echo_ = to_stderr; }
    void write(std::string_view line);
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view line) const;
    std::size_t count(std::string_view line) const;
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    std::ofstream file_;
    bool echo_ = true;
};

enum class Reachability { NotReachable, ViaCarrier, ViaLocalArea };

class System {
public:
    // Every way out of the game (a link, a picture given away, a video ad) waits for a grown-up
    // first: the gate runs `pass` once, and only after the right answer. `says` tells the
    // grown-up what follows ("Next: a video ad"). No gate (a build that is not for children):
    // straight through.
    using Gate = std::function<void(const std::string& what, const std::string& says,
                                    std::function<void()> pass)>;
    void set_gate(Gate gate) { gate_ = std::move(gate); }
    bool has_gate() const { return static_cast<bool>(gate_); }
    void behind_gate(const std::string& what, const std::string& says, std::function<void()> pass);

    // Opens the link in the system browser through the backend's opener (headless: none,
    // the link is only recorded) once the gate has been passed; the log gets "open link: URL".
    // Links are handed over as data, never through a shell.
    void open_url(const std::string& url);
    const std::vector<std::string>& opened_urls() const { return opened_; }
    void set_url_opener(std::function<void(const std::string&)> opener)
    {
        opener_ = std::move(opener);
    }
    void set_log(Log* log) { log_ = log; }

    // Ends the game after the current frame.
    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

    Reachability reachability() const { return reachability_; }
    bool reachable() const { return reachability_ != Reachability::NotReachable; }
    void set_reachability(Reachability r) { reachability_ = r; }

private:
    void open_now(const std::string& url);

    std::vector<std::string> opened_;
    std::function<void(const std::string&)> opener_;
    Gate gate_;
    Log* log_ = nullptr;
    bool quit_requested_ = false;
    Reachability reachability_ = Reachability::ViaLocalArea;
};

}  // namespace candy
