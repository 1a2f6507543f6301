#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

#include "models/account.h"
#include "widgets/bottom_sheet.h"

class QLabel;
class QLineEdit;
class QStandardItemModel;
namespace PaintedRows {
class ListView;
struct Row;
}

// The sheet a journal line chooses its account from: the given accounts under the five types in
// their order, narrowed as the user types (name, code or type, any letter case, the query as typed),
// the line's present account tinted with a check. The rows are painted over a model: a type's
// heading (its name and count) and then its accounts. A tap on a row (or Enter on it, or Enter in the
// search field for the first account listed) accepts the sheet with that account;
// the close button, a click outside or Escape rejects it and gives nothing.
class AccountPickerSheet : public BottomSheet {
    Q_OBJECT
public:
    AccountPickerSheet(std::vector<Account> accounts, std::optional<Account> current, QWidget* context);

    // The colour of an account type on the entry screen and the sheet (blue-grey for any other type).
    static QColor typeColour(const QString& type);
    static const QStringList& typeOrder();
    // The accounts that match the query, in the given order.
    static std::vector<Account> matching(const std::vector<Account>& accounts, const QString& query);
    // "Normal: Debit", with "  ·  " and the sub-type when there is one.
    static QString normalLine(const Account& a);

    std::vector<Account> filtered() const { return matching(m_accounts, m_query); }
    const std::optional<Account>& chosenAccount() const { return m_chosen; }
    // The account at the top of the list as shown (the first of the first type listed).
    std::optional<Account> firstListed() const;
    // Accepts the sheet with that account (what a tap on its row does).
    void choose(const Account& account);

Q_SIGNALS:
    void chosen(const Account& account);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A row of the list: a type's heading (no account) or one of its accounts.
    struct Shown {
        QString type;
        int count = 0;
        std::optional<Account> account;
    };
    void renderList();
    PaintedRows::Row draw(const Shown& shown, int width, const QFont& font) const;

    std::vector<Account> m_accounts;
    std::optional<Account> m_current;
    std::optional<Account> m_chosen;
    QString m_query;
    QLineEdit* m_search = nullptr;
    std::vector<Shown> m_shown;
    QLabel* m_none = nullptr;
    PaintedRows::ListView* m_list = nullptr;
    QStandardItemModel* m_model = nullptr;
};
