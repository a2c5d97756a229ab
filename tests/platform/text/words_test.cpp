// The catalogues' reader, the choice of a language and the filling in of a translated pattern.
#include "platform/text/words.hpp"
#include "platform/runtime/errors.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace candy;

namespace {

// A little-endian .mo file of these (msgid, msgstr) pairs, laid out as msgfmt lays it out.
std::vector<std::uint8_t> mo(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::vector<std::uint8_t> out;
    // Bytes go out lowest first whatever the host's byte order, so 0x950412de is stored as de 12
    // 04 95.
    auto word = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const auto n = static_cast<std::uint32_t>(entries.size());
    // The header is seven words, 28 bytes, and each table has one 8-byte row (length, offset) per
    // entry. With one entry the msgid table starts at 28, the msgstr table at 36 and the text at
    // 44.
    const std::uint32_t originals = 28, translations = originals + 8 * n;
    std::uint32_t strings = translations + 8 * n;
    word(0x950412de);
    word(0);
    word(n);
    word(originals);
    word(translations);
    // The last two header words describe the optional hash table; a size of zero means there is
    // none.
    word(0);
    word(0);
    std::string pool;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ids, strs;
    for (const auto& [id, str] : entries) {
        // The offset counts from the start of the file and is taken before the text is appended,
        // so it points at the string's first byte. The length leaves out the closing NUL. Entries
        // keep the order given, so callers pass them sorted by msgid, as msgfmt would write them.
        ids.emplace_back(static_cast<std::uint32_t>(id.size()), strings + pool.size());
        pool += id + '\0';
    }
    for (const auto& [id, str] : entries) {
        strs.emplace_back(static_cast<std::uint32_t>(str.size()), strings + pool.size());
        pool += str + '\0';
    }
    for (auto [len, at] : ids) word(len), word(at);
    for (auto [len, at] : strs) word(len), word(at);
    out.insert(out.end(), pool.begin(), pool.end());
    return out;
}

TEST(Catalogue, FindsTranslationsByMsgidAndContext)
{
    // A context is joined to its msgid by the byte 4, and plural forms are joined by a NUL. The
    // explicit lengths 8 and 10 keep the text after that NUL, which a plain literal would lose.
    const auto bytes = mo({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                           {"Music: on", "Musik: an"},
                           {std::string("first number") + '\x04' + "two", "zwei"},
                           {std::string("one\0many", 8), std::string("eins\0viele", 10)}});
    const Catalogue c = Catalogue::from_mo(bytes, "de.mo");
    ASSERT_NE(c.find("Music: on"), nullptr);
    EXPECT_EQ(*c.find("Music: on"), "Musik: an");
    EXPECT_EQ(*c.find("two", "first number"), "zwei");
    EXPECT_EQ(c.find("two"), nullptr) << "a msgid with a context is not found without it";
    EXPECT_EQ(*c.find("one"), "eins") << "a plural entry gives its singular";
    EXPECT_EQ(c.find("Sounds: on"), nullptr);
    EXPECT_EQ(c.size(), 3u) << "the header is no text";
}

TEST(Catalogue, RefusesBytesThatAreNoCatalogueAndNamesIt)
{
    const auto good = mo({{"Music: on", "Musik: an"}});
    // Patches one header or table word in a copy of the good file. Offset 4 is the revision, 8 the
    // count, 28 the first msgid's length and 32 its offset. The good file is 64 bytes long, so
    // 4000 lies outside it either way.
    auto with_word = [&good](std::size_t at, std::uint32_t v) {
        auto b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        return b;
    };
    // The PNG case is shorter than a header yet must be refused for its signature, so that is
    // checked before the full header's length. The cut at 30 bytes leaves the header whole and
    // ends inside the first table.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"empty", {}, "cut short"},
        {"a PNG", {0x89, 'P', 'N', 'G', 0, 0, 0, 0}, "not a compiled gettext catalogue"},
        {"a later revision", with_word(4, 2u << 16), "later revision"},
        {"a count past the file", with_word(8, 0xffffffu), "more strings"},
        {"a string past the end", with_word(28 + 4, 4000), "outside the file"},
        {"a length past the end", with_word(28, 4000), "outside the file"},
        {"the tables cut off", std::vector<std::uint8_t>(good.begin(), good.begin() + 30),
         "cut short"},
    };
    for (const auto& c : cases) {
        try {
            // Only an InputError counts as a refusal; another exception type would escape the
            // catch and fail the test.
            Catalogue::from_mo(c.bytes, "xx.mo");
            ADD_FAILURE() << c.what << " was read";
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find("xx.mo"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

TEST(Languages, TheDevicesFirstLanguageTheGameHasIsShown)
{
    const struct {
        std::vector<std::string> preferred;
        const char* shown;
    } cases[] = {
        {{}, "en"},
        {{"de-DE"}, "de"},
        {{"de_AT.UTF-8"}, "de"},
        {{"ja-JP", "ru-RU", "en-US"}, "ru"},  // the first the game has
        {{"pt-PT"}, "pt-BR"},                 // any Portuguese reads Brazil's
        {{"PT_br"}, "pt-BR"},
        {{"zh-Hans-CN", "ar"}, "en"},  // none: English
        {{"", "C", "nl"}, "nl"},
        {{"tr"}, "tr"},
    };
    for (const auto& c : cases) {
        std::string said;
        for (const auto& p : c.preferred) said += p + " ";
        EXPECT_STREQ(preferred_language(c.preferred).code, c.shown) << said;
    }
}

TEST(Languages, CodesAndSettingsNameExactlyOneLanguage)
{
    EXPECT_STREQ(language_by_code("pt-BR")->code, "pt-BR");
    EXPECT_STREQ(language_by_code("pt_br")->code, "pt-BR");
    EXPECT_STREQ(language_by_code("RU")->code, "ru");
    // Stricter than preferred_language, which takes "pt" and "de-DE" for pt-BR and de: here a code
    // must match whole, apart from case and the separator.
    for (const char* bad : {"", "pt", "de-DE", "de.UTF-8", "klingon", "e"})
        EXPECT_EQ(language_by_code(bad), nullptr) << bad;
    // Each language its own number in the settings, none of them 0 (the device's choice).
    for (const Language& l : languages()) {
        EXPECT_NE(l.setting, 0) << l.code;
        // Compares addresses, so the lookup must return the very entry that languages() lists, not
        // a copy.
        EXPECT_EQ(language_by_setting(l.setting), &l) << l.code;
    }
    EXPECT_EQ(language_by_setting(0), nullptr);
    EXPECT_EQ(language_by_setting(99), nullptr);
}

TEST(Languages, LinuxEnvironmentListsLanguageBeforeLang)
{
    using V = std::vector<std::string>;
    // The first argument is split at colons and the second follows as a single entry. Empty
    // pieces, C and POSIX name no language and are dropped, and a null argument adds nothing.
    EXPECT_EQ(languages_from_environment("de:fr", "ru_RU.UTF-8"), (V{"de", "fr", "ru_RU.UTF-8"}));
    EXPECT_EQ(languages_from_environment(nullptr, "C.UTF-8"), V{});
    EXPECT_EQ(languages_from_environment("::", "POSIX"), V{});
    EXPECT_EQ(languages_from_environment(nullptr, nullptr), V{});
}

TEST(Words, EveryLanguageHasItsCatalogueBuiltIn)
{
    Words words;
    EXPECT_EQ(words.tr("Music: on"), "Music: on") << "English shows the msgid";
    for (const Language& l : languages()) {
        words.set_language(l);
        EXPECT_EQ(&words.language(), &l);
        // English is left out because its text is the msgids themselves.
        if (&l != &english()) {
            EXPECT_FALSE(built_in_catalogue(l.catalog).empty()) << l.catalog;
        }
    }
    EXPECT_TRUE(built_in_catalogue("xx").empty());
}

TEST(Format, FillsInByTurnAndByNumber)
{
    EXPECT_EQ(format("Tap %s times %s", {"four", "seven"}), "Tap four times seven");
    EXPECT_EQ(format("%2$s kere %1$s", {"four", "seven"}), "seven kere four");
    EXPECT_EQ(format("wait %d s, 100%%", {"3"}), "wait 3 s, 100%");
    // What a broken translation could ask for fills in nothing, and nothing breaks.
    EXPECT_EQ(format("%s %s %s", {"a"}), "a  ");
    // Numbers without an argument, 9 and 0 here, become empty text, while a three-digit number, an
    // unknown letter and a lone percent sign stay as written.
    EXPECT_EQ(format("%9$s|%0$s|%123$s|%x|%", {"a"}), "||%123$s|%x|%");
}

}  // namespace
