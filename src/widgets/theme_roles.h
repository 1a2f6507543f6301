#pragma once

#include <QColor>
#include <QLabel>
#include <QFont>
#include <QString>
#include <QStringView>

#include <optional>

#include "models/enums.h"
#include "widgets/theme_tones.h"

class QWidget;

// The type scale: every text size the application shows, in pixels. A screen names a role whose
// look takes one of these; nothing else picks a size.
namespace typescale {
inline constexpr int caption = 11; // notes, hints, badges, a field's error
inline constexpr int body = 13;    // running text, the quieter figures
inline constexpr int emphasis = 16; // a card's heading, a button
inline constexpr int title = 18;    // a screen's or a dialog's title, an empty state's line
inline constexpr int headline = 22; // a page's heading, the app bar, a hero figure
inline constexpr int figure = 32;   // the amount a money form is about, as it is typed
inline constexpr int display = 48;  // the large symbol over an empty or refused page
} // namespace typescale

// The corner radii: a badge or a small tag, a card or a field, a pill or a large card.
namespace radius {
inline constexpr int small = 4;
inline constexpr int medium = 10;
inline constexpr int large = 20;
} // namespace radius

// Every look a screen sets by name. The application's one style sheet holds a rule per role (see
// `roleSheet`), painters ask `roleLook` for the same colours and fonts.
#define QUARNO_ROLES(X)                                                                                                \
    /* texts */                                                                                                        \
    X(caption)                                                                                                         \
    X(muted)                                                                                                           \
    X(faint)                                                                                                           \
    X(strong)                                                                                                          \
    X(overline)                                                                                                        \
    X(sectionHeading)                                                                                                  \
    X(sectionTitle)                                                                                                    \
    X(title)                                                                                                           \
    X(headline)                                                                                                        \
    X(appBarTitle)                                                                                                     \
    X(navGroupTitle)                                                                                                   \
    X(formLabel)                                                                                                       \
    X(errorText)                                                                                                       \
    X(body)                                                                                                            \
    X(gain)                                                                                                            \
    X(toneText)                                                                                                        \
    X(placeholder)                                                                                                     \
    X(amount)                                                                                                          \
    X(code)                                                                                                            \
    /* a page's large symbol, empty, refused and loading pages */                                                      \
    X(symbol)                                                                                                          \
    X(emptyState)                                                                                                      \
    X(emptyDisc)                                                                                                       \
    X(notice)                                                                                                          \
    /* small marks */                                                                                                  \
    X(chip)                                                                                                            \
    X(bannerChip)                                                                                                      \
    X(mark)                                                                                                            \
    X(badge)                                                                                                           \
    X(solidBadge)                                                                                                      \
    X(outlineBadge)                                                                                                    \
    X(keyHint)                                                                                                         \
    X(pill)                                                                                                            \
    X(avatar)                                                                                                          \
    X(avatarLarge)                                                                                                     \
    X(monogram)                                                                                                        \
    /* frames */                                                                                                       \
    X(card)                                                                                                            \
    X(floatingCard)                                                                                                    \
    X(signInBrand)                                                                                                     \
    X(cardHead)                                                                                                        \
    X(sheetCard)                                                                                                       \
    X(cardSelected)                                                                                                    \
    X(lockedCard)                                                                                                      \
    X(tintCard)                                                                                                        \
    X(statCard)                                                                                                        \
    X(panel)                                                                                                           \
    X(washPanel)                                                                                                       \
    X(statusPill)                                                                                                      \
    X(banner)                                                                                                          \
    X(balancedHero)                                                                                                    \
    X(profitHero)                                                                                                      \
    X(lossHero)                                                                                                        \
    X(lossBand)                                                                                                        \
    X(appBar)                                                                                                          \
    X(footerBar)                                                                                                       \
    X(noticeBox)                                                                                                       \
    X(colourBar)                                                                                                       \
    X(rule)                                                                                                            \
    X(meter)                                                                                                           \
    X(scrim)                                                                                                           \
    X(skeleton)                                                                                                        \
    /* buttons */                                                                                                      \
    X(primaryAction)                                                                                                   \
    X(navItem)                                                                                                         \
    X(navItemCurrent)                                                                                                  \
    X(mainAction)                                                                                                      \
    X(secondaryAction)                                                                                                 \
    X(buttonText)                                                                                                      \
    X(pillAction)                                                                                                      \
    X(cardButton)                                                                                                      \
    X(textButton)                                                                                                      \
    X(linkButton)                                                                                                      \
    X(formField)                                                                                                       \
    X(digitBox)                                                                                                        \
    X(filterChip)                                                                                                      \
    X(noticeChip)                                                                                                      \
    /* the expense, product type, billing and books pages */                                                           \
    X(pageGround)                                                                                                      \
    X(surfaceGround)                                                                                                   \
    X(bandCaption)                                                                                                     \
    X(toneSweep)                                                                                                       \
    X(band)                                                                                                            \
    X(bandChip)                                                                                                        \
    X(bandChipSelected)                                                                                                \
    X(bandTab)                                                                                                         \
    X(outlineChip)                                                                                                     \
    X(outlineChipSelected)                                                                                             \
    X(washTile)                                                                                                      \
    X(washTileSelected)                                                                                              \
    X(pickedButton)                                                                                                    \
    X(iconSquare)                                                                                                        \
    X(toneCard)                                                                                                        \
    X(toneField)                                                                                                       \
    X(amountField)                                                                                                     \
    X(amountEntry)                                                                                                     \
    X(searchField)                                                                                                     \
    X(sidePanel)                                                                                                       \
    X(toneBar)                                                                                                         \
    X(markedRow)                                                                                                       \
    X(toneHeading)                                                                                                     \
    X(pickTile)                                                                                                        \
    X(kindPicker)                                                                                                      \
    X(bandAction)                                                                                                      \
    /* pages, bands and choices of the settings and help screens */                                                    \
    X(page)                                                                                                            \
    X(bandSweep)                                                                                                       \
    X(bandButton)                                                                                                      \
    X(veilDisc)                                                                                                        \
    X(bannerTag)                                                                                                       \
    X(watermark)                                                                                                       \
    X(choiceTile)                                                                                                      \
    X(choiceTileSelected)                                                                                              \
    X(choiceChip)                                                                                                      \
    X(choiceChipSelected)                                                                                              \
    X(note)                                                                                                            \
    X(itemTitle)                                                                                                       \
    X(iconDisc)                                                                                                        \
    X(iconTile)                                                                                                        \
    X(tickDisc)                                                                                                        \
    X(tickRing)                                                                                                        \
    X(roundButton)                                                                                                     \
    X(stepperBox)                                                                                                      \
    X(bubbleSent)                                                                                                      \
    X(bubbleReceived)                                                                                                  \
    X(captionStrong)                                                                                                   \
    X(roundAction)                                                                                                     \
    X(focusRow)                                                                                                        \
    X(heroSweep)                                                                                                       \
    X(bandText)                                                                                                        \
    X(focusCard)                                                                                                       \
    X(tapCard)                                                                                                         \
    X(softCard)                                                                                                        \
    X(tapHead)                                                                                                         \
    X(tintBox)                                                                                                         \
    X(tintPanel)                                                                                                       \
    X(tapFill)                                                                                                         \
    X(bannerCard)                                                                                                      \
    X(drawer)                                                                                                          \
    X(codeButton)                                                                                                      \
    X(edgeCard)                                                                                                        \
    X(tintAvatar)                                                                                                      \
    X(bannerDisc)                                                                                                      \
    X(bannerAction)                                                                                                    \
    X(quoteBox)                                                                                                        \
    X(flatButton)                                                                                                      \
    X(flatButtonOn)                                                                                                    \
    X(darkPage)                                                                                                        \
    X(floatingBar)                                                                                                     \
    X(countBadge)                                                                                                      \
    X(quietButton)                                                                                                     \
    X(dropZone)                                                                                                        \
    X(ringBadge)

