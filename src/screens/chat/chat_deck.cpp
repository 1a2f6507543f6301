/*
 * Builds a three-tab side panel from one snapshot of the chat: the constructor sorts the messages
 * into pictures and records, makes the tab buttons with their counts, and fills one page for each
 * tab. Tab number, page position and the slot in the button, icon, name and badge arrays are the
 * same index, and setTab relies on that to bring them all in line. After building, setNetwork
 * swaps the first page for a fresh one and addRecords slips new rows into the third, while the
 * picture page stays as built. Clicks go out through the Actions callbacks, any of which may be
 * left unset.
 */
#include "screens/chat/chat_deck.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "screens/chat/chat_bubble.h"
#include "screens/chat/chat_forms.h"
#include "widgets/flush_layout.h"
#include "widgets/rule_line.h"
#include "widgets/plain_label.h"
#include "widgets/scroll_page.h"
#include "widgets/app_theme.h"
#include "widgets/glyph_icon.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {

// A stretch above and one below hold the mark and its lines in the middle of the page, whatever
// its height.
QWidget* emptyState(const QString& icon, const QStringList& lines, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->addStretch(1);
    QLabel* i = plainLabel(icon, box, Role::symbol, tone::lineStrong);
    i->setAlignment(Qt::AlignCenter);
    layout->addWidget(i);
    for (const QString& line : lines) {
        QLabel* l = plainLabel(line, box, Role::faint);
        l->setObjectName(QStringLiteral("emptyLine"));
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    layout->addStretch(1);
    return box;
}

// The kinds of record the records tab lists.
bool listed(ChatMessageType t) { return chat_forms::isRecord(t) && t != ChatMessageType::procurement; }

} // namespace

ChatDeck::ChatDeck(const Input& input, Actions actions, QWidget* parent)
    : QFrame(parent), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("collaborationDeck"));
    theme::setRole(this, Role::panel, tone::surface);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    QLabel* header = plainLabel(QStringLiteral("🧭  Collaboration Deck"), this, Role::sectionTitle, tone::bannerStart);
    layout->addWidget(header);

    // Both lists keep the order of the input. The picture tab shows that order as it is, while
    // recordsTab sorts its own copy.
    QList<ChatMessage> images;
    QList<ChatMessage> records;
    for (const ChatMessage& m : input.messages) {
        if (m.type == ChatMessageType::image) images << m;
        if (listed(m.type)) records << m;
    }
    const QString labels[3] = {QStringLiteral("Network & Sync"), QStringLiteral("Media"), QStringLiteral("Records")};
    // The network tab has no count at all, and a count of zero is treated the same below: its
    // badge is hidden. With two pictures and no records, the second tab shows 2 and is read out as
    // "Media, 2", and the third shows no badge.
    const std::optional<int> counts[3] = {std::nullopt, int(images.size()), int(records.size())};
    QHBoxLayout* tabs = flushRow(nullptr, 4);
    for (int i = 0; i < 3; ++i) {
        // The mark above the name: a third of the side panel holds no mark and name side by side,
        // and the longest name takes a second line there, which every tab keeps room for so the
        // row stands still as the choice moves.
        auto* button = new ChatLayoutButton(this);
        button->setObjectName(QStringLiteral("deckTab"));
        button->setCheckable(true);
        button->setAccessibleName(labels[i]);
        // Ignoring the width the text asks for, together with the equal stretch given in the row,
        // makes the three tabs the same width however long their names are.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout(button);
        column->setContentsMargins(4, 6, 4, 6);
        column->setSpacing(2);
        auto* icon = new QLabel(button);
        icon->setObjectName(QStringLiteral("deckTabIcon"));
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        QHBoxLayout* line = flushRow(nullptr, 4);
        QLabel* name = plainLabel(labels[i], button);
        name->setObjectName(QStringLiteral("deckTabLabel"));
        name->setWordWrap(true);
        name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Its own size: it would take the application's large push-button type from its button.
        QFont font = name->font();
        font.setPointSize(9);
        name->setFont(font);
        // Bold is set after the label has taken its font, so it serves the measurement alone. The
        // open tab's name turns bold in setTab and is then at its largest, so the room for two
        // lines is measured that way: a bold line spacing of 15 reserves 30.
        font.setBold(true);
        name->setMinimumHeight(2 * QFontMetrics(font).lineSpacing());
        line->addWidget(name, 1);
        auto* badge = new QLabel(button);
        badge->setObjectName(QStringLiteral("deckBadge"));
        if (counts[i] && *counts[i] > 0) {
            badge->setText(QString::number(*counts[i]));
            button->setAccessibleName(labels[i] + QStringLiteral(", ") + badge->text());
        } else {
            badge->hide();
        }
        line->addWidget(badge, 0, Qt::AlignTop);
        column->addLayout(line);
        m_badges[i] = badge;
        m_tabIcons[i] = icon;
        m_tabNames[i] = name;
        m_tabs[i] = button;
        // The deck has already switched when the callback runs, so tab() gives the new choice
        // there. A setTab from code does not call back, so the owner can set the tab without
        // hearing its own change.
        connect(button, &QPushButton::clicked, this, [this, i] {
            setTab(i);
            if (m_actions.tabChosen) m_actions.tabChosen(i);
        });
        tabs->addWidget(button, 1);
    }
    layout->addLayout(tabs);
    layout->addWidget(ruleLine(this, false));
    m_pages = new QStackedWidget(this);
    // The order of these three calls fixes the page numbers, which have to match the labels above
    // and the icons in setTab.
    m_pages->addWidget(networkTab(input));
    m_pages->addWidget(mediaTab(images));
    m_pages->addWidget(recordsTab(records));
    layout->addWidget(m_pages, 1);
    // Comes last because setTab touches the pages and all four arrays, which must be filled by
    // then.
    setTab(std::clamp(input.tab, 0, 2));
}

