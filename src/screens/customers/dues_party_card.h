#pragma once

#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
#include <vector>

#include "widgets/paged_list_model.h"

// One party of the dues lists as a painted card: the initials in the party's colour, the name, the
// phone and city, the GSTIN, a customer's use of the credit limit, and the amount owed with what
// settling it means ("Collect" from a customer, "Pay Now" to a supplier). The focused card (the
// view's current one) is outlined and marked. The looks are the theme's roles.
class DuesPartyCard : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Party {
        QString name;
        std::optional<QString> phone;
        std::optional<QString> city;
        std::optional<QString> gstNumber;
        double balance = 0;
        // A customer's; none (0) for a supplier.
        double creditLimit = 0;
        bool customer = true;
    };
    struct CreditBar {
        double ratio = 0; // 0…1
        bool red = false; // above 80 %
        QString text;     // "80% of ₹10,000.00 limit"
    };

    // "AB" for "Asha Bhat", "A" for "Asha", "?" for a blank name.
    static QString initials(const QString& name);
    // None without a limit.
    static std::optional<CreditBar> creditBar(double balance, double creditLimit);
    // Every text the card of `party` shows, in its reading order.
    static QStringList textsOf(const Party& party);

    DuesPartyCard(int height, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_height;
};

// The parties one dues tab shows (those its search lets through), read a page at a time: the view
// asks for the next page when its end comes into sight, and the screen reads it (`fetch`): a page
// read goes into the screen's parties, which the search then narrows into a new list of rows.
class DuesRowsModel : public PagedListModel {
    Q_OBJECT
public:
    // Every text a party's card shows (a QStringList), besides its name as the display text.
    static constexpr int TextsRole = Qt::UserRole + 180;

    DuesRowsModel(std::function<void()> fetch, QObject* parent);

    // The rows shown, and whether the screen has more parties to read.
    void setParties(std::vector<DuesPartyCard::Party> parties, bool more);
    const DuesPartyCard::Party& party(int row) const { return m_parties.at(size_t(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
private:
    std::vector<DuesPartyCard::Party> m_parties;
};