enum class Role {
#define QUARNO_ROLE_ENUM(name) name,
    QUARNO_ROLES(QUARNO_ROLE_ENUM)
#undef QUARNO_ROLE_ENUM
};

// What a role looks like, for a painter that draws it by hand. An unset colour or a zero size
// means the widget's own (the palette's, the application font's).
struct RoleLook {
    int pixelSize = 0;
    int weight = 0; // CSS weight (400 normal, 700 bold); 0 keeps the font's own
    QColor colour;
    QColor background;
    QColor border;
    int borderWidth = 0;
    int radius = 0;

    // `base` at this role's size and weight.
    QFont font(const QFont& base) const;
};

namespace theme {

// The name the `role` property carries.
QString roleName(Role role);
// The role of `name`; none, and a programming error logged, for a name no role has.
std::optional<Role> roleNamed(QStringView name);
// Every role, in declaration order.
const QList<Role>& allRoles();

const RoleLook& roleLook(Role role);
// The widget class `role` styles ("QLabel", "QFrame", "QPushButton"…); on any other its rule
// does not apply.
QString roleKind(Role role);
// Whether `role` takes a tone (`setRole(widget, role, tone)`): its text, fill or border in the
// tone of its data.
bool isToned(Role role);
// The look of `role` in `tone`, for a toned role (a badge or an outlined card in the tone of its
// data); for any other role its own look.
RoleLook roleLook(Role role, const QColor& tone);

// Gives `widget` the look of `role`; again on a widget already shown, it re-polishes it so the
// new look applies at once.
void setRole(QWidget* widget, Role role);
// A toned role in `tone`, which must be one of widgets/theme_tones.h (an unknown colour is a
// programming error: it is logged and the widget keeps the role's look without a tone).
void setRole(QWidget* widget, Role role, const QColor& tone);
// Takes `widget`'s role away, so it looks as its kind does everywhere.
void clearRole(QWidget* widget);

// The rules of every role, as the application's style sheet holds them.
QString roleSheet();

} // namespace theme

