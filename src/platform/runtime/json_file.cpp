// Reading the game's JSON files: strictly, remembering where every value stands, so an error
// names the file, the line and the column.
//
// [SECTION] Parser               strict JSON into nlohmann's tree, each value's place kept
// [SECTION] JsonDoc              a file or a text read whole, and its errors
// [SECTION] Strict conversions   a value to a bool, a string or a number in range, or an error
// [SECTION] JsonFields           an object's fields read one by one, the unknown ones refused

#include "platform/runtime/json_file.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace candy {

using nlohmann::json;

// The parsed tree and what is needed to turn a value's address back into a line and a column.
// Parser fills `root` and `offsets`; JsonDoc::parse adds `line_starts` only once the parsing has
// succeeded, which is why a syntax error counts its lines itself.
struct JsonDoc::Data {
    std::string file;
    // `offsets` holds the addresses of values inside this tree, so once it is parsed the tree has
    // to stay where it is and as it is: a copied or moved value has another address and loses its
    // place.
    json root;
    // Where each value starts, by the value's address, in the order parsed. A message is the
    // only reader, so it is searched when one is written, never sorted for a file that loads.
    std::vector<std::pair<const json*, std::uint32_t>> offsets;
    // The offset of each line's first byte, in ascending order as `where` needs for its binary
    // search. The first line starts at 0, so it is there before any newline is found.
    std::vector<std::uint32_t> line_starts{0};
};

namespace {

// [SECTION] Parser

// Strict JSON into nlohmann's tree, remembering where each value starts. Recursion is bounded
// by the depth cap, so no input can run the stack out.
class Parser {
public:
    // The text and the Data are used in place, so both have to outlive the Parser; one Parser
    // serves one run.
    Parser(std::string_view text, JsonDoc::Data& data, int max_depth)
        : text_(text), data_(data), max_depth_(max_depth)
    {
    }

    // Parses exactly one value with nothing but white space around it. Each parsing step starts
    // with pos_ on the first byte of its token and leaves it just past the last, and any error
    // leaves by an InputError.
    void run()
    {
        skip_space();
        // Taken before value() moves pos_ on. A parent's place is recorded after those of its
        // children, but it still has to be that of its own first byte.
        const std::size_t start = pos_;
        value(data_.root, 0);
        data_.offsets.emplace_back(&data_.root, static_cast<std::uint32_t>(start));
        skip_space();
        if (pos_ != text_.size()) fail("unexpected text after the JSON value");
    }

    [[noreturn]] void fail(const std::string& what) const { fail_at(pos_, what); }