// Replaces page 0 while the other pages, with their scroll positions, stay. Both collections are
// emptied first because networkTab fills them again, and the labels in m_network belong to the
// page about to go.
void ChatDeck::setNetwork(const Input& input) {
    QWidget* old = m_pages->widget(0);
    m_network.clear();
    m_typingRows.clear();
    // Inserting at 0 pushes the old page to 1 and the others up by one, and removing the old page
    // brings them back to their numbers.
    m_pages->insertWidget(0, networkTab(input));
    m_pages->removeWidget(old);
    // removeWidget takes the page out of the stack without deleting it, so it has to be disposed
    // of here, once control is back in the event loop.
    old->deleteLater();
    // The stack moves its current page as pages come and go, so the open tab is set again from
    // m_tab.
    m_pages->setCurrentIndex(m_tab);
}

void ChatDeck::setTab(int tab) {
    m_tab = std::clamp(tab, 0, 2);
    m_pages->setCurrentIndex(m_tab);
    const QString icons[3] = {QStringLiteral("📡"), QStringLiteral("🖼"), QStringLiteral("🧾")};
    for (int i = 0; i < 3; ++i) {
        const bool on = i == m_tab;
        const QColor& colour = on ? tone::accent : tone::inkFaint;
        // A click on a checkable button flips its check by itself. Setting it from the index keeps
        // the open tab checked when it is clicked again and clears the other two.
        m_tabs[i]->setChecked(on);
        theme::setRole(m_tabs[i], on ? Role::flatButtonOn : Role::flatButton);
        // The icon is drawn anew because its colour is part of the picture and cannot be changed
        // by a role, as the name's can.
        m_tabIcons[i]->setPixmap(glyphIcon(icons[i], colour, 20).pixmap(20, 20));
        theme::setRole(m_tabNames[i], Role::toneText, colour);
        QFont font = m_tabNames[i]->font();
        font.setBold(on);
        m_tabNames[i]->setFont(font);
        // The open tab's count stands out filled in the accent, the others sit quiet on the grey.
        if (on)
            theme::setRole(m_badges[i], Role::solidBadge, tone::accent);
        else
            theme::setRole(m_badges[i], Role::chip, tone::inkMuted);
    }
}

// The tab is used as an index as it comes, so it must be 0 to 2. Asking isHidden rather than
// isVisible gives the right answer even while the deck itself is not on screen.
std::optional<int> ChatDeck::badge(int tab) const {
    if (m_badges[tab]->isHidden()) return std::nullopt;
    return m_badges[tab]->text().toInt();
}

