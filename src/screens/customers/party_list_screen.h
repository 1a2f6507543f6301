#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <any>
#include <functional>
#include <optional>
#include <vector>

#include "database/core/page_key.h"
#include "screens/customers/party_card_delegate.h"
#include "utils/records_as.h"
#include "widgets/paged_list_model.h"

class AppContext;
class LoadingPane;
class PagedListView;
class QAbstractScrollArea;
class QLabel;
class QLineEdit;
class QPushButton;
class StatTile;

// A party as its card and the exports show it; `party` is the record itself (a Customer, a
// Supplier), handed to the screens its card opens.
struct PartyListRow {
    qint64 id = 0;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> gstNumber;
    std::optional<QString> city;
    std::optional<QString> state;
    double creditLimit = 0;
    double outstandingBalance = 0;
    bool isActive = true;
    std::any party;
};

// Whose list it is.
enum class PartySide { customers, suppliers };

// What sets one party list apart from the other: its rights, words, colours, routes and service.
struct PartyListKind {
    QString objectName;
    int pageSize = 20;

    QString viewRight;
    QString createRight;
    QString editRight;
    QString deleteRight;

    QString title;
    QString excelText;
    QString refreshText;
    QString totalLabel;
    QString totalIcon;
    QString activeLabel;
    QString balanceLabel;
    // The caption over a card's balance.
    QString cardBalance;
    QString searchHint;
    QString emptyIcon; // none when empty
    QString emptyTitle;
    QString emptyText;
    QString emptyAdd;
    QString addText;
    QString addObjectName; // none when empty
    QString deniedIcon;    // none when empty
    QString deniedText;
    QString deleteTitle;
    QString deletedText;
    QString exportTitle;
    // "%1" the count and "%2" the balance summed.
    QString excelSummary;
    QString pdfFooter;
    // A credit limit column in the workbook.
    bool exportsCreditLimit = false;
    // The log line's start when a page cannot be read.
    QString loadFailureLog;
    // A failed load says so and keeps what was shown (a first one names the failure instead of
    // claiming the list is empty); otherwise it is only logged.
    bool saysWhyALoadFailed = false;

    // The spinners and the count's icon, then the active count's icon and a card's balance when
    // nothing is owed.
    QColor accent;
    QColor settled;
    QString cardName;
    QColor settledBorder;
    QColor badgeBackground;
    QString editText;
    QString deleteText;

    QString addPath;
    QString editPath;
    // Where a tapped card goes; none: a card opens the form, for holders of the edit right.
    QString detailPath;

    // Both run on a worker.
    std::function<std::vector<PartyListRow>(const QString& query, int limit, const std::optional<PartyListRow>& after)>
        fetch;
    std::function<void(qint64 id)> remove;

    // The words, rights, colours and routes of that side's list, without its service.
    static PartyListKind of(PartySide side);
};

template <class Party>
PartyListRow partyListRow(const Party& p) {
    PartyListRow row;
    row.id = p.id;
    row.name = p.name;
    row.phone = p.phone;
    row.email = p.email;
    row.gstNumber = p.gstNumber;
    row.city = p.city;
    row.state = p.state;
    if constexpr (requires { p.creditLimit; }) row.creditLimit = p.creditLimit;
    row.outstandingBalance = p.outstandingBalance;
    row.isActive = p.isActive;
    row.party = p;
    return row;
}

// That side's list over a party service: its pages (all of them, or those a search finds) and its
// deletion by row id.
template <class Service, class Party>
PartyListKind partyListKind(PartySide side, Service& service,
                            std::vector<Party> (Service::*all)(int, const std::optional<PageKey>&),
                            std::vector<Party> (Service::*search)(const QString&, int, const std::optional<PageKey>&),
                            void (Service::*remove)(qint64)) {
    PartyListKind kind = PartyListKind::of(side);
    Service* s = &service;
    kind.fetch = [s, all, search](const QString& query, int limit, const std::optional<PartyListRow>& after) {
        std::optional<PageKey> key;
        if (after) key = Service::pageAfter(std::any_cast<const Party&>(after->party));
        std::vector<PartyListRow> rows;
        for (const Party& p : query.isEmpty() ? (s->*all)(limit, key) : (s->*search)(query, limit, key))
            rows.push_back(partyListRow(p));
        return rows;
    };
    kind.remove = [s, remove](qint64 id) { (s->*remove)(id); };
    return kind;
}

// A list of the shop's parties as cards, a page at a time as the list scrolls, searched 300 ms
// after the last keystroke, with figures over what is listed; opening, adding, editing and
// deleting by the user's rights, and exports of what is listed. The cards are a paged model under
// a list view in one to three columns, painted by PartyCardDelegate; a card clicked, or the
// highlighted one on Enter, opens the party.
class PartyListScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 300;

    PartyListScreen(AppContext& context, PartyListKind kind, QWidget* parent = nullptr);

    const std::vector<PartyListRow>& rows() const;
    bool isLoading() const;
    bool isLoadingMore() const;
    bool hasMore() const;
    // How many pages were asked for so far.
    int requestCount() const;
    int columns() const;

    QLineEdit* searchField() const { return m_search; }
    QAbstractScrollArea* scrollArea() const;
    // The cards: a row of the view's model is a party (PartyCardDelegate's roles).
    PagedListView* list() const { return m_list; }
    QPushButton* excelButton() const { return m_excel; }
    QPushButton* addButton() const { return m_add; }
    StatTile* totalTile() const { return m_total; }
    StatTile* balanceTile() const { return m_balance; }
    // Where the card of the party at `index` has its button, in the view's viewport (empty: the
    // card has none, for want of the right).
    QRect buttonRect(int index, PartyCardDelegate::Button button) const;
    // The heading of what the content shows: empty while cards show.
    QString contentText() const;

    // The card's tap: the party's detail, or its form where the list has no detail.
    void openParty(int index);
    void editParty(int index);
    void confirmDelete(int index);
    void exportExcel();
    void exportPdf();
    void loadInitial();

Q_SIGNALS:
    // A load came back (tests wait on it).
    void loaded();
    void exportFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

    template <class Party>
    std::vector<Party> partiesAs() const {
        return recordsAs<Party>(rows(), &PartyListRow::party);
    }

private:
    using Model = PagedRowsModel<PartyListRow>;

    void buildDenied();
    void buildBody(QWidget* body);
    void buildCards();
    void readFailed(const QString& message);
    void showList();
    void layoutCards();
    QVariant cardData(const PartyListRow& row, int role) const;
    void openRoute(const QString& path, const std::any& party);

    AppContext& m_context;
    const PartyListKind m_kind;
    bool m_canCreate = false;
    bool m_canEdit = false;
    bool m_canDelete = false;

    Model* m_model = nullptr;
    // No load has come back yet.
    bool m_neverLoaded = true;

    QLineEdit* m_search = nullptr;
    LoadingPane* m_content = nullptr;
    PagedListView* m_list = nullptr;
    PartyCardDelegate* m_cards = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QWidget* m_moreSpinner = nullptr;
    QPushButton* m_excel = nullptr;
    QPushButton* m_pdf = nullptr;
    QPushButton* m_add = nullptr;
    StatTile* m_total = nullptr;
    StatTile* m_active = nullptr;
    StatTile* m_balance = nullptr;
};
