#include "platform/backend/sdl/pixel_deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <queue>
#include <utility>

namespace candy::sdl {

namespace {

constexpr int kEnd = 256;            // the end-of-block symbol
constexpr int kLengthSymbols = 286;  // literals, the end, 29 length codes
constexpr std::size_t kMinRepeat = 4;
constexpr std::size_t kMaxRepeat = 258;
// The only distance used: the four bytes before (one pixel). Its code is 3, with no extra bits.
constexpr int kDistanceCode = 3;

constexpr std::array<int, 29> kLengthBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                          15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                          67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// The length code of each repeat length (3..258).
struct LengthCodes {
    std::array<std::uint8_t, kMaxRepeat + 1> code{};
    constexpr LengthCodes()
    {
        for (std::size_t n = 3; n <= kMaxRepeat; ++n) {
            int c = 28;
            while (kLengthBase[c] > static_cast<int>(n)) --c;
            code[n] = static_cast<std::uint8_t>(c);
        }
    }
};
constexpr LengthCodes kLengthCode;

// Walks `data` as literals and repeats of the four bytes before.
template <typename Literal, typename Repeat>
void scan(const std::uint8_t* data, std::size_t size, Literal&& literal, Repeat&& repeat)
{
    std::size_t i = 0;
    while (i < size) {
        if (i >= 4 && size - i >= kMinRepeat && std::memcmp(data + i, data + i - 4, 4) == 0) {
            const std::size_t most = std::min(kMaxRepeat, size - i);
            std::size_t n = 4;
            while (n + 8 <= most) {
                std::uint64_t a, b;
                std::memcpy(&a, data + i + n, 8);
                std::memcpy(&b, data + i + n - 4, 8);
                if (a != b) break;
                n += 8;
            }
            while (n < most && data[i + n] == data[i + n - 4]) ++n;
            repeat(n);
            i += n;
        } else {
            literal(data[i]);
            ++i;
        }
    }
}

// Code lengths of a Huffman code for `freq`, none longer than `limit`. At least two symbols
// get a code, so that the code is complete (as an inflater requires).
std::vector<std::uint8_t> code_lengths(std::vector<std::uint32_t> freq, int limit)
{
    const std::size_t n = freq.size();
    std::size_t used = static_cast<std::size_t>(
        std::count_if(freq.begin(), freq.end(), [](std::uint32_t f) { return f > 0; }));
    for (std::size_t s = 0; used < 2 && s < n; ++s)
        if (freq[s] == 0) freq[s] = 1, ++used;
    std::vector<std::uint8_t> lengths(n, 0);
    while (true) {
        // Nodes: the leaves first (by symbol), then each merge; the parent of each.
        std::vector<std::size_t> symbol_node(n, SIZE_MAX);
        using Entry = std::pair<std::uint64_t, std::size_t>;  // weight, node
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        std::size_t nodes = 0;
        for (std::size_t s = 0; s < n; ++s)
            if (freq[s] > 0) {
                symbol_node[s] = nodes;
                queue.push({freq[s], nodes++});
            }
        std::vector<std::size_t> parent(2 * nodes, 0);
        while (queue.size() > 1) {
            const Entry a = queue.top();
            queue.pop();
            const Entry b = queue.top();
            queue.pop();
            parent[a.second] = parent[b.second] = nodes;
            queue.push({a.first + b.first, nodes++});
        }
        // Depths from the root (the last node) down: a parent always comes after its children.
        std::vector<int> depth(nodes, 0);
        for (std::size_t k = nodes - 1; k-- > 0;) depth[k] = depth[parent[k]] + 1;
        int longest = 0;
        for (std::size_t s = 0; s < n; ++s)
            if (symbol_node[s] != SIZE_MAX) {
                lengths[s] = static_cast<std::uint8_t>(depth[symbol_node[s]]);
                longest = std::max(longest, depth[symbol_node[s]]);
            }
        if (longest <= limit) return lengths;
        // Too deep: flatten the counts (none falls to zero) and build again.
        for (std::uint32_t& f : freq)
            if (f > 0) f = (f + 1) / 2;
    }
}

// The canonical codes of `lengths`, bit-reversed, as deflate writes them (first bit lowest).
std::vector<std::uint16_t> codes(const std::vector<std::uint8_t>& lengths)
{
    std::array<int, 16> count{};
    for (std::uint8_t l : lengths) ++count[l];
    count[0] = 0;
    std::array<int, 16> next{};
    int code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<std::uint16_t> out(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        const int l = lengths[s];
        if (l == 0) continue;
        int c = next[l]++, reversed = 0;
        for (int b = 0; b < l; ++b, c >>= 1) reversed = (reversed << 1) | (c & 1);
        out[s] = static_cast<std::uint16_t>(reversed);
    }
    return out;
}

}  // namespace

PixelDeflater::PixelDeflater() : freq_(kLengthSymbols, 0) {}

void PixelDeflater::count(const std::uint8_t* data, std::size_t size)
{
    scan(
        data, size, [&](std::uint8_t b) { ++freq_[b]; },
        [&](std::size_t n) { ++freq_[257 + kLengthCode.code[n]]; });
}

void PixelDeflater::begin(std::vector<std::uint8_t>& out)
{
    out_ = &out;
    // Every symbol gets a code, so that bytes the counts missed can still be written.
    std::vector<std::uint32_t> freq = freq_;
    for (std::uint32_t& f : freq) ++f;
    lengths_ = code_lengths(freq, 15);
    codes_ = codes(lengths_);
    const std::size_t lit_count = kLengthSymbols;
    constexpr std::size_t kDistCount = kDistanceCode + 1;  // codes 0..2 unused, 3 one bit long

    // The code lengths, run-length coded with the code-length alphabet (16: repeat the last
    // 3-6 times, 17: 3-10 zeros, 18: 11-138 zeros).
    std::vector<std::uint8_t> all(lengths_.begin(), lengths_.end());
    all.insert(all.end(), {0, 0, 0, 1});
    struct Token {
        std::uint8_t symbol, extra_bits;
        std::uint8_t extra;
    };
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < all.size();) {
        const std::uint8_t v = all[i];
        std::size_t run = 1;
        while (i + run < all.size() && all[i + run] == v) ++run;
        i += run;
        if (v == 0) {
            while (run >= 11) {
                const std::size_t k = std::min<std::size_t>(run, 138);
                tokens.push_back({18, 7, static_cast<std::uint8_t>(k - 11)});
                run -= k;
            }
            if (run >= 3) {
                tokens.push_back({17, 3, static_cast<std::uint8_t>(run - 3)});
                run = 0;
            }
        } else {
            tokens.push_back({v, 0, 0});
            --run;
            while (run >= 3) {
                const std::size_t k = std::min<std::size_t>(run, 6);
                tokens.push_back({16, 2, static_cast<std::uint8_t>(k - 3)});
                run -= k;
            }
        }
        for (; run > 0; --run) tokens.push_back({v, 0, 0});
    }
    std::vector<std::uint32_t> cl_freq(19, 0);
    for (const Token& t : tokens) ++cl_freq[t.symbol];
    const std::vector<std::uint8_t> cl_len = code_lengths(cl_freq, 7);
    const std::vector<std::uint16_t> cl_code = codes(cl_len);
    static constexpr std::array<int, 19> kOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::size_t cl_count = 19;
    while (cl_count > 4 && cl_len[kOrder[cl_count - 1]] == 0) --cl_count;

