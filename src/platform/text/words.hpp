// The words the game shows a grown-up, in the language chosen (platform/text/languages.hpp).
// A text is written in the code and the scenes in English, and that English is its msgid in the
// catalogues (po/): xgettext finds it in calls of `tr` and `tr_in`, the ones that a
// translation is asked for, and in the scenes' texts marked as words (tools/po/update.sh).
// The log, the dump's keys and the names scenes use stay English.
#pragma once

#include "platform/text/catalogue.hpp"
#include "platform/text/languages.hpp"

#include <initializer_list>
#include <string>
#include <string_view>

namespace candy {

class Words {
public:
    Words() = default;  // English
    // Throws InputError when the language's built-in catalogue is broken (a build's fault).
    void set_language(const Language& language);
    const Language& language() const { return *language_; }

    // `english` in the language shown, or itself where the catalogue has no translation.
    std::string tr(std::string_view english) const;
    // The same for a msgid that needs its context to be translated right ("number").
    std::string tr_in(std::string_view context, std::string_view english) const;

private:
    const Language* language_ = &candy::english();
    Catalogue catalogue_;
};

// A c-format pattern's %s (and %d) filled in from `args` in turn, %1$s ... by number (a
// translation may put them in another order), %% a percent sign. A pattern that asks for more
// than there are gets nothing there: a catalogue is checked by msgfmt, never trusted to crash.
std::string format(std::string_view pattern, std::initializer_list<std::string_view> args);

// Mark a text for xgettext where it is not translated at once (it is kept, then shown): N_
// alone, NC_ with the context it is to be translated in (tr_in).
#define N_(english) english
#define NC_(context, english) english

}  // namespace candy
