/*
 * Translates texts through the catalogue of the language in use and fills arguments into patterns.
 * A text without a translation comes back as the English it was asked by, so callers always have
 * something to show.
 */
#include "platform/text/words.hpp"

#include <vector>

namespace candy {

void Words::set_language(const Language& language)
{
    // Compares addresses, not codes, and the pointer is kept below, so the Language must outlive
    // this object, as the entries of languages() do.
    if (&language == language_) return;
    const std::span<const std::uint8_t> mo = built_in_catalogue(language.catalog);
    catalogue_ =
        mo.empty() ? Catalogue() : Catalogue::from_mo(mo, std::string(language.catalog) + ".mo");
    // Set last: if reading the catalogue throws, the old language and its texts stay together.
    language_ = &language;
}

std::string Words::tr(std::string_view english) const
{
    const std::string* t = catalogue_.find(english);
    return t ? *t : std::string(english);
}

std::string Words::tr_in(std::string_view context, std::string_view english) const
{
    const std::string* t = catalogue_.find(english, context);
    return t ? *t : std::string(english);
}

std::string format(std::string_view pattern, std::initializer_list<std::string_view> args)
{
    const std::vector<std::string_view> a(args);
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        std::size_t j = i + 1;
        if (pattern[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        std::size_t which = next;
        std::size_t digits = j;
        while (digits < pattern.size() && pattern[digits] >= '0' && pattern[digits] <= '9')
            ++digits;
        // "%2$s of %1$s" with "a" and "b" gives "b of a". Two digits at most keep the number small
        // enough for stoul.
        if (digits > j && digits - j <= 2 && digits < pattern.size() && pattern[digits] == '$') {
            which =
                static_cast<std::size_t>(std::stoul(std::string(pattern.substr(j, digits - j))));
            // "%0$s" is sent past the last argument, since 0 - 1 would wrap; like any missing
            // argument, it adds nothing.
            which = which == 0 ? a.size() : which - 1;
            j = digits + 1;
        } else {
            ++next;
        }
        if (j < pattern.size() && (pattern[j] == 's' || pattern[j] == 'd')) {
            if (which < a.size()) out += a[which];
            i = j;
        } else {
            out += pattern.substr(i, j - i + 1);  // not a conversion of ours: as written
            i = j;
        }
    }
    return out;
}

}  // namespace candy
