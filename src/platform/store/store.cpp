#include "platform/store/store.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <system_error>

namespace candy {

namespace {

// A name beside the broken file that does not overwrite an older one.
std::filesystem::path aside_name(const std::filesystem::path& file)
{
    std::filesystem::path p = file;
    p += ".bad";
    for (int i = 1; std::filesystem::exists(p); ++i) {
        p = file;
        p += ".bad" + std::to_string(i);
    }
    return p;
}

}  // namespace

Store::Store(std::filesystem::path folder) : file_(std::move(folder) / "settings.json")
{
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    std::ifstream in(file_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string why;
    try {
        auto j = nlohmann::json::parse(ss.str());
        if (!j.is_object()) throw std::runtime_error("expected an object of settings");
        std::map<std::string, int> read;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!it->is_number_integer())
                throw std::runtime_error("setting \"" + it.key() + "\" is not a whole number");
            read[it.key()] = it->get<int>();
        }
        values_ = std::move(read);
        return;
    } catch (const nlohmann::json::parse_error& e) {
        why = "not valid JSON at byte " + std::to_string(e.byte);
    } catch (const std::exception& e) {
        why = e.what();
    }
    std::filesystem::path aside = aside_name(file_);
    std::filesystem::rename(file_, aside, ec);
    problem_ = file_.string() + ": cannot read the settings (" + why + "); kept as " +
               aside.filename().string() + ", starting from defaults";
}

int Store::get_int(const std::string& key) const
{
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
}

void Store::set_int(const std::string& key, int value)
{
    // A missing key reads 0, so storing 0 there changes nothing either.
    if (get_int(key) == value) return;
    values_[key] = value;
    dirty_ = true;
}

void Store::clear()
{
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

bool Store::flush()
{
    if (!dirty_) return true;
    if (file_.empty()) {
        dirty_ = false;
        return true;
    }
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    std::filesystem::path temp = file_;
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        nlohmann::json j(values_);
        out << j.dump(2) << '\n';
        out.flush();
        if (!out) return false;
    }
    std::filesystem::rename(temp, file_, ec);
    if (ec) return false;
    dirty_ = false;
    ++writes_;
    return true;
}

}  // namespace candy