    // Counts the line and the column from the start of the text, since `line_starts` is not filled
    // yet. Both begin at 1 and a column counts bytes: in "{", a newline, then "  x", the x at
    // offset 4 is reported as 2:3.
    [[noreturn]] void fail_at(std::size_t at, const std::string& what) const
    {
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < at && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw InputError(data_.file + ":" + std::to_string(line) + ":" + std::to_string(column) +
                         ": " + what);
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    // Gives '\0' at the end, a byte that starts no token, so callers can compare it with what they
    // expect without testing for the end first.
    char peek() const { return at_end() ? '\0' : text_[pos_]; }

    // The four white space characters of JSON and no others: a comment or a byte order mark is
    // left standing and then refused by value().
    void skip_space()
    {
        while (!at_end()) {
            const char c = text_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++pos_;
        }
    }

    // Moves on only after a match, so the error points at the word's first letter. Letters
    // straight after the word, as in "trueish", are left for the caller, which finds no comma,
    // bracket or end there.
    void expect_word(std::string_view word)
    {
        if (text_.substr(pos_, word.size()) != word) fail("not valid JSON");
        pos_ += word.size();
    }

    // Picks the parser by the first byte and writes the result into `out` in place. `depth` is the
    // number of objects and lists around this value, 0 for the root. White space before the value
    // is the caller's to skip.
    void value(json& out, int depth)
    {
        if (at_end()) fail("unexpected end of the file");
        switch (peek()) {
            case '{':
                return object(out, depth);
            case '[':
                return array(out, depth);
            case '"':
                out = string();
                return;
            case 't':
                expect_word("true");
                out = true;
                return;
            case 'f':
                expect_word("false");
                out = false;
                return;
            case 'n':
                expect_word("null");
                out = nullptr;
                return;
            default:
                if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return number(out);
                fail("not valid JSON");
        }
    }

    // Called by an object or a list with its own depth before it reads anything inside. With a cap
    // of 2, [[1]] passes (depths 0 and 1) and [[[1]]] is refused at the third bracket, whose depth
    // is 2. Plain values do not count as a level.
    void nest(int depth)
    {
        if (depth >= max_depth_)
            fail("nested deeper than " + std::to_string(max_depth_) + " levels");
    }

    void object(json& out, int depth)
    {
        nest(depth);
        ++pos_;
        out = json::object();
        // Works on the map inside `out` directly. Its nodes stay put as members are added, so a
        // member's address can be recorded as soon as its value is parsed, unlike a list's items.
        auto& members = *out.get_ptr<json::object_t*>();
        skip_space();
        if (peek() == '}') {
            ++pos_;
            return;
        }
        // One turn for each member. After a comma the loop asks for a key again, so a trailing
        // comma, as in {"a":1,}, is refused.
        for (;;) {
            skip_space();
            if (peek() != '"') fail("expected a key in quotes");
            // Kept so that a repeated key is reported at the key itself; pos_ has gone past the
            // colon by the time the repeat is noticed.
            const std::size_t key_at = pos_;
            std::string key = string();
            skip_space();
            if (peek() != ':') fail("expected ':' after the key");
            ++pos_;
            skip_space();
            // The member is put in as null first and then parsed in its final place, so the
            // address recorded below is the one readers of the tree will see. A second emplace of
            // the same key changes nothing and gives `fresh` as false; the file is refused rather
            // than one of the two values silently winning.
            auto [it, fresh] = members.emplace(std::move(key), json());
            if (!fresh) fail_at(key_at, "the key \"" + it->first + "\" comes twice");
            const std::size_t start = pos_;
            value(it->second, depth + 1);
            data_.offsets.emplace_back(&it->second, static_cast<std::uint32_t>(start));
            skip_space();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == '}') {
                ++pos_;
                return;
            }
            fail("expected ',' or '}'");
        }
    }

    void array(json& out, int depth)
    {
        nest(depth);
        ++pos_;
        out = json::array();
        auto& items = *out.get_ptr<json::array_t*>();
        // Runs parallel to `items`: starts[i] is the offset of items[i]. The addresses are joined
        // to them after the loop.
        std::vector<std::uint32_t> starts;
        skip_space();
        if (peek() == ']') {
            ++pos_;
            return;
        }
        for (;;) {
            skip_space();
            starts.push_back(static_cast<std::uint32_t>(pos_));
            // The new item is filled through a reference, which holds because this list does not
            // grow again until value() has returned. After a trailing comma value() meets the ']'
            // and refuses it.
            items.emplace_back();
            value(items.back(), depth + 1);
            skip_space();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ']') {
                ++pos_;
                break;
            }
            fail("expected ',' or ']'");
        }
        // Items move while the array grows; their places are recorded where they end up (what
        // they hold lives on the heap and kept its place).
        for (std::size_t i = 0; i < items.size(); ++i)
            data_.offsets.emplace_back(&items[i], starts[i]);
    }

    unsigned hex4()
    {
        if (pos_ + 4 > text_.size()) fail("unexpected end of the file in a \\u escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<unsigned>(c - 'A' + 10);
            else
                fail("bad \\u escape");
        }
        return v;
    }

