// A gettext catalogue as msgfmt compiles it (the .mo format): every msgid, with its context if
// it has one, and its translation. The game's own are compiled from po/ at build time and built
// into the program (built_in_catalogue); Catalogue reads any such file's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace candy {

class Catalogue {
public:
    Catalogue() = default;  // no translations: every text stays as its msgid
    // Throws InputError naming `name` and what is wrong for bytes that are no catalogue.
    static Catalogue from_mo(std::span<const std::uint8_t> bytes, const std::string& name);

    // The translation of `msgid` (in `context`, when given), or null when it has none. An entry
    // msgfmt kept untranslated or fuzzy is not in the file: the msgid is shown.
    const std::string* find(std::string_view msgid, std::string_view context = {}) const;
    std::size_t size() const { return texts_.size(); }

private:
    std::unordered_map<std::string, std::string> texts_;  // "context\x04msgid" or "msgid"
};

// The catalogue po/<catalog>.po compiled into the program; empty for one it does not have.
std::span<const std::uint8_t> built_in_catalogue(std::string_view catalog);

}  // namespace candy