// What an amount means to the shop, so its colour and mark say the same on every screen. A side of
// the books says nothing good or bad: a credit is where revenue, a loan or what a supplier is owed
// stands, not a loss.
enum class AmountSide {
    debit,   // a figure of a debit column
    credit,  // a figure of a credit column
    result,  // a profit or a net flow: above zero a gain, below a loss
    balance, // a balance on its own section's side: below zero it stands against that side (cash
             // overdrawn, equity eaten by losses)
};

// Where a document stands, as its reader must see it at a glance: a bill sold on credit and not
// yet paid is not shown as settled as one paid.
enum class DocumentState {
    settled, // paid, completed and paid, approved, resolved
    owed,    // issued and not yet paid
    partial, // part paid or part returned
    draft,   // not issued yet
    pending, // waiting for someone's decision or action
    refused, // cancelled, rejected, failed, expired
    closed,  // finished with nothing left to do, neither good nor bad
};

namespace theme {

// The tone of an amount by its side and sign; `ownSide` is a balance's tone while it stands on its
// side. Less than half a paisa counts as zero.
QColor amountTone(AmountSide side, double value, const QColor& ownSide = tone::ink);
// "↗" for a gain, "↘" for a loss, nothing for a side of the books, a balance or a zero.
QString amountMark(AmountSide side, double value);
// Gives `label` the look of `role` in the amount's tone.
void setAmountRole(QWidget* widget, Role role, AmountSide side, double value, const QColor& ownSide = tone::ink);

// The tone a document's badge takes for its state.
QColor documentTone(DocumentState state);
// A bill's state: a completed bill is settled only once it is paid.
DocumentState documentStateOf(InvoiceStatus status, PaymentStatus payment);
// The state a stored status word names ("paid", "pending", "on_hold", "rejected"…, any case);
// a word it does not know is `closed`, a state that claims nothing.
DocumentState documentStateNamed(QStringView status);

} // namespace theme