    // Appends a code point as one to four bytes, six bits in each byte after the first: 0x20AC
    // becomes E2 82 AC. The caller must have ruled out surrogates and joined pairs, as nothing is
    // checked here.
    static void put_utf8(std::string& s, unsigned cp)
    {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // One UTF-8 sequence, checked (no overlong forms, no surrogates, nothing past U+10FFFF),
    // so every string can be written out again.
    void utf8(std::string& s)
    {
        const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
        // The first byte gives the length and the payload's top bits. C0 and C1 could only begin
        // overlong forms and F5 upwards would pass U+10FFFF, so neither is accepted; a stray
        // continuation byte (80 to BF) is refused here too.
        const unsigned char c = b(pos_);
        int more = 0;
        unsigned cp = 0, min = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1, cp = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, cp = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, cp = c & 0x07, min = 0x10000;
        } else {
            fail("not valid UTF-8");
        }
        // The sequence's last byte is at pos_ + more, which has to lie inside the text. Without
        // this test the loop below would read beyond the end of a text cut off in mid character.
        if (pos_ + static_cast<std::size_t>(more) >= text_.size()) fail("not valid UTF-8");
        for (int i = 1; i <= more; ++i) {
            const unsigned char d = b(pos_ + static_cast<std::size_t>(i));
            if ((d & 0xC0) != 0x80) fail("not valid UTF-8");
            cp = (cp << 6) | (d & 0x3F);
        }
        // `min` is the smallest code point that needs this length. E0 80 80 decodes to 0, below
        // 0x800, so it is refused as overlong; C3 A9 decodes to 0xE9, which is at least 0x80 and
        // passes.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail("not valid UTF-8");
        s.append(text_.substr(pos_, static_cast<std::size_t>(more) + 1));
        pos_ += static_cast<std::size_t>(more) + 1;
    }

    // Used for keys and values alike, with pos_ on the opening quote. Returns the decoded text:
    // plain ASCII is copied, bytes from 0x80 go through utf8(), and escapes are replaced by what
    // they stand for.
    std::string string()
    {
        ++pos_;  // the opening quote
        std::string s;
        for (;;) {
            if (at_end()) fail("unexpected end of the file in a string");
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return s;
            }
            // A raw newline or tab has to be escaped in JSON. Refusing it also stops a forgotten
            // closing quote on its own line instead of swallowing the lines after it.
            if (static_cast<unsigned char>(c) < 0x20) fail("a control character in a string");
            if (static_cast<unsigned char>(c) >= 0x80) {
                utf8(s);
                continue;
            }
            if (c != '\\') {
                s += c;
                ++pos_;
                continue;
            }
            ++pos_;
            if (at_end()) fail("unexpected end of the file in a string");
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                    s += '"';
                    break;
                case '\\':
                    s += '\\';
                    break;
                case '/':
                    s += '/';
                    break;
                case 'b':
                    s += '\b';
                    break;
                case 'f':
                    s += '\f';
                    break;
                case 'n':
                    s += '\n';
                    break;
                case 'r':
                    s += '\r';
                    break;
                case 't':
                    s += '\t';
                    break;
                case 'u': {
                    unsigned cp = hex4();
                    // A code point beyond 0xFFFF is written as two escapes, a high half and then a
                    // low half. A low half that comes first, or a high half without its low one,
                    // stands for no character and could not be written as UTF-8.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) fail("a lone surrogate in a \\u escape");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (text_.substr(pos_, 2) != "\\u")
                            fail("a lone surrogate in a \\u escape");
                        pos_ += 2;
                        const unsigned low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) fail("a lone surrogate in a \\u escape");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    put_utf8(s, cp);
                    break;
                }
                default:
                    fail("bad escape in a string");
            }
        }
    }

    // One digit or more. The first test is what refuses "-", "1." and "1e" when nothing follows
    // them.
    void digits()
    {
        if (!(peek() >= '0' && peek() <= '9')) fail("not valid JSON (a digit expected)");
        while (peek() >= '0' && peek() <= '9') ++pos_;
    }

    // Checks the token against JSON's grammar by hand, then converts it. The C conversions alone
    // would also take forms such as "+1", "0x10" or "inf". A whole number is kept as a 64-bit
    // integer where it fits, the rest as a double.
    void number(json& out)
    {
        const std::size_t start = pos_;
        bool negative = false, whole = true;
        if (peek() == '-') {
            negative = true;
            ++pos_;
        }
        if (peek() == '0') {
            ++pos_;
            if (peek() >= '0' && peek() <= '9') fail("not valid JSON (a leading zero)");
        } else {
            digits();
        }
        if (peek() == '.') {
            whole = false;
            ++pos_;
            digits();
        }
        // An exponent makes the value a double even when it is whole: 1e3 is stored as 1000.0,
        // which json_integer still accepts.
        if (peek() == 'e' || peek() == 'E') {
            whole = false;
            ++pos_;
            if (peek() == '+' || peek() == '-') ++pos_;
            digits();
        }
        // A copy, because strtoll, strtoull and strtod need a terminating zero that a view into
        // the text does not have.
        const std::string token(text_.substr(start, pos_ - start));
        if (whole) {
            // The conversions set errno on overflow but do not clear it on success, so an old
            // error would otherwise look like an overflow. 18446744073709551615 still fits the
            // unsigned case; one more sets ERANGE and falls through to the double.
            errno = 0;
            char* end = nullptr;
            if (negative) {
                const long long v = std::strtoll(token.c_str(), &end, 10);
                if (errno == 0 && end == token.c_str() + token.size()) {
                    out = v;
                    return;
                }
            } else {
                const unsigned long long v = std::strtoull(token.c_str(), &end, 10);
                if (errno == 0 && end == token.c_str() + token.size()) {
                    // Unsigned, as nlohmann's own reader keeps a number without a sign.
                    out = v;
                    return;
                }
            }
            // Too big for 64 bits: read as a double below, as any reader of JSON would.
        }
        double v = 0;
#if defined(__cpp_lib_to_chars)
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
        // from_chars reports too large and too small alike and leaves `v` untouched, so strtod is
        // asked which it was: it gives infinity for 1e999 and 0 for 1e-999.
        if (ec == std::errc::result_out_of_range) {
            // Underflow reads as 0; only a value beyond a double is refused.
            if (std::strtod(token.c_str(), nullptr) != 0) fail_at(start, "number out of range");
            v = 0;
        } else if (ec != std::errc() || end != token.data() + token.size()) {
            fail_at(start, "not valid JSON (a number)");
        }
#else
        // The game never changes the C locale, so the decimal point is '.'.
        v = std::strtod(token.c_str(), nullptr);
#endif
        // Catches the infinity that strtod gives for an overflow where from_chars is not
        // available. Every number in the tree is therefore finite.
        if (!std::isfinite(v)) fail_at(start, "number out of range");
        out = v;
    }

    std::string_view text_;
    JsonDoc::Data& data_;
    int max_depth_;
    std::size_t pos_ = 0;
};