    out.push_back(0x78);  // deflate, 32 KB window
    out.push_back(0x01);  // no dictionary, fastest; the header's check
    put(1, 1);            // the last block
    put(2, 2);            // with its own codes
    put(static_cast<std::uint32_t>(lit_count - 257), 5);
    put(static_cast<std::uint32_t>(kDistCount - 1), 5);
    put(static_cast<std::uint32_t>(cl_count - 4), 4);
    for (std::size_t k = 0; k < cl_count; ++k) put(cl_len[kOrder[k]], 3);
    for (const Token& t : tokens) {
        put(cl_code[t.symbol], cl_len[t.symbol]);
        if (t.extra_bits) put(t.extra, t.extra_bits);
    }
    adler_ = adler32(0, nullptr, 0);
}

void PixelDeflater::put(const std::uint8_t* data, std::size_t size)
{
    scan(
        data, size, [&](std::uint8_t b) { put(codes_[b], lengths_[b]); },
        [&](std::size_t n) {
            const int c = kLengthCode.code[n];
            put(codes_[257 + c], lengths_[257 + c]);
            if (kLengthExtra[c])
                put(static_cast<std::uint32_t>(n - static_cast<std::size_t>(kLengthBase[c])),
                    kLengthExtra[c]);
            put(0, 1);  // the one distance code
        });
    adler_ = adler32_z(adler_, data, size);
}

void PixelDeflater::end()
{
    put(codes_[kEnd], lengths_[kEnd]);
    for (; used_ > 0; used_ -= 8, buffer_ >>= 8)
        out_->push_back(static_cast<std::uint8_t>(buffer_));
    used_ = 0;
    for (int shift : {24, 16, 8, 0}) out_->push_back(static_cast<std::uint8_t>(adler_ >> shift));
}

void PixelDeflater::put(std::uint32_t bits, int count)
{
    buffer_ |= static_cast<std::uint64_t>(bits) << used_;
    used_ += count;
    if (used_ >= 32) {
        const std::size_t at = out_->size();
        out_->resize(at + 4);
        for (int k = 0; k < 4; ++k)
            (*out_)[at + static_cast<std::size_t>(k)] =
                static_cast<std::uint8_t>(buffer_ >> (8 * k));
        buffer_ >>= 32;
        used_ -= 32;
    }
}

void pixel_deflate(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out)
{
    PixelDeflater deflater;
    deflater.count(data, size);
    deflater.begin(out);
    deflater.put(data, size);
    deflater.end();
}

}  // namespace candy::sdl
