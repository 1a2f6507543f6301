#pragma once

#include <QWidget>
#include <vector>

#include "models/party.h"

class KeyboardListView;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class SupplierService;

namespace receipt {

// The goods receipt's supplier picker: a full page whose list follows the query at every change
// (the first 50 suppliers by name for an empty one), chosen with the arrows and Enter or a tap.
// Closes with the chosen Supplier, or nothing.
class SupplierSearchDelegate : public QWidget {
    Q_OBJECT
public:
    explicit SupplierSearchDelegate(SupplierService& suppliers, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    KeyboardListView* list() const { return m_list; }
    const std::vector<Supplier>& results() const { return m_results; }
    // The empty view's title, shown when the list is not.
    QString emptyTitle() const;
    bool isSearching() const { return m_searching; }

Q_SIGNALS:
    void resultsShown();

private:
    void runQuery();
    void choose(const Supplier& supplier);
    void registerNew();
    QWidget* row(int index, bool highlighted);

    SupplierService& m_suppliers;
    QLineEdit* m_search;
    QPushButton* m_clear;
    QStackedWidget* m_body;
    KeyboardListView* m_list;
    QLabel* m_emptyTitle;
    QLabel* m_emptyLine;
    std::vector<Supplier> m_results;
    quint64 m_generation = 0;
    bool m_searching = false;
};

} // namespace receipt