std::string describe_errno(int error)
{
    return std::strerror(error);
}

}  // namespace

// [SECTION] JsonDoc

JsonDoc::JsonDoc() : data_(std::make_shared<Data>()) {}

// Gives a whole document or throws InputError; no half-read one gets out. `shown` is the name that
// stands at the front of every error and need not be a real path.
JsonDoc JsonDoc::parse(std::string_view text, std::string shown, const JsonLimits& limits)
{
    auto data = std::make_shared<Data>();
    data->file = std::move(shown);
    // Offsets are kept in 32 bits, so a longer text is refused whatever the limit allows. The
    // casts of positions in Parser rely on this test.
    if (text.size() > limits.max_bytes || text.size() > std::numeric_limits<std::uint32_t>::max())
        throw InputError(data->file + ": larger than " + std::to_string(limits.max_bytes) +
                         " bytes");
    // About one value in every ten bytes of a scene file: the places' table is sized once.
    data->offsets.reserve(text.size() / 10);
    Parser(text, *data, limits.max_depth).run();
    for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1))
        data->line_starts.push_back(static_cast<std::uint32_t>(i + 1));
    // Only the pointer to Data changes hands. Data itself does not move, so the addresses in
    // `offsets` remain those of the tree that root() gives out.
    JsonDoc doc;
    doc.data_ = std::move(data);
    return doc;
}

