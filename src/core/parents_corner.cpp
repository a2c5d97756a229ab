#include "core/parents_corner.hpp"

#include "core/links.hpp"
#include "core/shelf.hpp"
#include "platform/ads/ads.hpp"
#include "platform/engine/engine.hpp"
#include "platform/input/input.hpp"
#include "platform/render/text_fit.hpp"
#include "platform/render/ui.hpp"
#include "platform/runtime/asset_source.hpp"
#include "platform/store/store.hpp"
#include "platform/system/system.hpp"

#include <sstream>

using namespace candy;

namespace {

// The corner's texts are a few pages; anything far bigger is not one of them.
constexpr std::size_t kTextBytes = 256 * 1024;

const char* const kLineNames[] = {"line0",  "line1",  "line2",  "line3",  "line4",  "line5",
                                  "line6",  "line7",  "line8",  "line9",  "line10", "line11",
                                  "line12", "line13", "line14", "line15", "line16", "line17",
                                  "line18", "line19", "line20", "line21"};
static_assert(sizeof kLineNames / sizeof kLineNames[0] == ParentsCorner::kPageLines);

}  // namespace

void ParentsCorner::reflect(Reflect<ParentsCorner>& r)
{
    r.op("music", &ParentsCorner::switch_music)
        .op("sounds", &ParentsCorner::switch_sounds)
        .op("language", &ParentsCorner::switch_language)
        .op("privacy", &ParentsCorner::show_privacy_policy)
        .op("store", &ParentsCorner::open_store_page)
        .op("moregames", &ParentsCorner::open_developer_page)
        .op("aboutads", &ParentsCorner::show_about_ads)
        .op("credits", &ParentsCorner::show_credits)
        .op("candies", &ParentsCorner::open_shelf)
        .op("deletecandies", &ParentsCorner::delete_candies)
        .op("forget", &ParentsCorner::forget_settings)
        .op("home", &ParentsCorner::go_home)
        .op("nextpage", &ParentsCorner::next_page)
        .op("prevpage", &ParentsCorner::previous_page)
        .op("closepage", &ParentsCorner::close_page);
    r.check([](const ParentsCorner&, SceneCheck& check) {
        check.object("menu");
        for (const char* name : {"music", "sounds", "language", "deletecandies", "forget"})
            check.object(name, "UIText");
        check.object("page");
    });
}

GameObject& ParentsCorner::page()
{
    // Found whether shown or not: the text page is an inactive object while the menu is up.
    GameObject* p = world().find_any("page");
    if (!p) throw SceneError("no object \"page\" in the scene");
    return *p;
}

void ParentsCorner::on_start()
{
    page().set_active(false);
    show_labels();
}

void ParentsCorner::on_update()
{
    // The back key closes an open text page first, then leaves the corner: one press, one step.
    bool held = world().services().get<Input>().state().back_held;
    bool pressed = held && !back_was_held_;
    back_was_held_ = held;
    if (!pressed) return;
    if (page().active_self())
        close_page();
    else
        go_home();
}

void ParentsCorner::show_labels()
{
    // English here, shown in the language chosen: these texts are words (the scene says so).
    Store& store = world().services().get<Store>();
    find("music").require<UIText>().text =
        store.get_int(kMusicOffSetting) ? N_("Music: off") : N_("Music: on");
    find("sounds").require<UIText>().text =
        store.get_int(kSoundsOffSetting) ? N_("Sounds: off") : N_("Sounds: on");
    find("forget").require<UIText>().text =
        forget_asked_ ? N_("Tap again to forget") : N_("Forget my settings");
    find("deletecandies").require<UIText>().text =
        delete_asked_ ? N_("Tap again to delete them") : N_("Delete all candies");
    // The language button names the language in its own words, which no catalogue translates.
    const Words& words = world().services().get<Words>();
    const Language* chosen = language_by_setting(store.get_int(kLanguageSetting));
    find("language").require<UIText>().text =
        chosen ? format(words.tr("Language: %s"), {chosen->name})
               // TRANSLATORS: the language follows the device's own (%s: its name).
               : format(words.tr("Language: %s, as on this device"), {words.language().name});
}

void ParentsCorner::switch_music()
{
    Store& store = world().services().get<Store>();
    store.set_int(kMusicOffSetting, store.get_int(kMusicOffSetting) ? 0 : 1);
    world().services().get<Engine>().apply_sound_switches();
    forget_asked_ = false;
    show_labels();
}

void ParentsCorner::switch_sounds()
{
    Store& store = world().services().get<Store>();
    store.set_int(kSoundsOffSetting, store.get_int(kSoundsOffSetting) ? 0 : 1);
    world().services().get<Engine>().apply_sound_switches();
    forget_asked_ = false;
    show_labels();
}

