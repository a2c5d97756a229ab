// The stored settings: read (a bad file is moved aside), changed and written back.
#include "fuzz_dir.hpp"
#include "platform/store/store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto folder = candy::fuzz::own_folder() / "data";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    candy::fuzz::write(folder / "settings.json", data, size);
    candy::Store store(folder);
    store.set_int("load", store.get_int("load") + 1);
    if (!store.flush()) std::abort();  // the folder is writable: the write must succeed
    candy::Store again(folder);
    if (again.problem() || again.values() != store.values()) std::abort();
    return 0;
}