// Reads a whole regular file of at most `max_bytes`, or throws InputError with the path and the
// reason. The kind and the size are asked of the open descriptor, not of the path, so they belong
// to the very file that is then read.
std::string read_regular_file(const std::filesystem::path& file, std::size_t max_bytes)
{
    const std::string shown = file.string();
    // Non-blocking, so a FIFO in the file's place is refused instead of waited on.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw InputError(shown + ": cannot open (" + describe_errno(errno) + ")");
    // Closes the descriptor on every way out, the throws below included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw InputError(shown + ": cannot read (" + describe_errno(errno) + ")");
    if (S_ISDIR(st.st_mode)) throw InputError(shown + ": is a folder, not a file");
    if (!S_ISREG(st.st_mode)) throw InputError(shown + ": not a regular file");
    // Refuses a file that is already too large before any memory is taken for it; the test after
    // the loop covers one that has grown since.
    if (static_cast<unsigned long long>(st.st_size) > max_bytes)
        throw InputError(shown + ": larger than " + std::to_string(max_bytes) + " bytes");
    std::string text;
    // One byte more than the size, so the end of a file that has not changed is found without
    // growing the buffer: for 100 bytes the first read can bring 100, and the next, with one byte
    // of room, brings 0.
    text.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    // Reads to the end rather than trusting the size: the file may be growing.
    for (;;) {
        if (got == text.size()) {
            // The buffer grows to at most max_bytes + 1. Filling that one extra byte is enough to
            // prove the file too large, so a file that keeps growing cannot keep the loop going.
            if (text.size() > max_bytes) break;
            text.resize(std::min(max_bytes + 1, text.size() * 2));
        }
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) break;
            throw InputError(shown + ": cannot read (" + describe_errno(errno) + ")");
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > max_bytes)
        throw InputError(shown + ": larger than " + std::to_string(max_bytes) + " bytes");
    text.resize(got);
    return text;
}

// Gives `from_path` the name `to_path` unless something already has it. Returns 0, or an errno
// value, EEXIST when the name is taken. Three ways are tried in turn, each only when the one
// before it is not supported.
int rename_without_replacing(const std::filesystem::path& from_path,
                             const std::filesystem::path& to_path)
{
    const char* from = from_path.c_str();
    const char* to = to_path.c_str();
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    // EINVAL is a file system without the flag and ENOSYS a kernel without the call. Any other
    // error, EEXIST among them, is the real answer and must not lead on to a weaker way.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot refuse the replacing in a rename: a hard link is only ever made
    // where no name is.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return 0;
    }
    // These mean that no hard link could be made here, not that the name is taken; EEXIST is
    // returned as it stands.
    if (errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP) return errno;
#endif
    // No hard links either (the browser's storage): one game writes a data folder at a time, so
    // a look before the rename serves.
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link that points nowhere still counts as
    // taken.
    if (::lstat(to, &st) == 0) return EEXIST;
    return ::rename(from, to) == 0 ? 0 : errno;
}

namespace {

// The end of the temporary names that write_file_durably makes and durable_leftover_of recognises;
// the two have to agree on it.
constexpr std::string_view kLeftoverEnd = ".new";

}  // namespace

// Gives the name of the file that a leftover temporary was meant to become, or an empty view when
// `name` is no leftover. The result points into `name`, so it lasts no longer than the caller's
// characters do.
std::string_view durable_leftover_of(std::string_view name)
{
    if (name.size() <= kLeftoverEnd.size() ||
        name.substr(name.size() - kLeftoverEnd.size()) != kLeftoverEnd)
        return {};
    name.remove_suffix(kLeftoverEnd.size());
    // "<file>.<process>-<n>", or plain "<file>" from the builds before the numbers.
    const std::size_t dot = name.rfind('.');
    // The part after the last dot is dropped only if it is digits, a dash and digits.
    // "save.json.4242-7.new" gives "save.json", and so does "save.json.new", because its last
    // part, "json", has no dash.
    if (dot != std::string_view::npos) {
        const std::string_view tag = name.substr(dot + 1);
        const std::size_t dash = tag.find('-');
        const auto digits = [](std::string_view t) {
            return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
        };
        if (dash != std::string_view::npos && digits(tag.substr(0, dash)) &&
            digits(tag.substr(dash + 1)))
            name = name.substr(0, dot);
    }
    return name;
}

