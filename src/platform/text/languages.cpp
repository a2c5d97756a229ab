/*
 * Holds the fixed list of languages and picks one by code, by setting number or from the device's
 * preferences. Codes are compared in one normal form, so case and '_' against '-' make no
 * difference. The environment's variables become a list of preferences, which preferred_language
 * goes through in order, falling back to English.
 */
#include "platform/text/languages.hpp"

#include <algorithm>
#include <cctype>

namespace candy {

namespace {

// "pt_BR.UTF-8@euro" -> "pt-br": the tag alone, lower case, subtags joined by '-'.
std::string normal_tag(std::string_view code)
{
    std::string out;
    for (char c : code) {
        if (c == '.' || c == '@') break;
        out += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string primary(const std::string& tag)
{
    return tag.substr(0, tag.find('-'));
}

}  // namespace

// Built once and never changed, so references and pointers to its entries stay good while the
// program runs, and an entry can be known by its address.
const std::vector<Language>& languages()
{
    static const std::vector<Language> all = {
        {"en", "en", "English", 1},    {"es", "es", "Español", 2},
        {"fr", "fr", "Français", 3},   {"de", "de", "Deutsch", 4},
        {"it", "it", "Italiano", 5},   {"pt-BR", "pt_BR", "Português (Brasil)", 6},
        {"nl", "nl", "Nederlands", 7}, {"pl", "pl", "Polski", 8},
        {"tr", "tr", "Türkçe", 9},     {"ru", "ru", "Русский", 10},
    };
    return all;
}

const Language& english()
{
    return languages().front();
}

const Language* language_by_code(std::string_view code)
{
    const std::string want = normal_tag(code);
    // Normalising keeps one character for each one read, so a shorter result means a suffix was
    // cut off.
    if (want.empty() || want.size() != code.size()) return nullptr;  // "de.UTF-8" is no code
    for (const Language& l : languages())
        if (normal_tag(l.code) == want) return &l;
    return nullptr;
}

const Language* language_by_setting(int setting)
{
    for (const Language& l : languages())
        if (l.setting == setting) return &l;
    return nullptr;
}

const Language* matching_language(std::string_view preferred)
{
    const std::string tag = normal_tag(preferred);
    if (tag.empty()) return nullptr;
    for (const Language& l : languages())
        if (normal_tag(l.code) == tag) return &l;
    // Only after no exact match: "pt-PT" misses "pt-br" above, then both shorten to "pt" and match
    // here. The first entry in list order wins.
    for (const Language& l : languages())
        if (primary(normal_tag(l.code)) == primary(tag)) return &l;
    return nullptr;
}

const Language& preferred_language(const std::vector<std::string>& preferred)
{
    // Each preference gets both its exact and its primary try before the next one: "de-AT" then
    // "fr" gives German, though French matches exactly.
    for (const std::string& p : preferred)
        if (const Language* l = matching_language(p)) return *l;
    return english();
}

std::vector<std::string> languages_from_environment(const char* language_var, const char* lang_var)
{
    std::vector<std::string> out;
    auto add = [&out](std::string_view s) {
        const std::string tag = normal_tag(s);
        if (!tag.empty() && tag != "c" && tag != "posix") out.emplace_back(s);
    };
    if (language_var) {
        std::string_view list = language_var;
        // "de::fr" gives "de", an empty piece that `add` drops, and "fr".
        while (!list.empty()) {
            const std::size_t colon = list.find(':');
            add(list.substr(0, colon));
            list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
        }
    }
    if (lang_var) add(lang_var);
    return out;
}

}  // namespace candy
