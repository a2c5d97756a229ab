// contact_sheet: rasterises every SVG under an art folder into one labelled PNG.
//
//   contact_sheet [ART_DIR] [OUT.png] [COLLECTION] [CELL_PX]
//
// Sprites are grouped by collection, each scaled to fit its cell (never enlarged beyond 2x)
// on a checkerboard so that transparent parts show. Labels use DejaVu Sans when present.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kLabelPx = 16;
constexpr int kHeaderPx = 30;
constexpr int kColumns = 10;
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Entry {
    std::string name;
    // Null when the file could not be loaded; the entry is kept all the same and drawn as a red
    // cell. The surfaces are freed at the end of `main`.
    SDL_Surface* image = nullptr;
};

// Natural order so that a_2 comes before a_10.
bool natural_less(const std::string& a, const std::string& b)
{
    // Walks both names together, comparing runs of digits as numbers and everything else by
    // character. For a_2 and a_10 the "a_" matches, then 2 < 10 decides, where plain text order
    // would put a_10 first.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t i2 = i, j2 = j;
            while (i2 < a.size() && std::isdigit(static_cast<unsigned char>(a[i2]))) ++i2;
            while (j2 < b.size() && std::isdigit(static_cast<unsigned char>(b[j2]))) ++j2;
            long na = std::stol(a.substr(i, i2 - i)), nb = std::stol(b.substr(j, j2 - j));
            if (na != nb) return na < nb;
            // Equal numbers may differ in length, as 02 and 2 do, so each index skips its own run.
            i = i2;
            j = j2;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // At least one name has run out here, and the one with less left comes first. Names that tie
    // give false both ways, as std::sort requires.
    return a.size() - i < b.size() - j;
}

void fill_checker(SDL_Surface* sheet, SDL_Rect area)
{
    const Uint32 c1 = SDL_MapRGB(sheet->format, 236, 236, 240);
    const Uint32 c2 = SDL_MapRGB(sheet->format, 214, 214, 222);
    constexpr int kSquare = 10;
    for (int y = area.y; y < area.y + area.h; y += kSquare) {
        for (int x = area.x; x < area.x + area.w; x += kSquare) {
            // Squares at the right and bottom edges are cut to the area: a cell of 155 gets 15
            // full squares and one 5 pixels wide.
            SDL_Rect r{x, y, std::min(kSquare, area.x + area.w - x),
                       std::min(kSquare, area.y + area.h - y)};
            SDL_FillRect(sheet, &r,
                         (((x - area.x) / kSquare + (y - area.y) / kSquare) % 2) ? c1 : c2);
        }
    }
}

void draw_text(SDL_Surface* sheet, TTF_Font* font, const std::string& text, int x, int y,
               SDL_Color colour)
{
    // Without the font the sheet is still made, only without labels.
    if (!font) return;
    SDL_Surface* t = TTF_RenderUTF8_Blended(font, text.c_str(), colour);
    if (!t) return;
    SDL_Rect dst{x, y, t->w, t->h};
    SDL_BlitSurface(t, nullptr, sheet, &dst);
    SDL_FreeSurface(t);
}

}  // namespace