// The device's language, then each of the game's in turn, then the device's again.
void ParentsCorner::switch_language()
{
    Store& store = world().services().get<Store>();
    const std::vector<Language>& all = languages();
    const Language* chosen = language_by_setting(store.get_int(kLanguageSetting));
    const Language* next = nullptr;
    if (!chosen)
        next = &all.front();
    else if (chosen != &all.back())
        next = chosen + 1;
    store.set_int(kLanguageSetting, next ? next->setting : 0);
    world().services().get<Engine>().apply_language();
    log(std::string("parents' corner: language ") + (next ? next->code : "as on the device"));
    forget_asked_ = delete_asked_ = false;
    show_labels();
}
void ParentsCorner::open_store_page()
{
    world().services().get<System>().open_url(links::store_page());
}
void ParentsCorner::open_developer_page()
{
    world().services().get<System>().open_url(links::developer_page());
}

void ParentsCorner::open_shelf()
{
    world().services().get<PictureShelf>().open(true);
}

// Two taps, so that a slip of the finger deletes nothing.
void ParentsCorner::delete_candies()
{
    forget_asked_ = false;
    if (!delete_asked_) {
        delete_asked_ = true;
        show_labels();
        return;
    }
    delete_asked_ = false;
    world().services().get<Engine>().album().clear();
    log("parents' corner: every candy deleted");
    show_labels();
}

// Two taps, so that a slip of the finger forgets nothing.
void ParentsCorner::forget_settings()
{
    delete_asked_ = false;
    if (!forget_asked_) {
        forget_asked_ = true;
        show_labels();
        return;
    }
    forget_asked_ = false;
    world().services().get<Store>().clear();
    world().services().get<Engine>().apply_sound_switches();
    log("parents' corner: settings forgotten");
    show_labels();
}

void ParentsCorner::go_home()
{
    world().load_scene("mainpage");
}

// The policy is one of the game's texts (assets/texts/privacy.txt, which the web build also
// makes its privacy page of): here it needs no network, and no second gate, as it leads nowhere.
void ParentsCorner::show_privacy_policy()
{
    open_page({"privacy.txt"});
}
void ParentsCorner::show_about_ads()
{
    // A game built without ads has no ad network to speak of.
    const bool ads = world().services().find<ads::Providers>() != nullptr;
    open_page({ads ? "about_ads.txt" : "about_no_ads.txt"});
}
void ParentsCorner::show_credits()
{
    open_page({"credits.txt", "font_licence.txt"});
}

void ParentsCorner::open_page(const std::vector<std::string>& files)
{
    const AssetSource& assets = world().services().get<Engine>().assets();
    std::string text;
    for (const std::string& name : files) {
        std::string read;
        try {
            read = assets.read("texts/" + name, kTextBytes);
        } catch (const InputError& e) {
            log(std::string("parents' corner: ") + e.what());
            continue;
        }
        if (!text.empty()) text += "\n\n";
        text += read;
    }
    lines_ = page_lines(text, world().services().get<Words>());
    page_ = 0;
    forget_asked_ = false;
    find("menu").set_active(false);
    page().set_active(true);
    show_page();
}

void ParentsCorner::show_page()
{
    int pages = std::max(1, static_cast<int>((lines_.size() + kPageLines - 1) / kPageLines));
    page_ = std::clamp(page_, 0, pages - 1);
    for (int i = 0; i < kPageLines; ++i) {
        const auto at = static_cast<std::size_t>(page_) * kPageLines + static_cast<std::size_t>(i);
        find(kLineNames[i]).require<UIText>().text = at < lines_.size() ? lines_[at] : "";
    }
    find("pagecount").require<UIText>().text =
        std::to_string(page_ + 1) + " / " + std::to_string(pages);
}

void ParentsCorner::next_page()
{
    ++page_;
    show_page();
}
void ParentsCorner::previous_page()
{
    --page_;
    show_page();
}
void ParentsCorner::close_page()
{
    page().set_active(false);
    world().find_any("menu")->set_active(true);
    show_labels();
}

std::vector<std::string> ParentsCorner::page_lines(const std::string& text, const Words& words)
{
    // Paragraphs are runs of non-blank lines; their line breaks are the file's, not ours. Each
    // is a text of the catalogues (the licence's are not: it is kept as its authors wrote it).
    std::vector<std::string> paragraphs;
    std::istringstream in(text);
    std::string line, paragraph;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) {
            if (!paragraph.empty()) paragraphs.push_back(paragraph);
            paragraph.clear();
            continue;
        }
        if (!paragraph.empty()) paragraph += ' ';
        paragraph += line.substr(line.find_first_not_of(" \t"));
    }
    if (!paragraph.empty()) paragraphs.push_back(paragraph);

    std::vector<std::string> out;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        if (p > 0) out.emplace_back();
        std::vector<std::string> lines = wrap_text(words.tr(paragraphs[p]), kLineWidth, kLineSize);
        // A paragraph's last line alone at the top of a page reads as a lost fragment
        // ("geändert: 4. Januar 2027."): the line before it goes over with it.
        const std::size_t last = out.size() + lines.size() - 1;
        if (lines.size() >= 2 && last % kPageLines == 0) lines.insert(lines.end() - 2, "");
        for (std::string& l : lines) out.push_back(std::move(l));
    }
    return out;
}
