// The candy shelf: the candies kept, as thumbnails over the game, newest first, six a page,
// paged by a swipe or a tap on a page's dot; a tap shows one big, a tap on it (or the back key)
// goes back to the page, and its close mark, a tap outside the shelf or the back key close it.
// No words: it is the children's. Every tap that does something clicks.
// Opened from the parents' corner it also offers, under the big picture, to delete it or to
// take it out of the game (that through the grown-up gate). While it is up the game gets no
// taps and no back key (the ads' and the gate's ModalInput).
#pragma once

#include "platform/album/album.hpp"
#include "platform/audio/fwd.hpp"
#include "platform/engine/panel.hpp"
#include "platform/input/input.hpp"
#include "platform/render/draw_list.hpp"
#include "platform/system/fwd.hpp"
#include "platform/text/words.hpp"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <vector>

namespace candy {

class PictureShelf : public Panel {
public:
    static constexpr int kPerPage = 6;

    // Its grown-ups' words in the language `words` shows (English without).
    PictureShelf(Album& album, System& system, Log& log, Input& input, Audio& audio,
                 const Words* words = nullptr)
        : album_(album),
          system_(system),
          log_(log),
          input_(input),
          audio_(audio),
          words_(words ? words : &english_)
    {
    }

    // Takes the rest of this frame's touches, as every panel over the game does.
    void open(bool for_parents = false);
    void close();
    bool is_open() const { return open_; }
    int page() const { return page_; }
    int pages() const;
    // The picture shown big, or none.
    const Album::Picture* big() const;
    const std::vector<Album::Picture>& shown() const { return pictures_; }

    // What a grown-up does with the big picture (parents' shelf only).
    void delete_big();
    void save_big();  // through the gate, then the saver
    // Gives a picture to the world outside the game: the web page's share or download. None
    // (natively): the picture's path is shown and `candy --export-candies DIR` copies them.
    void set_saver(std::function<void(const Album::Picture&)> saver) { saver_ = std::move(saver); }

    // The frame's input, after the gate's (the engine's step 2).
    void handle_input(InputState& in, const SafeFrame& frame, double now) override;
    void overlay(DrawList& list) const override;
    void close_for(const std::string&) override { close(); }
    nlohmann::json state() const;

    // Reference-pixel rectangles, for the overlay, the input and tests.
    struct Box {
        float x, y, w, h;
        bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    };
    static Box panel();
    static Box thumb(int slot);  // 0..5 on the page
    static Box close_box();
    static Box dot_box(int page, int pages);  // where a tap turns to that page
    static Box big_box();
    static Box delete_box();
    static Box save_box();

private:
    void reload();
    void tap(Vec2 p);
    // Whatever a tap does, it answers with a click.
    void answer() const;

    Album& album_;
    System& system_;
    Log& log_;
    Input& input_;
    Audio& audio_;
    Words english_;
    const Words* words_;
    bool open_ = false;
    bool parents_ = false;
    int page_ = 0;
    int big_ = -1;  // index into pictures_
    std::vector<Album::Picture> pictures_;
    std::string saved_note_;  // natively: where the big picture lies
    ModalInput modal_;
    std::optional<Vec2> press_;  // reference pixels, while a finger is down
    std::function<void(const Album::Picture&)> saver_;
};

}  // namespace candy
