#include "core/shelf.hpp"

#include "platform/audio/audio.hpp"
#include "platform/layout/layout.hpp"
#include "platform/render/text_fit.hpp"
#include "platform/system/system.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace candy {

namespace {

// A finger that moves this far across (reference pixels) turns the page; less is a tap.
constexpr float kSwipe = 90;

DrawItem rect(const PictureShelf::Box& b, Color c)
{
    return ui_rect(b.x, b.y, b.w, b.h, c, "shelf");
}

DrawItem art(const PictureShelf::Box& b, const char* sprite, std::string object)
{
    DrawItem d = ui_rect(b.x, b.y, b.w, b.h, {1, 1, 1, 1}, std::move(object));
    d.collection = "ui";
    d.sprite = sprite;
    return d;
}

DrawItem picture(const PictureShelf::Box& b, const Album::Picture& p)
{
    DrawItem d = rect(b, {1, 1, 1, 1});
    d.collection = kPictureFileCollection;
    d.sprite = picture_file_sprite(p.file.string());
    d.object = "shelf/" + p.name;
    return d;
}

DrawItem text(const PictureShelf::Box& b, std::string s, float size)
{
    return fitted_ui_text(b.x, b.y, b.w, b.h, std::move(s), size, {0.22f, 0.2f, 0.3f, 1}, "shelf");
}

}  // namespace

// A child's finger takes what is at least this big (reference pixels: 48 CSS pixels on a small
// phone), and the dots of many pages share a row of this width.
constexpr float kTarget = 96;
constexpr float kDotsRow = 560;

PictureShelf::Box PictureShelf::panel()
{
    return {50, 140, 620, 1040};
}
PictureShelf::Box PictureShelf::thumb(int slot)
{
    int col = slot % 2, row = slot / 2;
    return {96 + col * 288.0f, 270 + row * 264.0f, 240, 240};
}
PictureShelf::Box PictureShelf::close_box()
{
    return {566, 160, kTarget, kTarget};
}
PictureShelf::Box PictureShelf::dot_box(int page, int pages)
{
    float w = std::min(kTarget, kDotsRow / static_cast<float>(std::max(pages, 1)));
    float x = kReferenceWidth / 2.0f + (static_cast<float>(page) - (pages - 1) / 2.0f) * w - w / 2;
    return {x, 1062, w, kTarget};
}
PictureShelf::Box PictureShelf::big_box()
{
    return {60, 300, 600, 600};
}
PictureShelf::Box PictureShelf::delete_box()
{
    return {60, 940, 280, 100};
}
PictureShelf::Box PictureShelf::save_box()
{
    return {380, 940, 280, 100};
}

int PictureShelf::pages() const
{
    return std::max(1, static_cast<int>((pictures_.size() + kPerPage - 1) / kPerPage));
}

const Album::Picture* PictureShelf::big() const
{
    return big_ >= 0 && big_ < static_cast<int>(pictures_.size()) ? &pictures_[big_] : nullptr;
}

void PictureShelf::reload()
{
    pictures_ = album_.pictures();
    page_ = std::clamp(page_, 0, pages() - 1);
    if (big_ >= static_cast<int>(pictures_.size())) big_ = -1;
}

void PictureShelf::open(bool for_parents)
{
    input_.state().kept_from_game = true;
    open_ = true;
    parents_ = for_parents;
    page_ = 0;
    big_ = -1;
    press_.reset();
    saved_note_.clear();
    reload();
}

void PictureShelf::close()
{
    open_ = false;
    big_ = -1;
    press_.reset();
    pictures_.clear();
}

void PictureShelf::delete_big()
{
    const Album::Picture* p = big();
    if (!parents_ || !p) return;
    std::string name = p->name;
    if (album_.remove(name)) log_.write("candies: " + name + " deleted");
    big_ = -1;
    reload();
}

void PictureShelf::save_big()
{
    const Album::Picture* p = big();
    if (!parents_ || !p) return;
    Album::Picture picture = *p;
    system_.behind_gate("save " + picture.name, "Next: the picture is saved outside the game",
                        [this, picture] {
                            if (saver_) {
                                log_.write("candies: " + picture.name + " taken out of the game");
                                return saver_(picture);
                            }
                            // Natively the picture is a file a grown-up can take already: the
                            // game says where (--export-candies copies them all elsewhere).
                            log_.write("candies: " + picture.name + " is a file already, at " +
                                       picture.file.string() + " (nothing copied)");
                            // The folder on a line, the file on the next: a name is never
                            // cut where the card's edge falls.
                            saved_note_ = (picture.file.parent_path() / "").string() + "\n" +
                                          picture.file.filename().string();
                        });
}

void PictureShelf::answer() const
{
    if (audio_.has_clip("click")) audio_.play_one_shot("click", 1.0f);
}