QString ChatDeck::networkValue(const QString& label) const {
    // An unknown label finds a null pointer in the hash and comes back as an empty string.
    const QLabel* value = m_network.value(label);
    return value ? value->text() : QString();
}

QStringList ChatDeck::typingRows() const { return m_typingRows; }
QList<QPushButton*> ChatDeck::recordRows() const { return m_records; }

// Builds the page and, as it goes, records the value labels in m_network and the typing names in
// m_typingRows. It adds to both without clearing, so whoever calls it a second time must empty
// them first, as setNetwork does.
QWidget* ChatDeck::networkTab(const Input& input) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* card = new QFrame(content);
    card->setObjectName(QStringLiteral("nodeCard"));
    theme::setRole(card, Role::panel, tone::fillFaint);
    auto* rows = new QVBoxLayout(card);
    rows->addWidget(plainLabel(QStringLiteral("LOCAL NODE CONFIG"), card, Role::overline));
    const QPair<QString, QString> values[] = {
        {QStringLiteral("My Local IP"), input.localIp.value_or(kDetermining)},
        {QStringLiteral("UDP Transport Port"), QString::number(input.udpPort)},
        {QStringLiteral("HTTP Image Port"), QString::number(input.imagePort)},
        {QStringLiteral("Sync Mode"), QStringLiteral("Cloud & P2P Mesh")},
    };
    for (const auto& [name, text] : values) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(name, card));
        row->addStretch(1);
        QLabel* value = plainLabel(text, card, Role::code);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(value);
        // Filed under the row's visible name, which makes that name the key networkValue expects;
        // rewording a row changes the key too.
        m_network.insert(name, value);
        rows->addLayout(row);
    }
    layout->addWidget(card);
    QLabel* nodes = plainLabel(QStringLiteral("ACTIVE SYNC NODES"), content, Role::overline);
    layout->addSpacing(8);
    layout->addWidget(nodes);
    if (input.typing.isEmpty()) {
        layout->addWidget(emptyState(QStringLiteral("👥"),
                                     {QStringLiteral("No active peers typing"),
                                      QStringLiteral("listening on local subnetwork...")},
                                     content));
    } else {
        // The same helper as the composer's mention list, here with an empty query, since nothing
        // has been typed to narrow the names by.
        for (const auto& [id, name] : chat_forms::mentionCandidates(input.typing, QString())) {
            auto* row = new QHBoxLayout;
            auto* avatar = chatAvatar(name, content);
            auto* dot = new QLabel(avatar);
            dot->setFixedSize(10, 10);
            // The dot is a child of the avatar and in no layout, so it is placed by hand and moves
            // along with the avatar.
            dot->move(26, 26);
            // A ten-pixel dot ringed in white over the avatar's corner: smaller than any role's disc.
            dot->setStyleSheet(AppTheme::css(u"background:@success;border:2px solid @surface;border-radius:5px;"));
            row->addWidget(avatar);
            auto* text = new QVBoxLayout;
            text->addWidget(plainLabel(name, content, Role::strong));
            text->addWidget(new QLabel(QStringLiteral("Online · typing..."), content));
            row->addLayout(text, 1);
            layout->addLayout(row);
            m_typingRows << name;
        }
    }
    layout->addStretch(1);
    return scrollPage(content, this);
}