int main(int argc, char** argv)
{
    const fs::path art = argc > 1 ? argv[1] : "assets/art";
    const std::string out = argc > 2 ? argv[2] : "contact_sheet.png";
    const std::string only = argc > 3 ? argv[3] : "";
    // Text that is not a number reads as 0 and so becomes the minimum of 40.
    const int cell = argc > 4 ? std::max(40, std::atoi(argv[4])) : 150;

    if (IMG_Init(IMG_INIT_PNG) == 0) {
        std::fprintf(stderr, "contact_sheet: SDL_image: %s\n", IMG_GetError());
    }
    TTF_Init();
    TTF_Font* font = TTF_OpenFont(kFontPath, 12);
    TTF_Font* header_font = TTF_OpenFont(kFontPath, 18);

    std::error_code ec;
    if (!fs::is_directory(art, ec)) {
        std::fprintf(stderr, "contact_sheet: %s is not a folder\n", art.string().c_str());
        return 1;
    }
    // The map orders the collections by name; folder listings come in no set order, which is also
    // why the sprites are sorted below.
    std::map<std::string, std::vector<Entry>> collections;
    int failures = 0;
    for (const auto& dir : fs::directory_iterator(art)) {
        if (!dir.is_directory()) continue;
        const std::string collection = dir.path().filename().string();
        if (!only.empty() && collection != only) continue;
        for (const auto& file : fs::directory_iterator(dir.path())) {
            if (file.path().extension() != ".svg") continue;
            Entry e{file.path().stem().string(), IMG_Load(file.path().string().c_str())};
            if (!e.image) {
                std::fprintf(stderr, "contact_sheet: %s: %s\n", file.path().string().c_str(),
                             IMG_GetError());
                ++failures;
            }
            // An unreadable sprite is added too, so it takes up a cell and can be seen on the
            // sheet.
            collections[collection].push_back(e);
        }
    }
    for (auto& [name, entries] : collections) {
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return natural_less(a.name, b.name); });
    }

    // The picture, its label strip and a gap: 150 + 16 + 6 = 172 pixels by default.
    const int cell_h = cell + kLabelPx + 6;
    int height = 8;
    for (const auto& [name, entries] : collections) {
        // This sum must match the steps of `y` in the drawing loop, or the last rows fall off the
        // sheet. The row count rounds up: 23 sprites take (23 + 9) / 10 = 3 rows, so 30 + 3 * 172
        // + 8 = 554 pixels.
        height +=
            kHeaderPx + ((static_cast<int>(entries.size()) + kColumns - 1) / kColumns) * cell_h + 8;
    }
    const int width = kColumns * (cell + 6) + 10;
    SDL_Surface* sheet =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!sheet) {
        std::fprintf(stderr, "contact_sheet: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, 255, 255, 255));

    int y = 8;
    for (auto& [collection, entries] : collections) {
        draw_text(sheet, header_font, collection, 10, y + 4, SDL_Color{90, 40, 100, 255});
        y += kHeaderPx;
        for (size_t i = 0; i < entries.size(); ++i) {
            const int col = static_cast<int>(i) % kColumns;
            const int x = 8 + col * (cell + 6);
            // `y` moves down only when a later row begins, so after the loop it is still at the
            // top of the last row; the step after the loop accounts for that row.
            if (col == 0 && i > 0) y += cell_h;
            SDL_Rect area{x, y, cell, cell};
            fill_checker(sheet, area);
            if (SDL_Surface* img = entries[i].image) {
                // The tightest limit wins, which keeps the proportions: a 300 x 100 picture in a
                // 150 cell gets min(0.5, 1.5, 2) = 0.5, becoming 150 x 50 and centred 50 pixels
                // down.
                const float k = std::min(
                    {static_cast<float>(cell) / img->w, static_cast<float>(cell) / img->h, 2.0f});
                // At least one pixel each way, so a very thin picture does not scale away to
                // nothing.
                SDL_Rect dst{0, 0, std::max(1, static_cast<int>(img->w * k)),
                             std::max(1, static_cast<int>(img->h * k))};
                dst.x = x + (cell - dst.w) / 2;
                dst.y = y + (cell - dst.h) / 2;
                // Blending lets the checkerboard show through transparent parts instead of being
                // overwritten.
                SDL_SetSurfaceBlendMode(img, SDL_BLENDMODE_BLEND);
                SDL_BlitScaled(img, nullptr, sheet, &dst);
            } else {
                SDL_FillRect(sheet, &area, SDL_MapRGB(sheet->format, 255, 0, 0));
            }
            draw_text(sheet, font, entries[i].name, x + 2, y + cell + 2,
                      SDL_Color{40, 40, 40, 255});
        }
        y += cell_h + 8;
    }

    if (IMG_SavePNG(sheet, out.c_str()) != 0) {
        std::fprintf(stderr, "contact_sheet: cannot write %s: %s\n", out.c_str(), IMG_GetError());
        return 1;
    }
    int total = 0;
    for (auto& [name, entries] : collections) {
        total += static_cast<int>(entries.size());
        // SDL_FreeSurface accepts null, so unreadable entries need no check.
        for (auto& e : entries) SDL_FreeSurface(e.image);
    }
    std::printf("contact_sheet: %d sprites, %d unreadable -> %s\n", total, failures, out.c_str());
    SDL_FreeSurface(sheet);
    if (font) TTF_CloseFont(font);
    if (header_font) TTF_CloseFont(header_font);
    TTF_Quit();
    IMG_Quit();
    // Exit code 2 means the sheet was written but some sprites could not be read; 1 means there is
    // no sheet.
    return failures == 0 ? 0 : 2;
}