void PictureShelf::tap(Vec2 p)
{
    if (big()) {
        answer();
        if (parents_ && delete_box().contains(p)) return delete_big();
        if (parents_ && save_box().contains(p)) return save_big();
        big_ = -1;  // a tap on it, around it or on the close mark: back to the page
        saved_note_.clear();
        return;
    }
    if (close_box().contains(p) || !panel().contains(p)) {
        answer();
        return close();
    }
    for (int page = 0; page < pages() && pages() > 1; ++page)
        if (dot_box(page, pages()).contains(p)) {
            if (page == page_) return;
            answer();
            page_ = page;
            return;
        }
    for (int slot = 0; slot < kPerPage; ++slot) {
        int index = page_ * kPerPage + slot;
        if (index < static_cast<int>(pictures_.size()) && thumb(slot).contains(p)) {
            answer();
            big_ = index;
            return;
        }
    }
}

void PictureShelf::handle_input(InputState& in, const SafeFrame& frame, double now)
{
    PanelInput got = modal_.take(in, open_, now);
    if (!open_) return;
    if (got.back_pressed) {
        if (big_ >= 0) {
            big_ = -1;
            saved_note_.clear();
        } else {
            close();
        }
        return;
    }
    Vec2 p = screen_to_reference(got.pointer, frame);
    if (got.pointer_down) press_ = p;
    if (!got.pointer_up || !press_) return;
    Vec2 from = *press_;
    press_.reset();
    float dx = p.x - from.x;
    if (big_ < 0 && std::abs(dx) >= kSwipe && std::abs(dx) > std::abs(p.y - from.y)) {
        int turned = std::clamp(page_ + (dx < 0 ? 1 : -1), 0, pages() - 1);
        if (turned != page_) answer();
        page_ = turned;
        return;
    }
    tap(from);
}

void PictureShelf::overlay(DrawList& list) const
{
    if (!open_) return;
    auto& o = list.overlay;
    o.push_back(rect({0, 0, kReferenceWidth, kReferenceHeight}, {0.15f, 0.12f, 0.25f, 0.85f}));
    if (const Album::Picture* p = big()) {
        Box b = big_box();
        o.push_back(rect({b.x - 12, b.y - 12, b.w + 24, b.h + 24}, {1, 0.96f, 0.86f, 1}));
        o.push_back(picture(b, *p));
        if (parents_) {
            o.push_back(rect(delete_box(), {1, 0.85f, 0.85f, 1}));
            // TRANSLATORS: the shelf's button under a candy's picture, for a grown-up: delete it.
            o.push_back(text(delete_box(), words_->tr("Delete"), 40));
            o.push_back(rect(save_box(), {0.85f, 0.93f, 1, 1}));
            // TRANSLATORS: the shelf's button under a candy's picture: save it outside the game.
            o.push_back(text(save_box(), words_->tr("Save"), 40));
            if (!saved_note_.empty()) {
                // On a card of its own: dark words straight on the dim cannot be read.
                const Box note{20, 1060, 680, 120};
                o.push_back(rect(note, {1, 0.96f, 0.86f, 1}));
                // TRANSLATORS: after a picture is saved; %s: where (a file or "the browser's
                // downloads").
                o.push_back(text({note.x + 16, note.y + 8, note.w - 32, note.h - 16},
                                 format(words_->tr("Kept at %s"), {saved_note_}), kSmallestText));
            }
        }
        o.push_back(art(close_box(), "close", "shelf/close"));
        return;
    }
    o.push_back(rect(panel(), {1, 0.96f, 0.86f, 1}));
    for (int slot = 0; slot < kPerPage; ++slot) {
        int index = page_ * kPerPage + slot;
        Box b = thumb(slot);
        o.push_back(rect(b, {0.96f, 0.9f, 0.8f, 1}));  // an empty place on the shelf
        if (index < static_cast<int>(pictures_.size())) o.push_back(picture(b, pictures_[index]));
    }
    // One dot a page, the current one bigger; a tap on a dot turns to its page.
    int n = pages();
    for (int i = 0; i < n && n > 1; ++i) {
        Box zone = dot_box(i, n);
        float size = i == page_ ? 44.0f : 32.0f;
        o.push_back(art({zone.x + (zone.w - size) / 2, zone.y + (zone.h - size) / 2, size, size},
                        i == page_ ? "page_dot_on" : "page_dot",
                        "shelf/page" + std::to_string(i + 1)));
    }
    o.push_back(art(close_box(), "close", "shelf/close"));
}

nlohmann::json PictureShelf::state() const
{
    nlohmann::json j = {{"open", open_}};
    if (!open_) return j;
    j["page"] = page_;
    j["pages"] = pages();
    j["for_parents"] = parents_;
    nlohmann::json on_page = nlohmann::json::array();
    for (int slot = 0; slot < kPerPage; ++slot) {
        int index = page_ * kPerPage + slot;
        if (index < static_cast<int>(pictures_.size())) on_page.push_back(pictures_[index].name);
    }
    j["on_page"] = std::move(on_page);
    j["big"] = big() ? nlohmann::json(big()->name) : nlohmann::json(nullptr);
    return j;
}

}  // namespace candy
