// A file among the kept pictures: read for the shelf (its header and end only) and for a
// painter (whole, and only a picture of the game's size), and kept anew. The three must agree
// on what is a picture, and no file is listed that a painter would not be given.
#include "fuzz_dir.hpp"
#include "platform/album/album.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto folder = candy::fuzz::own_folder() / "candies";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto file = folder / "candy-000001.png";
    candy::fuzz::write(file, data, size);
    candy::Album album(folder);
    const auto shown = album.pictures();
    std::string why;
    const auto bytes = candy::Album::read_picture(file, why);
    if (shown.size() != (bytes ? 1u : 0u)) std::abort();
    if (!bytes && why.empty()) std::abort();
    if (bytes && (shown[0].width != candy::Album::kSide || shown[0].height != candy::Album::kSide ||
                  bytes->size() != size))
        std::abort();
    std::string error;
    const bool kept = album.keep(std::vector<std::uint8_t>(data, data + size), error);
    if (kept != bytes.has_value() || (!kept && error.empty())) std::abort();
    if (album.pictures().size() != (kept ? 2u : 0u)) std::abort();
    return 0;
}
