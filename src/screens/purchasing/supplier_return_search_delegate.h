#pragma once

#include <QWidget>
#include <vector>

#include "models/party.h"

class KeyboardListView;
class PurchaseReturnService;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The return entry's supplier picker: a full page asking for at most 20 suppliers matching the
// query at every change, chosen with the arrows and Enter or a tap. Closes with the chosen
// Supplier, or nothing.
class SupplierReturnSearchDelegate : public QWidget {
    Q_OBJECT
public:
    explicit SupplierReturnSearchDelegate(PurchaseReturnService& returns, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    KeyboardListView* list() const { return m_list; }
    const std::vector<Supplier>& results() const { return m_results; }
    bool isSearching() const { return m_searching; }
    bool showsNoMatch() const;

Q_SIGNALS:
    void resultsShown();

private:
    void runQuery();
    void choose(const Supplier& supplier);
    QWidget* row(int index, bool highlighted);

    PurchaseReturnService& m_returns;
    QLineEdit* m_search;
    QPushButton* m_clear;
    QStackedWidget* m_body;
    KeyboardListView* m_list;
    std::vector<Supplier> m_results;
    quint64 m_generation = 0;
    bool m_searching = false;
};