// Writes the bytes to a new file beside the target, flushes it, and only then renames it over, so
// a reader finds the old content or the new, not a mixture. Returns an empty string on success and
// otherwise a message; errors of the file system are not thrown.
std::string write_file_durably(const std::filesystem::path& file, std::string_view bytes,
                               const DurableWrite& how)
{
    // Shared by every call in the process, and atomic, so two threads writing the same file still
    // get different temporary names.
    static std::atomic<unsigned long> written{0};
    const std::filesystem::path folder = file.parent_path();
    const std::string shown = file.filename().string();
    // A name of this process's own: two games on one folder, or a write cut short, never meet
    // under it. The file is made anew, never opened through a link planted under the name.
    std::filesystem::path temp;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        // In the target's own folder, because a rename cannot cross from one file system to
        // another.
        temp = file;
        temp += "." + std::to_string(::getpid()) + "-" + std::to_string(++written) +
                std::string(kLeftoverEnd);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // A name that is taken, perhaps by the leftover of an earlier process with the same
        // number, is worth another try with the next count. Any other error would come back each
        // time.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0)
        return "cannot create a new " + shown + " beside the old one (" + describe_errno(errno) +
               ")";
    std::size_t done = 0;
    std::string failure;
    while (done < bytes.size()) {
        // One write may take only part of the bytes, so `done` moves on by what was taken. A
        // result of 0 is treated as a full disk, as looping on it might not end.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = "cannot write " + shown + " (" + describe_errno(n < 0 ? errno : ENOSPC) + ")";
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Has to come before the rename: otherwise a power cut could leave the final name on a file
    // whose bytes had not reached the disk. EINVAL means that the file system has no such flush,
    // and is let pass.
    if (failure.empty() && ::fsync(fd) != 0 && errno != EINVAL)
        failure = "cannot flush " + shown + " to the disk (" + describe_errno(errno) + ")";
    // close stands first in the condition so that it runs even after a failure. The earlier
    // failure keeps its message, being nearer to the cause.
    if (::close(fd) != 0 && failure.empty() && errno != EINTR)
        failure = "cannot write " + shown + " (" + describe_errno(errno) + ")";
    // The caller's last chance to stop: the new file is complete and closed, and the old one is
    // still in place. A false answer takes the common way out for failures, where the temporary is
    // removed.
    if (failure.empty() && how.before_rename && !how.before_rename())
        failure = "stopped before the new " + shown + " took its place";
    if (failure.empty()) {
        const int error = how.replace ? (::rename(temp.c_str(), file.c_str()) == 0 ? 0 : errno)
                                      : rename_without_replacing(temp, file);
        // Told apart from other errors because here the caller asked for it: with `replace` off,
        // an existing file is kept.
        if (error == EEXIST && !how.replace)
            failure = shown + " exists, and is not replaced";
        else if (error != 0)
            failure = "cannot put the new " + shown + " in place (" + describe_errno(error) + ")";
    }
    if (!failure.empty()) {
        ::unlink(temp.c_str());
        return failure;
    }
    // The rename itself is only durable once the folder is on the disk. A folder that cannot be
    // flushed (some file systems refuse) still holds the new file.
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return "";
}

// The size limit is applied while reading, before the whole file is in memory, and again by parse.
// The path as given becomes the name in the errors.
JsonDoc JsonDoc::read_file(const std::filesystem::path& file, const JsonLimits& limits)
{
    return parse(read_regular_file(file, limits.max_bytes), file.string(), limits);
}

// A JsonDoc from the default constructor has a null root and an empty file name. The reference
// points into this document's tree.
const json& JsonDoc::root() const
{
    return data_->root;
}

const std::string& JsonDoc::file() const
{
    return data_->file;
}

// Finds a value by its address, so `value` has to be a reference into this document's tree. An
// equal copy is not found and gives the file name alone.
std::string JsonDoc::where(const json& value) const
{
    const auto& offsets = data_->offsets;
    auto it = std::find_if(offsets.begin(), offsets.end(),
                           [&](const auto& entry) { return entry.first == &value; });
    if (it == offsets.end()) return data_->file;
    const auto& starts = data_->line_starts;
    const auto line = std::upper_bound(starts.begin(), starts.end(), it->second) - starts.begin();
    const std::uint32_t column = it->second - starts[static_cast<std::size_t>(line - 1)] + 1;
    return data_->file + ":" + std::to_string(line) + ":" + std::to_string(column);
}

void JsonDoc::fail(const json& value, std::string_view what) const
{
    throw InputError(where(value) + ": " + std::string(what));
}

// [SECTION] Strict conversions

std::string json_shown(const json& j)
{
    // Describes a value for an error message. Objects, lists and strings are only named by kind,
    // so the message stays short however large the value is; numbers and booleans are shown.
    switch (j.type()) {
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "a list";
        case json::value_t::string:
            return "a string";
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return j.get<bool>() ? "true" : "false";
        case json::value_t::number_float: {
            char text[32];
            std::snprintf(text, sizeof text, "%.9g", j.get<double>());
            return text;
        }
        default:
            return j.dump();
    }
}

bool json_bool(const json& j)
{
    if (!j.is_boolean()) throw JsonValueError("expected true or false, got " + json_shown(j));
    return j.get<bool>();
}

std::string json_string(const json& j)
{
    if (!j.is_string()) throw JsonValueError("expected a string, got " + json_shown(j));
    return j.get<std::string>();
}

namespace {

std::string range_text(const std::string& kind, long long lo, long long hi)
{
    if (lo == std::numeric_limits<long long>::min() && hi == std::numeric_limits<long long>::max())
        return kind;
    if (hi == std::numeric_limits<long long>::max()) return kind + " from " + std::to_string(lo);
    return kind + " from " + std::to_string(lo) + " to " + std::to_string(hi);
}

std::string number_text(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

}  // namespace

// Takes any number without a fraction that lies within lo to hi, both included, so 3 and 3.0 both
// give 3 while 2.5 is refused. The three ways in which the tree can hold a number are checked
// apart, as each has its own traps.
long long json_integer(const json& j, long long lo, long long hi)
{
    const std::string expected = "expected " + range_text("a whole number", lo, hi);
    // The library counts an unsigned number as an integer too, so the second test is needed to
    // leave those to the branch below.
    if (j.is_number_integer() && !j.is_number_unsigned()) {
        const long long v = j.get<long long>();
        if (v < lo || v > hi) throw JsonValueError(expected + ", got " + std::to_string(v));
        return v;
    }
    if (j.is_number_unsigned()) {
        const unsigned long long v = j.get<unsigned long long>();
        // The size is tested before the casts, and || stops at the first hit. Cast straight away,
        // 18446744073709551615 would become -1 and pass a range of -10 to 10.
        if (v > static_cast<unsigned long long>(std::numeric_limits<long long>::max()) ||
            static_cast<long long>(v) < lo || static_cast<long long>(v) > hi)
            throw JsonValueError(expected + ", got " + std::to_string(v));
        return static_cast<long long>(v);
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        if (d != std::floor(d)) throw JsonValueError(expected + ", got " + json_shown(j));
        // Compared as doubles first: converting one beyond a long long is undefined.
        if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi)) || d >= 0x1p63 ||
            d < -0x1p63)
            throw JsonValueError(expected + ", got " + json_shown(j));
        const auto v = static_cast<long long>(d);
        // Compared again exactly, since a large limit is rounded when turned into a double: a `hi`
        // of 9007199254740995 becomes ...996, so a value of ...996 passes the test above and is
        // stopped here.
        if (v < lo || v > hi) throw JsonValueError(expected + ", got " + json_shown(j));
        return v;
    }
    throw JsonValueError(expected + ", got " + json_shown(j));
}