// Whether a picture's file exists is looked up once, while the page is built. A file that arrives
// later shows after the deck is built again.
QWidget* ChatDeck::mediaTab(const QList<ChatMessage>& images) {
    if (images.isEmpty()) {
        return emptyState(QStringLiteral("🖼"), {QStringLiteral("No images shared yet")}, this);
    }
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setSpacing(10);
    for (int i = 0; i < images.size(); ++i) {
        const std::optional<QString> path = images[i].localImagePath;
        const bool there = path && QFileInfo::exists(*path);
        auto* tile = new QPushButton(content);
        tile->setObjectName(QStringLiteral("mediaTile"));
        tile->setFixedSize(130, 130);
        if (there) {
            const QPixmap pixmap(*path);
            // Scaled to cover the tile and not to fit inside it: a picture of 400 by 200 becomes
            // 260 by 130, so its height fills the tile.
            tile->setIcon(QIcon(pixmap.scaled(130, 130, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
            tile->setIconSize(QSize(126, 126));
            tile->setAccessibleName(QStringLiteral("Picture from ") + images[i].senderName);
            // The path is copied into the handler, because the list of images is gone after the
            // constructor. A tile without a file gets no handler, so clicking it does nothing.
            connect(tile, &QPushButton::clicked, this, [this, p = *path] {
                if (m_actions.openImage) m_actions.openImage(p);
            });
        } else {
            tile->setText(QStringLiteral("📵"));
            tile->setAccessibleName(QStringLiteral("Picture not on this device"));
        }
        // Two to a row, filled from the left: the fourth picture, index 3, lands in row 1, column
        // 1.
        grid->addWidget(tile, i / 2, i % 2);
    }
    // Gives the spare height to the first empty row, so the tiles stay together at the top. Three
    // pictures use rows 0 and 1 and four use the same two, and both counts give row 2.
    grid->setRowStretch(int(images.size() + 1) / 2, 1);
    return scrollPage(content, this);
}

// Takes the list by value because it sorts it. Records with the same time keep the order they had
// in the messages.
QWidget* ChatDeck::recordsTab(QList<ChatMessage> records) {
    if (records.isEmpty()) {
        return emptyState(QStringLiteral("📁"), {QStringLiteral("No records shared yet")}, this);
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const ChatMessage& a, const ChatMessage& b) { return a.timestamp > b.timestamp; });
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(8);
    // m_records holds the buttons in the same order as the layout, and addRecords depends on the
    // two sharing their index.
    for (const ChatMessage& m : records) layout->addWidget(m_records.emplace_back(recordButton(m, content)));
    layout->addStretch(1);
    return scrollPage(content, this);
}

// Puts new rows in their place without rebuilding the page. It does not look for a message already
// listed, so the caller passes just the ones not yet shown. Kinds the tab does not list are
// skipped, and the result is still true.
bool ChatDeck::addRecords(const QList<ChatMessage>& records) {
    // With no rows the page is the empty state, which has no list to insert into, so the caller is
    // told to build the deck again.
    if (m_records.isEmpty()) return false;
    QWidget* content = m_records.first()->parentWidget();
    for (const ChatMessage& m : records) {
        if (!listed(m.type)) continue;
        // After every row as new or newer: the order a sort of all of them keeps.
        qsizetype at = 0;
        while (at < m_records.size() && m_records[at]->property("sharedAt").toDateTime() >= m.timestamp) ++at;
        // With rows of 12:00, 11:00 and 10:00, a new record of 11:00 gets index 2, behind its
        // equal. The same index serves the list and the layout, since the layout holds the rows
        // first and its stretch after them.
        m_records.insert(at, recordButton(m, content));
        static_cast<QBoxLayout*>(content->layout())->insertWidget(int(at), m_records[at]);
    }
    // The badge needs no showing here: rows were present on entry, so the constructor counted at
    // least one record and left it visible.
    m_badges[2]->setText(QString::number(m_records.size()));
    m_tabs[2]->setAccessibleName(QStringLiteral("Records, ") + m_badges[2]->text());
    return true;
}

QPushButton* ChatDeck::recordButton(const ChatMessage& m, QWidget* content) {
    const auto attachment = chat_forms::parseAttachment(m.attachmentJson);
    const chat_forms::RecordRow row = chat_forms::recordRow(m.type, attachment);
    auto* button = new QPushButton(content);
    button->setObjectName(QStringLiteral("recordRow"));
    button->setProperty("messageId", m.messageId);
    // addRecords reads this time back to find where a new row belongs, so a row without it would
    // upset the order.
    button->setProperty("sharedAt", m.timestamp);
    button->setProperty("title", row.title);
    button->setProperty("subtitle", row.subtitle);
    button->setMinimumHeight(48);
    theme::setRole(button, Role::cardButton);
    if (attachment)
        button->setText(chat_forms::recordIcon(m.type) + QStringLiteral("  ") + row.title + QStringLiteral("\n     ") +
                        row.subtitle + QStringLiteral("   ›"));
    button->setAccessibleName(row.title + QStringLiteral(", ") + row.subtitle);
    // The handler holds its own copy of the message, so it works after the input has gone and
    // passes on the message as it was when the row was made.
    connect(button, &QPushButton::clicked, this, [this, m] {
        if (m_actions.openRecord) m_actions.openRecord(m);
    });
    return button;
}
