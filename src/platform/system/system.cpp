/*
 * Keeps the debug log in memory, on stderr and in a file, and sends links out through an optional
 * gate. A link becomes a callback handed to the gate; it is recorded, logged and opened only when
 * that callback runs.
 */
#include "platform/system/system.hpp"

#include "platform/runtime/errors.hpp"

#include <algorithm>
#include <iostream>

namespace candy {

void Log::open_file(const std::filesystem::path& path)
{
    file_.open(path, std::ios::out | std::ios::trunc);
    if (!file_) throw InputError(path.string() + ": cannot open the log file for writing");
}

void Log::write(std::string_view line)
{
    // The file keeps every line; memory keeps the latest, so hours of play do not grow it.
    if (lines_.size() >= 2 * kKeptLines)
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(kKeptLines));
    // The trim comes first: at 20000 lines the oldest 10000 go, and this one makes 10001.
    lines_.emplace_back(line);
    if (echo_) std::cerr << line << '\n';
    if (file_.is_open()) {
        file_ << line << '\n';
        file_.flush();
    }
}

bool Log::contains(std::string_view line) const
{
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

std::size_t Log::count(std::string_view line) const
{
    return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
}

void System::behind_gate(const std::string& what, const std::string& says,
                         std::function<void()> pass)
{
    if (gate_)
        gate_(what, says, std::move(pass));
    else
        pass();
}

void System::open_url(const std::string& url)
{
    // The URL is captured by copy, because the gate may run the callback after the caller's string
    // is gone.
    behind_gate(url, "Next: a web page outside the game", [this, url] { open_now(url); });
}

void System::open_now(const std::string& url)
{
    opened_.push_back(url);
    if (log_) log_->write("open link: " + url);
    if (opener_) opener_(url);
}

}  // namespace candy
