/*
 * Turns the bytes of a compiled gettext catalogue into a map from msgid to translation, and looks
 * texts up in it. Loading settles the byte order from the magic number first, since each later
 * number is read through it. Offsets and lengths are checked against the file's size before use,
 * and bad bytes end in an InputError that names the catalogue.
 */
#include "platform/text/catalogue.hpp"

#include "platform/runtime/errors.hpp"

namespace candy {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;

struct Reader {
    std::span<const std::uint8_t> bytes;
    bool swapped = false;
    const std::string& name;

    [[noreturn]] void fail(const std::string& what) const
    {
        throw InputError("catalogue " + name + ": " + what);
    }
    std::uint32_t word(std::size_t at) const
    {
        // The size is compared before the subtraction, which would otherwise wrap round for an
        // offset past the end.
        if (at > bytes.size() || bytes.size() - at < 4)
            fail("cut short at byte " + std::to_string(at));
        std::uint32_t b[4] = {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
        return swapped ? (b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3])
                       : (b[3] << 24 | b[2] << 16 | b[1] << 8 | b[0]);
    }
    // The string that entry `i` of the table at `table` points to.
    std::string_view text(std::uint32_t table, std::uint32_t i) const
    {
        // A table entry is eight bytes, the length and then the offset: entry 3 of a table at 28
        // starts at 52.
        const std::size_t at = static_cast<std::size_t>(table) + 8 * static_cast<std::size_t>(i);
        const std::uint32_t length = word(at), offset = word(at + 4);
        // msgfmt ends each string with a NUL that its length leaves out.
        if (offset > bytes.size() || bytes.size() - offset <= length)
            fail("string " + std::to_string(i) + " lies outside the file");
        return {reinterpret_cast<const char*>(bytes.data()) + offset, length};
    }
};

}  // namespace

Catalogue Catalogue::from_mo(std::span<const std::uint8_t> bytes, const std::string& name)
{
    Reader r{bytes, false, name};
    const std::uint32_t magic = r.word(0);
    // The magic is read as little-endian; a big-endian file gives it back to front, and from here
    // on each word is put together the other way.
    if (magic == kMagicSwapped)
        r.swapped = true;
    else if (magic != kMagic)
        r.fail("not a compiled gettext catalogue (.mo)");
    if (r.word(4) >> 16 > 1) r.fail("of a later revision than this game reads");
    const std::uint32_t count = r.word(8), originals = r.word(12), translations = r.word(16);
    // Each string needs an eight-byte entry in both tables, so a file of 160 bytes can hold 10 at
    // most. This bounds the loop before it starts.
    if (count > bytes.size() / 16) r.fail("says it holds more strings than it has room for");
    Catalogue c;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string_view id = r.text(originals, i);
        std::string_view str = r.text(translations, i);
        if (id.empty()) continue;  // the header
        // Plural forms: the singular's msgid and its first translation (the game asks none).
        id = id.substr(0, id.find('\0'));
        str = str.substr(0, str.find('\0'));
        // The text is copied, so the catalogue does not depend on `bytes` afterwards; for a
        // repeated key the first entry stays.
        c.texts_.emplace(id, str);
    }
    return c;
}

const std::string* Catalogue::find(std::string_view msgid, std::string_view context) const
{
    std::string key;
    if (!context.empty()) {
        key.reserve(context.size() + 1 + msgid.size());
        key.append(context);
        key += '\x04';
    }
    key.append(msgid);
    auto it = texts_.find(key);
    return it == texts_.end() ? nullptr : &it->second;
}

}  // namespace candy
