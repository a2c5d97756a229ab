// The page's own words in English: its title, description and manifest, what it says before
// and after the game. xgettext reads them from here into po/candy.pot (tools/po/update.sh);
// the build writes them in every language into the page (tools/po/page_words.py). Not loaded.
candyPageWords({
    name: _('Candy maker'),
    // TRANSLATORS: the game's name under its icon on a phone's home screen: a word or two.
    short_name: _('Candy'),
    description: _('Candy maker: cook, mould, decorate and eat your own candy. A game for children that plays in the browser and offline.'),
    manifest_description: _('Cook, mould, decorate and eat your own candy.'),
    screenshot_main: _('The main page: press Play to start cooking'),
    screenshot_kitchen: _('The kitchen: sugar, water and the pan on the stove'),
    game: _('Candy maker: the game'),
    loading: _('Candy maker is loading'),
    failed: _('The game could not start. Please reload the page.'),
    // TRANSLATORS: what the page says when the game has been left; a child may see it.
    bye: _('Bye bye!'),
    again: _('Tap to play again'),
    // TRANSLATORS: the title of a candy's picture given to the phone's share sheet.
    shared: _('My candy'),
    privacy_description: _("Candy maker's privacy policy: what the game keeps, where, and what it shares."),
});
