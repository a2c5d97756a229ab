// The languages the game speaks to a grown-up in, and how one is chosen: the choice made in the
// parents' corner, else the first of the device's preferred languages the game has, else
// English. The child's path has no words; only the grown-ups' screens change.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace candy {

struct Language {
    const char* code;     // BCP 47, as --lang and the dump write it: "de", "pt-BR"
    const char* catalog;  // its gettext catalogue, po/<catalog>.po: "de", "pt_BR"
    const char* name;     // in its own words, as the parents' corner offers it
    // Its number in the settings' "language" (0: the device's choice). Kept for ever, whatever
    // the order of the list: a settings file written today must mean the same language later.
    int setting;
};

// English first: the source language and the one shown where nothing else matches.
const std::vector<Language>& languages();
const Language& english();

// "de", "pt-BR" or "pt_BR", in any case: the language of exactly that code, if the game has it.
const Language* language_by_code(std::string_view code);
const Language* language_by_setting(int setting);

// The language the game has for one of the device's preferred languages ("de-AT", "pt",
// "pt_PT.UTF-8"): by language and region, else by its primary subtag alone; none if it has none.
const Language* matching_language(std::string_view preferred);

// The first of the device's preferred languages (most wanted first: "de-AT", "pt_PT.UTF-8",
// "ru") that the game has, by language and then by its primary subtag alone ("de-AT" is German,
// any Portuguese is Brazil's); English when none is.
const Language& preferred_language(const std::vector<std::string>& preferred);

// Linux's way to say them: LANGUAGE ("de:fr", a list) comes before LANG ("de_DE.UTF-8").
// "C" and "POSIX" say nothing.
std::vector<std::string> languages_from_environment(const char* language_var, const char* lang_var);

}  // namespace candy