// The limits are ints, so whatever json_integer lets through fits the cast.
int json_int(const json& j, int lo, int hi)
{
    return static_cast<int>(json_integer(j, lo, hi));
}

// Integers count as numbers here and are converted; beyond 2^53 such a conversion may round.
double json_number(const json& j, double lo, double hi)
{
    if (!j.is_number() || j.is_boolean()) {
        throw JsonValueError("expected a number, got " + json_shown(j));
    }
    const double v = j.get<double>();
    // Written as a negated "inside", so that a NaN, for which every comparison is false, is
    // refused as well.
    if (!(v >= lo && v <= hi)) {
        const bool unbounded =
            lo == -std::numeric_limits<double>::max() && hi == std::numeric_limits<double>::max();
        throw JsonValueError(
            (unbounded ? std::string("expected a number")
                       : "expected a number from " + number_text(lo) + " to " + number_text(hi)) +
            ", got " + json_shown(j));
    }
    return v;
}

// Rounds to the nearest float. As the limits are floats themselves, a double between them cannot
// round to a float outside them.
float json_float(const json& j, float lo, float hi)
{
    return static_cast<float>(json_number(j, lo, hi));
}

// [SECTION] JsonFields

JsonFields::JsonFields(const JsonDoc& doc, const json& object, std::string path)
    : doc_(doc), object_(object), path_(std::move(path))
{
    if (!object_.is_object())
        doc_.fail(object_, (path_.empty() ? std::string() : path_ + ": ") +
                               "expected an object, got " + json_shown(object_));
}

