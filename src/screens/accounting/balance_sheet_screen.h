#pragma once

#include "services/statements/balance_sheet.h"
#include "screens/accounting/statement_frame.h"

class AccountingAsOfBar;

enum class BalanceSheetView { snapshot, monthly, quarterly, fyear };

// What the shop owns and owes on one day: the equation, the assets and liabilities by sub-type, the
// equity with the retained profit or loss and the balance test; or the same sheet at the end of each
// month, quarter or financial year of a range. The exports always hold the as-of sheet.
class BalanceSheetScreen : public BooksStatement<BalanceSheetView> {
    Q_OBJECT
public:
    explicit BalanceSheetScreen(AppContext& context, QWidget* parent = nullptr, Source source = {});
    ~BalanceSheetScreen() override;

    // ---- state ----
    const BalanceSheet& sheet() const { return m_sheet; }
    const std::vector<BalanceSheetSnapshot>& snapshots() const { return m_snapshots; }

    // The sheet as its rows list it: each account's balance on its section's side (a credit balance
    // under assets reads negative), and every total the signed sum of the rows listed beneath it, so
    // the equation adds up as printed.
    struct Listed {
        double assets = 0;
        double liabilities = 0;
        double capital = 0;
        double retained = 0;
        double equity() const { return capital + retained; }
        double difference() const { return assets - liabilities - equity(); }
        bool balanced() const;
    };
    static double sideBalance(const BalanceSheet& sheet, const Account& account);
    static Listed listed(const BalanceSheet& sheet);

    // The sub-type groups of a section: the section's known sub-types in their fixed order, then the
    // others in the order the accounts (largest first) met them.
    static std::vector<AccountGroup> orderedGroups(const QString& type, const std::vector<Account>& accounts);

    // ---- actions (the widgets call these too) ----
    void setAsOf(const QDateTime& asOf);
    // A new range reads the snapshots of the view shown again; the as-of sheet stays.
    void setPeriod(const QDateTime& from, const QDateTime& to) override;
    StatementExport exportTables() const override;

private:
    void startLoad(quint64 generation) override;
    void startSubLoad(quint64 generation, int mode) override;
    void clearSubFigures() override { m_snapshots.clear(); }
    void renderBody() override;
    void renderParts() override;
    bool canExport() const override;
    QString subtitle() const override;
    void styleAppBar() override;

    // ---- the snapshot view (balance_sheet_views.cpp) ----
    QWidget* snapshotBody();
    QWidget* equationCard(QWidget* parent);
    QWidget* metricsStrip(QWidget* parent);
    QWidget* section(const QString& type, QWidget* parent);
    QWidget* equityCard(QWidget* parent);
    QWidget* balanceRow(QWidget* parent);
    // ---- the periodic views (balance_sheet_views.cpp) ----
    QWidget* periodicBody();
    QWidget* snapshotRow(const BalanceSheetSnapshot& snap, int index, QWidget* parent);

    QDateTime m_asOf;
    BalanceSheet m_sheet;
    std::vector<BalanceSheetSnapshot> m_snapshots;
    AccountingAsOfBar* m_asOfBar = nullptr;
};
