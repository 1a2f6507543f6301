#include "widgets/theme_role_rules.h"

#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"

namespace theme_rules {

QColor withAlpha(QColor c, float alpha) {
    c.setAlpha(qRound(alpha * 255));
    return c;
}

QColor veil(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

namespace {

RoleLook text(int size, int weight, const QColor& colour = {}) {
    RoleLook l;
    l.pixelSize = size;
    l.weight = weight;
    l.colour = colour;
    return l;
}

RoleLook frame(const QColor& background, const QColor& border, int borderWidth, int corner) {
    RoleLook l;
    l.background = background;
    l.border = border;
    l.borderWidth = borderWidth;
    l.radius = corner;
    return l;
}

RoleLook filled(RoleLook l, const QColor& background, int corner) {
    l.background = background;
    l.radius = corner;
    return l;
}

using namespace typescale;

// The rules of the texts.
void textRules(std::vector<RoleRule>& all) {
    const std::vector<RoleRule> rules{
        {Role::caption, u"QLabel", text(caption, 0, tone::inkMuted), u"", toneText},
        {Role::muted, u"QLabel", text(0, 0, tone::inkMuted)},
        {Role::faint, u"QLabel", text(0, 0, tone::inkFaint)},
        {Role::strong, u"QLabel", text(0, 800), u"", toneText},
        {Role::overline, u"QLabel", text(caption, 700, tone::inkMuted), u"letter-spacing: 1px;", toneText},
        {Role::sectionHeading, u"QLabel", text(0, 700, tone::inkSoft), u"letter-spacing: 1px;"},
        {Role::sectionTitle, u"QLabel", text(emphasis, 800), u"", toneText},
        {Role::title, u"QLabel", text(title, 700), u"", toneText},
        {Role::headline, u"QLabel", text(headline, 800), u"", toneText},
        {Role::appBarTitle, u"QLabel", text(headline, 900, tone::primary), u"letter-spacing: -0.5px;"},
        {Role::navGroupTitle, u"QLabel", text(caption, 900, tone::inkMuted), u"letter-spacing: 1.5px;"},
        {Role::formLabel, u"QLabel", text(body, 600, tone::inkSoft)},
        {Role::errorText, u"QLabel", text(caption, 0, tone::danger)},
        // Running text at the body size, in the tone of what it says when it has one.
        {Role::body, u"QLabel", text(body, 0), u"", toneText},
        // A gain or a saving.
        {Role::gain, u"QLabel", text(0, 0, tone::success)},
        {Role::toneText, u"QLabel", text(0, 0, tone::inkSoft), u"", toneText},
        // What stands where a value is missing.
        {Role::placeholder, u"QLabel", text(0, 0, tone::inkMuted), u"font-style: italic;"},
        {Role::amount, u"QLabel", text(title, 800, tone::ink), u"", toneText},
        {Role::code, u"QLabel", filled(text(0, 0), tone::fill, radius::small), u"font-family: monospace; padding: 2px 6px;"},
    };
    all.insert(all.end(), rules.begin(), rules.end());
}

// The rules of a page's large symbol and of its empty, refused and loading states.
void pageRules(std::vector<RoleRule>& all) {
    const std::vector<RoleRule> rules{
        {Role::symbol, u"QLabel", text(display, 0), u"", toneText},
        {Role::emptyState, u"QLabel", text(title, 700, tone::ink)},
        // The large symbol of an empty page, on a round fill.
        {Role::emptyDisc, u"QLabel",
         filled(text(display, 0, tone::inkFaint), tone::fill, (display + 2 * 16) / 2), u"padding: 16px;"},
        // The one line a page shows in place of its content.
        {Role::notice, u"QLabel", text(emphasis, 0, tone::inkMuted)},
    };
    all.insert(all.end(), rules.begin(), rules.end());
}

// The rules of the small marks.
void markRules(std::vector<RoleRule>& all) {
    const std::vector<RoleRule> rules{
        {Role::chip, u"QLabel", filled(text(caption, 0), tone::fill, radius::small), u"padding: 2px 6px;", toneText},
        // A tag on the shop's blue: white on a veil of white.
        {Role::bannerChip, u"QLabel", filled(text(0, 0, tone::surface), withAlpha(tone::surface, 0.2f), radius::medium),
         u"padding: 2px 8px;"},
        // A dot or a symbol in the tone of what it marks.
        {Role::mark, u"QLabel", text(title, 0), u"", toneText},
        {Role::badge, u"QLabel", filled(text(caption, 700, tone::accent), tone::accentTint, radius::small),
         u"padding: 2px 6px;", toneText | toneTint},
        {Role::solidBadge, u"QLabel", filled(text(0, 800, tone::surface), tone::primary, radius::medium),
         u"padding: 2px 8px;", toneFill},
        // A state in its tone's letters and outline, on the card's own ground.
        {Role::outlineBadge, u"QLabel",
         [] {
             RoleLook l = frame({}, tone::accent, 1, radius::medium);
             l.pixelSize = caption;
             l.weight = 700;
             l.colour = tone::accent;
             return l;
         }(),
         u"padding: 1px 6px;", toneText | toneBorder},
        // A key to press, beside what it does ("F2", "Ctrl+S"): a small cap of its own, on a label
        // or on the button it presses.
        {Role::keyHint, u"QWidget",
         [] {
             RoleLook l = filled(text(caption, 700, tone::indigo), tone::indigoTint, radius::small);
             l.border = tone::lineStrong;
             l.borderWidth = 1;
             return l;
         }(),
         u"padding: 1px 6px;"},
        // A count or a state in words, on a tint of its tone.
        {Role::pill, u"QLabel", filled(text(0, 0, tone::warning), tone::warningTint, radius::medium),
         u"padding: 4px 10px;", toneText | toneTint},
        // A person's or a party's initials on a disc of its tone (36 to 40 pixels square), or on
        // the large disc of a profile (64).
        {Role::avatar, u"QLabel", filled(text(0, 700, tone::surface), tone::accent, 18), u"", toneFill},
        {Role::avatarLarge, u"QLabel", filled(text(headline, 700, tone::surface), tone::action, 32), u"", toneFill},
        // Initials in the ink, on a tint.
        {Role::monogram, u"QLabel", filled(text(0, 700), tone::accentTint, 18), u"", toneFill},
    };
    all.insert(all.end(), rules.begin(), rules.end());
}

// The rules of the frames.
void frameRules(std::vector<RoleRule>& all) {
    const std::vector<RoleRule> rules{
        // A white card standing over a backdrop or a scrim (the sign-in's, a question's), without a ring.
        {Role::floatingCard, u"QFrame", frame(tone::surface, {}, 0, radius::large)},
        // A sheet risen from a window's foot: white, its upper corners round.
        {Role::sheetCard, u"QFrame", frame(tone::surface, {}, 0, 0),
         u"border-top-left-radius: 20px; border-top-right-radius: 20px;"},
        // The sign-in card's brand side: only its left corners round, following the card's own
        // (radius::large), and its texts are lettered white on the shop's blue.
        {Role::signInBrand, u"QFrame", frame(tone::primary, {}, 0, 0),
         u"border-top-left-radius: 20px; border-bottom-left-radius: 20px;", 0, u"%s QLabel { color: @surface; }"},
        // The coloured head of such a card, its upper corners round with the card's, lettered white.
        {Role::cardHead, u"QFrame", frame(tone::primary, {}, 0, 0),
         u"border-top-left-radius: 20px; border-top-right-radius: 20px;", toneFill, u"%s QLabel { color: @surface; }"},
        {Role::cardSelected, u"QFrame", frame(tone::surface, tone::accent, 2, radius::medium)},
        // A card whose content cannot be changed: greyed, and every text on it faint.
        {Role::lockedCard, u"QFrame", frame(tone::fill, tone::lineStrong, 1, radius::medium), u"", 0,
         u"%s QLabel { color: @inkFaint; }"},
        {Role::card, u"QFrame", frame(tone::surface, tone::line, 1, radius::medium), u"", toneBorder},
        {Role::tintCard, u"QFrame", frame(tone::dangerTint, tone::dangerSoft, 1, radius::medium), u"",
         toneBorder | toneWash},
        // A figure's tile: washed, ringed and lettered in its tone.
        {Role::statCard, u"QFrame", frame(tone::accentFaint, tone::accent, 1, radius::medium),
         u"", toneBorder | toneWash | toneLabels, u"%s QLabel { color: @accent; }"},
        // A quiet tinted ground under a heading or a group, without a border.
        {Role::panel, u"QFrame", frame(tone::accentFaint, {}, 0, radius::medium), u"", toneFill},
        // A strip washed in the tone of the state it sums up, without a border.
        {Role::washPanel, u"QFrame", frame(withAlpha(tone::inkMuted, kWash), {}, 0, radius::small), u"", toneWash},
        // A check's state: outlined, and its icon and words lettered small, in the tone of its result.
        {Role::statusPill, u"QFrame", frame({}, tone::inkMuted, 1, radius::medium), u"", toneBorder | toneLabels,
         u"%s QLabel { color: @inkMuted; font-size: 11px; font-weight: 600; }"},
        {Role::banner, u"QFrame", frame(tone::primary, {}, 0, 0), u"", toneFill,
         u"%s QLabel, %s QToolButton { color: @surface; }"},
        // A statement's hero card and banner, white on a sweep from a dark tone at the left to a
        // lighter one at the right: blue while the books balance, green for a profit; a loss's hero
        // runs from red to orange and the net line under it from deep red to red, so the two never
        // read as one band.
        {Role::balancedHero, u"QFrame", frame(tone::primary, {}, 0, radius::medium),
         u"background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @primary, stop:1 @accent);", 0,
         u"%s QLabel { color: @surface; }"},
        {Role::profitHero, u"QFrame", frame(tone::successDeep, {}, 0, radius::medium),
         u"background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @successDeep, stop:1 @success);", 0,
         u"%s QLabel { color: @surface; }"},
        {Role::lossHero, u"QFrame", frame(tone::danger, {}, 0, radius::medium),
         u"background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @danger, stop:1 @warning);", 0,
         u"%s QLabel { color: @surface; }"},
        {Role::lossBand, u"QFrame", frame(tone::dangerDeep, {}, 0, radius::medium),
         u"background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @dangerDeep, stop:1 @danger);", 0,
         u"%s QLabel { color: @surface; }"},
        // The bar across a screen's top, and the one across its foot, parted from the page by a line.
        {Role::appBar, u"QFrame", frame(tone::surface, {}, 0, 0), u"border-bottom: 1px solid @line;"},
        {Role::footerBar, u"QFrame", frame(tone::surface, {}, 0, 0), u"border-top: 1px solid @line;"},
        // A boxed note that asks for attention, a line or a frame holding more, outlined and lettered in its tone.
        {Role::noticeBox, u"QFrame",
         [] {
             RoleLook l = frame(tone::warningTint, tone::amber, 1, radius::medium);
             l.colour = tone::warningDeep;
             return l;
         }(),
         u"padding: 8px;", toneText | toneBorder},
        // A thin bar in the tone of what it measures.
        {Role::colourBar, u"QFrame", frame(tone::accent, {}, 0, radius::small), u"", toneFill},
        {Role::rule, u"QFrame", [] {
             RoleLook l = frame(tone::line, {}, 0, 0);
             l.colour = tone::line;
             return l;
         }(),
         u"border: none;"},
        {Role::meter, u"QProgressBar", frame(tone::fill, {}, 0, radius::small), u"border: none;", toneChunk,
         u"%s::chunk { background: @accent; }"},
        // A grey stand-in for a row still loading.
        {Role::skeleton, u"QFrame", frame(tone::line, {}, 0, radius::medium)},
        {Role::scrim, u"QWidget", frame(tone::scrim, {}, 0, 0)},
    };
    all.insert(all.end(), rules.begin(), rules.end());
}

// The rules of the buttons.
void buttonRules(std::vector<RoleRule>& all) {
    const std::vector<RoleRule> rules{
        {Role::primaryAction, u"QPushButton", filled(text(0, 700, tone::surface), tone::primary, radius::medium), u"",
         toneFill, u"%s:disabled { background: @inkFaint; }"},
        // A page of the side navigation, and the one on show: tinted and lettered in the accent.
        {Role::navItem, u"QPushButton", filled(text(0, 0, tone::inkSoft), QColor(Qt::transparent), radius::medium),
         u"border: none; text-align: left; padding: 8px 12px;", 0, u"%s:hover { background: @fill; }"},
        {Role::navItemCurrent, u"QPushButton", filled(text(0, 700, tone::accent), tone::accentTint, radius::medium),
         u"border: none; border-left: 3px solid @accent; text-align: left; padding: 8px 12px;"},
        // A form's one full-width button.
        {Role::mainAction, u"QPushButton", filled(text(emphasis, 600, tone::surface), tone::primary, radius::medium),
         u"border: none; min-height: 48px;", 0, u"%s:disabled { background: @action; }"},
        // The quieter choice beside a main one: outlined and lettered in its tone, on white.
        {Role::secondaryAction, u"QPushButton",
         [] {
             RoleLook l = frame(tone::surface, tone::primary, 1, radius::medium);
             l.colour = tone::primary;
             l.weight = 700;
             return l;
         }(),
         u"padding: 8px 16px;", toneText | toneBorder},
        // Words drawn over a filled button in place of its own (a busy button's), lettered as they are.
        {Role::buttonText, u"QLabel", text(0, 700, tone::surface)},
        {Role::pillAction, u"QPushButton", filled(text(0, 700, tone::surface), tone::primary, radius::large),
         u"padding: 10px 18px;", toneFill, u"%s:disabled { background: @inkFaint; }"},
        // A button that is only its words, in its tone.
        {Role::textButton, u"QPushButton", text(emphasis, 700, tone::primary), u"background: transparent;", toneText},
        // A bare link of a form ("Resend"): its words in the shop's blue, greyed while it cannot be pressed.
        {Role::linkButton, u"QPushButton", text(0, 700, tone::primary),
         u"background: transparent; border: none; padding: 2px;", 0, u"%s:disabled { color: @lineStrong; }"},
        // A sign-in form's field: a firmer outline, a thicker one in focus, greyed when it cannot be typed in.
        {Role::formField, u"QLineEdit", frame({}, tone::lineStrong, 1, radius::medium), u"padding: 10px;", 0,
         u"%s:focus { border: 2px solid @primary; } %s:disabled, %s[readOnly=\"true\"] { background: @fill; color: @inkMuted; }"},
        // One digit of a code typed box by box: large and bold, ringed firmly in focus.
        {Role::digitBox, u"QLineEdit",
         [] {
             RoleLook l = frame(tone::surface, tone::lineStrong, 1, radius::medium);
             l.pixelSize = headline;
             l.weight = 700;
             return l;
         }(),
         u"", 0, u"%s:focus { border: 2px solid @primary; }"},
        // A card the whole of which opens what it shows.
        {Role::cardButton, u"QPushButton", frame(tone::surface, tone::line, 1, radius::medium), u"text-align: left;"},
        // A filter: its outline and text in its tone on white when off, filled when checked. The
        // white is set, so the default push button's fill never shows under its text.
        {Role::filterChip, u"QPushButton",
         [] {
             RoleLook l = frame(tone::surface, tone::primary, 1, radius::medium);
             l.colour = tone::primary;
             return l;
         }(),
         u"padding: 4px 10px;", toneText | toneBorder | toneChecked,
         u"%s:checked { background: @primary; color: @surface; }"},
        // A notice that opens what it counts: the tint of attention, outlined in its tone.
        {Role::noticeChip, u"QPushButton", frame(tone::warningTint, tone::amber, 1, radius::medium),
         u"padding: 4px 10px; color: @warningDeep;", toneBorder},
    };
    all.insert(all.end(), rules.begin(), rules.end());
}

// The rules of the expense, product type, billing and books pages: their grounds, the bands and
// chips of a coloured header, the choice tiles of a form, and the frames and fields drawn in the
// tone of what the form is about.
void pageKitRules(std::vector<RoleRule>& all) {
    const std::vector<RoleRule> rules{
        // A page's own ground behind its cards, and the white of a bar or column over it (or a
        // stripe of a table, in a pale tone).
        {Role::pageGround, u"QWidget", frame(tone::fill, {}, 0, 0)},
        {Role::surfaceGround, u"QWidget", frame(tone::surface, {}, 0, 0), u"", toneFill},
        // A quieter line on a coloured band or sweep: white, veiled.
        {Role::bandCaption, u"QLabel", text(caption, 0, withAlpha(tone::surface, 0.75f))},
        // A header swept from a deeper shade of its tone to the tone, lettered in white.
        {Role::toneSweep, u"QFrame", frame(tone::primary, {}, 0, radius::medium),
         u"background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @primary, stop:1 @accent);", toneSweep,
         u"%s QLabel { color: @surface; background: transparent; } %s QLabel[role=\"bandCaption\"] { color: @surface/0.75; }"},
        // The flat band under such a header, in its tone.
        {Role::band, u"QFrame", frame(tone::purple, {}, 0, 0), u"", toneFill,
         u"%s QLabel { color: @surface; } %s QLabel[role=\"bandCaption\"] { color: @surface/0.75; }"},
        // A choice on a band: a veil of white, the chosen one white and lettered in the band's tone.
        {Role::bandChip, u"QToolButton", filled(text(0, 0, tone::surface), withAlpha(tone::surface, 0.14f), radius::medium),
         u"border: none; padding: 5px 12px;", 0, u"%s:hover { background: @surface/0.28; }"},
        {Role::bandChipSelected, u"QToolButton", filled(text(0, 700, tone::purple), tone::surface, radius::medium),
         u"border: none; padding: 5px 12px;", toneText},
        // A tab across a band: white, veiled until it is the one shown, which is underlined in white.
        {Role::bandTab, u"QPushButton", text(0, 700, withAlpha(tone::surface, 0.59f)),
         u"background: transparent; border: none; border-bottom: 3px solid transparent; padding: 12px 20px;", 0,
         u"%s:checked { color: @surface; border-bottom-color: @surface; }"},
        // A choice on white: outlined in grey, the chosen one filled in its tone.
        {Role::outlineChip, u"QAbstractButton",
         [] {
             RoleLook l = frame(tone::surface, tone::lineStrong, 1, radius::medium);
             l.colour = tone::inkMuted;
             return l;
         }(),
         u"padding: 4px 10px;", toneFocus, u"%s:focus { border: 2px solid @accent; }"},
        {Role::outlineChipSelected, u"QAbstractButton",
         [] {
             RoleLook l = frame(tone::purple, tone::purple, 1, radius::medium);
             l.colour = tone::surface;
             l.weight = 600;
             return l;
         }(),
         u"padding: 4px 10px;", toneFill | toneBorder},
        // A form's tile of a kind (a category, a mode): washed, ringed and lettered in its tone; the
        // chosen one filled in it.
        {Role::washTile, u"QToolButton",
         [] {
             RoleLook l = frame(withAlpha(tone::accent, kWash), withAlpha(tone::accent, kRing), 1, radius::medium);
             l.colour = tone::accent;
             return l;
         }(),
         u"padding: 6px;", toneText | toneWash | toneRing},
        {Role::washTileSelected, u"QToolButton",
         [] {
             RoleLook l = frame(tone::accent, tone::accent, 1, radius::medium);
             l.colour = tone::surface;
             l.weight = 600;
             return l;
         }(),
         u"padding: 6px;", toneFill | toneBorder},
        // A wide choice that holds what was picked: tinted and outlined in the tone of the pick.
        {Role::pickedButton, u"QPushButton", frame(tone::successTint, tone::success, 1, radius::medium),
         u"text-align: left; padding: 8px;", toneBorder | toneTint},
        // A glyph on a small square tinted with its tone.
        {Role::iconSquare, u"QLabel", filled(text(0, 0, tone::accent), tone::accentTint, radius::small), u"",
         toneText | toneTint},
        // A card ringed lightly in the tone of what its form is about.
        {Role::toneCard, u"QFrame", frame(tone::surface, withAlpha(tone::accent, kRing), 1, radius::medium), u"",
         toneRing},
        // A form's field whose focus ring takes the form's tone.
        {Role::toneField, u"QWidget", frame(tone::surface, tone::lineStrong, 1, radius::small), u"padding: 6px;",
         toneFocus, u"%s:focus { border: 2px solid @primary; }"},
        // The large figure a form is about, typed straight on its card.
        {Role::amountField, u"QLineEdit", text(headline, 700, tone::ink), u"background: transparent; border: none;",
         toneText},
        // The amount a money form is about, typed large in a box: ringed, lettered and tinted in a
        // tone once it is entered (or found wrong).
        {Role::amountEntry, u"QLineEdit",
         [] {
             RoleLook l = frame({}, tone::lineStrong, 1, radius::medium);
             l.pixelSize = figure;
             l.weight = 700;
             return l;
         }(),
         u"", toneText | toneBorder | toneTint},
        // A search box on a grey well, without an outline.
        {Role::searchField, u"QLineEdit", frame(tone::line, {}, 0, radius::medium), u"border: none; padding: 8px;"},
        // A white column at a page's left edge, parted from the page by a line.
        {Role::sidePanel, u"QFrame", frame(tone::surface, {}, 0, 0), u"border-right: 1px solid @line;"},
        // A books screen's bar, swept in the tone of what its statement shows (a deeper shade at the
        // left), its title and buttons white, a button that cannot be pressed veiled.
        {Role::toneBar, u"QFrame", frame(tone::primary, {}, 0, 0),
         u"background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @primary, stop:1 @accent);", toneSweep,
         u"%s QLabel { color: @surface; } %s QLabel[role=\"bandCaption\"] { color: @surface/0.75; }"
         u" %s QToolButton { color: @surface; border: none; padding: 4px 8px; }"
         u" %s QToolButton:disabled { color: @surface/0.5; }"},
        // A table's row marked at its left edge in the tone of its kind, over a line to the next.
        {Role::markedRow, u"QFrame", frame(tone::surface, {}, 0, 0),
         u"border-left: 4px solid @accent; border-bottom: 1px solid @line;", toneEdge},
        // A group's heading lettered and underlined in the tone of its kind.
        {Role::toneHeading, u"QFrame", text(0, 0, tone::accent), u"border: none; border-bottom: 2px solid @accent;",
         toneText | toneBorder | toneLabels, u"%s QLabel { color: @accent; }"},
        // A month, quarter or year to pick in a grid of them: grey and outlined, paler when it
        // cannot be picked (the chosen one is a primary action).
        {Role::pickTile, u"QPushButton",
         [] {
             RoleLook l = frame(tone::fillFaint, tone::lineStrong, 1, radius::medium);
             l.colour = tone::ink;
             return l;
         }(),
         u"padding: 8px;", 0, u"%s:disabled { color: @lineStrong; }"},
        // A drop-down that picks a kind, tinted, ringed and lettered in the kind's tone.
        {Role::kindPicker, u"QComboBox",
         [] {
             RoleLook l = frame(withAlpha(tone::accent, kTint), tone::accent, 1, radius::small);
             l.colour = tone::accent;
             l.weight = 600;
             return l;
         }(),
         u"padding: 0 8px;", toneText | toneBorder | toneTint},
        // A button on a bar swept in a tone: white words in a white outline, veiled when it cannot be
        // pressed.
        {Role::bandAction, u"QPushButton",
         [] {
             RoleLook l = frame(QColor(Qt::transparent), tone::surface, 1, radius::small);
             l.colour = tone::surface;
             return l;
         }(),
         u"padding: 4px 10px;", 0, u"%s:disabled { color: @surface/0.5; border-color: @surface/0.5; }"},
    };
    all.insert(all.end(), rules.begin(), rules.end());
}

// The rules of the settings' and the help's pages: their ground, the band across their top, the
// tiles and chips a choice is made with and the small parts inside them.
void choiceRules(std::vector<RoleRule>& all) {
    const auto on = [](RoleLook l, const QColor& colour) {
        l.colour = colour;
        return l;
    };
    const std::vector<RoleRule> rules{
        {Role::page, u"QWidget", frame(tone::page, {}, 0, 0)},
        // A page's band, swept from the shop's blue at its top left to the lighter blue at its
        // bottom right. Its texts take roles drawn on blue (a title in the white tone, a note, a
        // tag): a rule for every label it holds would outweigh theirs.
        {Role::bandSweep, u"QFrame", frame(tone::primary, {}, 0, 0),
         u"background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 @primary, stop:1 @accent);"},
        // A round button on the band: a white glyph on a veil of white, ringed in white once focused.
        {Role::bandButton, u"QPushButton", filled(text(headline, 0, tone::surface), veil(tone::surface, 31), 18),
         u"border: none;", 0, u"%s:focus { border: 2px solid @surface; }"},
        // A large glyph on a disc of veiled white (52 pixels square), on a coloured head.
        {Role::veilDisc, u"QLabel", filled(text(headline, 0, tone::surface), withAlpha(tone::surface, 0.2f), 26)},
        {Role::bannerTag, u"QLabel",
         [&on] {
             RoleLook l = on(frame({}, veil(tone::surface, 120), 1, radius::small), tone::surface);
             l.pixelSize = caption;
             l.weight = 700;
             return l;
         }(),
         u"padding: 1px 6px;"},
        // A large glyph on a coloured ground, barely there.
        {Role::watermark, u"QLabel", text(display, 0, veil(tone::surface, 41))},
        // A choice as a whole tile: white and ringed in the line until chosen, then washed and ringed
        // in its tone; focused, its ring takes the tone.
        {Role::choiceTile, u"QPushButton", on(frame(tone::surface, tone::line, 1, radius::medium), tone::inkSoft),
         u"text-align: left;",
         toneFocus, u"%s:focus { border: 2px solid @action; }"},
        {Role::choiceTileSelected, u"QPushButton",
         [&on] {
             RoleLook l = on(frame(tone::accentFaint, tone::accent, 2, radius::medium), tone::accent);
             l.weight = 700;
             return l;
         }(),
         u"text-align: left;", toneText | toneBorder | toneWash},
        // A choice among a few, a heavy figure over a small note: faint until chosen, then filled in
        // the shop's blue with its texts in white.
        {Role::choiceChip, u"QPushButton", frame(tone::fillFaint, tone::line, 1, radius::medium), u"min-width: 80px;", 0,
         u"%s:focus { border: 2px solid @action; }"},
        {Role::choiceChipSelected, u"QPushButton", frame(tone::primary, tone::primary, 2, radius::medium),
         u"min-width: 80px;", 0,
         u"%s:focus { border: 2px solid @action; } %s QLabel[role=\"title\"] { color: @surface; } "
         u"%s QLabel[role=\"note\"] { color: @accentTint; }"},
        {Role::note, u"QLabel", text(caption, 0, tone::inkFaint)},
        // The bold title of a row or a tile, in its tone once chosen.
        {Role::itemTitle, u"QLabel", text(emphasis, 700, tone::ink), u"", toneText},
        // A row's or a tile's glyph on a tint of its tone: on a disc, or on a rounded square.
        {Role::iconDisc, u"QLabel", filled(text(headline, 0, tone::accent), tone::accentTint, 19), u"",
         toneText | toneTint},
        {Role::iconTile, u"QLabel", filled(text(title, 0, tone::accent), tone::accentTint, radius::medium), u"",
         toneText | toneTint},
        // The round mark of a chosen tile, and the empty ring of one not chosen.
        {Role::tickDisc, u"QLabel", filled(text(0, 700, tone::surface), tone::accent, 11), u"", toneFill},
        {Role::tickRing, u"QLabel", frame({}, tone::lineStrong, 2, 11), u"", toneBorder | toneTint},
        // A round glyph button on a tint.
        {Role::roundButton, u"QPushButton", filled(text(title, 0, tone::primary), tone::accentTint, 16),
         u"border: none;", toneText | toneTint, u"%s:focus { border: 2px solid @primary; }"},
        // A number between a minus and a plus, ringed as one field.
        {Role::stepperBox, u"QFrame", frame({}, tone::lineStrong, 1, radius::medium), u"", 0,
         u"%s QPushButton { border: none; background: transparent; font-size: 18px; font-weight: 700; "
         u"color: @primary; min-width: 32px; min-height: 32px; } %s QPushButton:disabled { color: @lineStrong; } "
         u"%s QPushButton:focus { background: @accentTint; border-radius: 4px; }"},
    };
    all.insert(all.end(), rules.begin(), rules.end());
}

// The rules of a thread's messages and of the cards, boxes and panels the help and the books' pages
// set their passages in.
void boxRules(std::vector<RoleRule>& all) {
    const std::vector<RoleRule> rules{
        // A message of a thread, tinted by who sent it; the corner under the sender's side is the
        // least rounded.
        {Role::bubbleSent, u"QFrame", frame(tone::accentTint, {}, 0, 14), u"border-bottom-right-radius: 4px;"},
        {Role::bubbleReceived, u"QFrame", frame(tone::tealTint, {}, 0, 14), u"border-bottom-left-radius: 4px;"},
        {Role::captionStrong, u"QLabel", text(caption, 700), u"", toneText},
        // A round glyph button filled in its tone.
        {Role::roundAction, u"QPushButton", filled(text(emphasis, 0, tone::surface), tone::accent, 18),
         u"border: none; min-width: 36px; min-height: 36px;", toneFill},
        // A row of a list that opens what it shows: on white, tinted while it has the focus.
        {Role::focusRow, u"QFrame", frame(tone::surface, {}, 0, 0), u"border: none; padding: 4px;", 0,
         u"%s:focus { background: @accentTint; }"},
        // A page's hero card, swept like the band but with round corners; its texts take their own
        // roles (the band's white text among them).
        {Role::heroSweep, u"QFrame", frame(tone::primary, {}, 0, radius::large),
         u"background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 @primary, stop:1 @accent);"},
        {Role::bandText, u"QLabel", text(0, 0, tone::surface), u"background: transparent;"},
        // A card that opens what it shows, ringed in the accent while it has the focus.
        {Role::focusCard, u"QFrame", frame(tone::surface, tone::line, 1, radius::medium), u"", 0,
         u"%s:focus { border: 2px solid @accent; }"},
        // The same in the tint of its tone, ringed softly in the tone and firmly once focused.
        {Role::tapCard, u"QFrame", frame(tone::accentFaint, tone::accentSoft, 1, radius::medium), u"",
         toneTint | toneSoftBorder | toneFocus, u"%s:focus { border: 2px solid @accent; }"},
        // A white card ringed softly in the tone of what it holds.
        {Role::softCard, u"QFrame", frame(tone::surface, tone::accentSoft, 1, radius::medium), u"", toneSoftBorder},
        // The head of such a card that opens or closes it: on the card's white, ringed in its tone
        // once focused.
        {Role::tapHead, u"QFrame", frame(tone::surface, {}, 0, radius::medium), u"", toneFocus,
         u"%s:focus { border: 2px solid @accent; }"},
        // A boxed passage on a tint of its tone, ringed softly in it.
        {Role::tintBox, u"QFrame", frame(tone::accentFaint, tone::accentTint, 1, radius::medium), u"",
         toneTint | toneSoftBorder},
        {Role::tintPanel, u"QFrame", frame(tone::accentTint, {}, 0, radius::small), u"", toneTint},
        // A banner or a wide button filled in its tone, ringed in amber once focused.
        {Role::tapFill, u"QFrame", frame(tone::accent, {}, 0, radius::medium), u"", toneFill,
         u"%s:focus { border: 2px solid @amber; }"},
        // The shop's blue as a card, white lettered.
        {Role::bannerCard, u"QFrame", frame(tone::primary, {}, 0, radius::medium), u"", toneFill,
         u"%s QLabel { color: @surface; }"},
    };
    all.insert(all.end(), rules.begin(), rules.end());
}

// The rules of the drawers and bars, the chat's own pieces and the small buttons of the money and
// scan screens.
void pieceRules(std::vector<RoleRule>& all) {
    const std::vector<RoleRule> rules{
        // A panel opened at a page's right edge, parted from it by a line.
        {Role::drawer, u"QWidget", frame(tone::surface, {}, 0, 0), u"border-left: 1px solid @line;"},
        // A button that shows a code to copy, in the type of a code.
        {Role::codeButton, u"QPushButton", frame(tone::fillFaint, tone::line, 1, radius::small),
         u"font-family: monospace; text-align: left; padding: 6px 10px;"},
        // A white card marked along its left edge; the rest of its ring is the hairline.
        {Role::edgeCard, u"QFrame", frame(tone::surface, tone::inkSoft, 1, radius::small),
         u"border-color: @line; border-left: 4px solid @inkSoft;"},
        // A person's initials in their colour on a tint of it, ringed softly, on a rounded square.
        {Role::tintAvatar, u"QLabel",
         [] {
             RoleLook l = filled(text(0, 700, tone::accent), tone::accentTint, radius::medium);
             l.border = tone::accentSoft;
             l.borderWidth = 1;
             return l;
         }(),
         u"", toneText | toneTint | toneSoftBorder},
        // The chat's own diagonal blue, behind a large symbol and on its send key.
        {Role::bannerDisc, u"QLabel", frame(tone::bannerStart, {}, 0, radius::large),
         u"background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 @bannerStart, stop:1 @bannerEnd);"},
        {Role::bannerAction, u"QPushButton", filled(text(headline, 0, tone::surface), tone::bannerStart, radius::medium),
         u"background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 @bannerStart, stop:1 @bannerEnd); "
         u"border: none; padding: 0;"},
        // A quoted message: a faint blue box striped down its left edge.
        {Role::quoteBox, u"QFrame", frame(tone::accentFaint, {}, 0, radius::small), u"border-left: 4px solid @accent;"},
        // A flat button that is only its glyph and words (in its tone), tinted while what it opens is
        // shown or while it has the focus.
        {Role::flatButton, u"QPushButton", filled(text(0, 0, tone::inkSoft), QColor(Qt::transparent), radius::large),
         u"border: none; padding: 0;", toneText, u"%s:focus { background: @accentTint; }"},
        {Role::flatButtonOn, u"QPushButton", filled(text(0, 0, tone::accent), tone::accentTint, radius::large),
         u"border: none; padding: 0;", toneText},
        // The dark ground a picture is shown on.
        {Role::darkPage, u"QWidget", frame(tone::inkStrong, {}, 0, 0), u"border: none;"},
        // A bar floating over a page: white, its lower corners rounded over what scrolls under it.
        {Role::floatingBar, u"QFrame", frame(tone::surface, {}, 0, 0),
         u"border-bottom: 1px solid @fill; border-bottom-left-radius: 20px; border-bottom-right-radius: 20px;"},
        // A count over the corner of a button: white on its tone, as small as a caption.
        {Role::countBadge, u"QLabel", filled(text(caption, 700, tone::surface), tone::danger, 8), u"padding: 0 3px;",
         toneFill},
        // A quiet button that is only its words, in plain type: greyed while the value it stands for is
        // not given yet, in a tone once it is; the choice that leaves things as they were, beside a main one.
        {Role::quietButton, u"QPushButton", text(0, 400, tone::inkFaint), u"background: transparent;", toneText},
        // Where a picture may be dropped: the page's ground in a dashed ring.
        {Role::dropZone, u"QFrame", frame(tone::page, tone::accentSoft, 2, radius::large), u"border-style: dashed;"},
        // A badge on a tint of its tone, ringed softly in it, so it holds apart from a tinted ground.
        {Role::ringBadge, u"QLabel",
         [] {
             RoleLook l = filled(text(caption, 700, tone::accent), tone::accentTint, radius::small);
             l.border = tone::accentSoft;
             l.borderWidth = 1;
             return l;
         }(),
         u"padding: 2px 8px;", toneText | toneTint | toneSoftBorder},
    };
    all.insert(all.end(), rules.begin(), rules.end());
}

} // namespace

const std::vector<RoleRule>& rules() {
    static const std::vector<RoleRule> all = [] {
        std::vector<RoleRule> r;
        textRules(r);
        pageRules(r);
        markRules(r);
        frameRules(r);
        buttonRules(r);
        pageKitRules(r);
        choiceRules(r);
        boxRules(r);
        pieceRules(r);
        return r;
    }();
    return all;
}

} // namespace theme_rules