// The one lookup behind the readers below. It notes the key as known even when it is absent, which
// is what done() goes by. A key that is present with null is found, so a reader refuses it instead
// of using its fallback.
const json* JsonFields::find(std::string_view key)
{
    known_.emplace(key);
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

std::string JsonFields::path(std::string_view key) const
{
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

// Points at the value if the key is there and at the whole object if not. For key "speed" under
// path "player" the text reads like "scene.json:4:12: player.speed: expected a number, got true".
// It always throws.
void JsonFields::fail(std::string_view key, std::string_view what) const
{
    auto it = object_.find(key);
    doc_.fail(it == object_.end() ? object_ : *it, path(key) + ": " + std::string(what));
}

// The pattern of the four typed readers: an absent key gives the fallback, a wrong value an error.
// The conversion throws a JsonValueError, which knows no place, and fail() turns it into an
// InputError with the file, the line and the path. Nothing is returned after the catch because
// fail() throws.
bool JsonFields::boolean(std::string_view key, bool fallback)
{
    const json* j = find(key);
    if (!j) return fallback;
    try {
        return json_bool(*j);
    } catch (const JsonValueError& e) {
        fail(key, e.what());
    }
}

std::string JsonFields::string(std::string_view key, const std::string& fallback)
{
    const json* j = find(key);
    if (!j) return fallback;
    try {
        return json_string(*j);
    } catch (const JsonValueError& e) {
        fail(key, e.what());
    }
}

// The fallback is returned as it is, without a check against lo and hi, so it may lie outside
// them, for instance to mark an absent key.
long long JsonFields::integer(std::string_view key, long long fallback, long long lo, long long hi)
{
    const json* j = find(key);
    if (!j) return fallback;
    try {
        return json_integer(*j, lo, hi);
    } catch (const JsonValueError& e) {
        fail(key, e.what());
    }
}

double JsonFields::number(std::string_view key, double fallback, double lo, double hi)
{
    const json* j = find(key);
    if (!j) return fallback;
    try {
        return json_number(*j, lo, hi);
    } catch (const JsonValueError& e) {
        fail(key, e.what());
    }
}

// Asks only that the key is there, not what it holds: null passes, and the type is the caller's to
// check. The error points at the object, as an absent key has no place of its own.
const json& JsonFields::required(std::string_view key)
{
    const json* j = find(key);
    if (!j)
        doc_.fail(object_, (path_.empty() ? std::string() : path_ + ": ") + "missing \"" +
                               std::string(key) + "\"");
    return *j;
}

// To be called after the last key has been asked for: a key not looked up by then is refused as
// unknown, so a misspelt name is reported instead of quietly leaving the fallback in force. Stops
// at the first one found.
void JsonFields::done() const
{
    for (auto it = object_.begin(); it != object_.end(); ++it)
        if (!known_.count(it.key()))
            doc_.fail(*it, (path_.empty() ? std::string() : path_ + ": ") + "unknown key \"" +
                               it.key() + "\"");
}

}  // namespace candy
