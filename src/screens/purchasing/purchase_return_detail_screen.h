#pragma once

#include <QWidget>
#include <vector>

#include "models/returns.h"

class AppContext;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// One purchase return with its lines and totals: printed as its debit note, opened for editing, or
// cancelled (its stock and money given back). Closes with true after an edit or a cancellation.
class PurchaseReturnDetailScreen : public QWidget {
    Q_OBJECT
public:
    PurchaseReturnDetailScreen(AppContext& context, PurchaseReturn purchaseReturn, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::vector<PurchaseReturnLineItem>& lines() const { return m_lines; }
    // The label and amount of each summary row, top first.
    std::vector<std::pair<QString, QString>> summaryRows() const;
    QString referenceText() const;
    // The quantity and unit of line `index` as shown ("5.0 strip").
    QString lineQuantity(int index) const;
    QPushButton* printButton() const { return m_print; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }

    void printReturn();
    void editReturn();
    void deleteReturn();

private:
    void setLoading(bool loading);
    void build();

    AppContext& m_context;
    PurchaseReturn m_return;
    std::vector<PurchaseReturnLineItem> m_lines;
    bool m_loading = true;
    QStackedWidget* m_pages = nullptr;
    QVBoxLayout* m_body = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
};

// What the entry screen is opened with to edit a return: the return and its lines.
struct PurchaseReturnEdit {
    PurchaseReturn purchaseReturn;
    std::vector<PurchaseReturnLineItem> lines;
};
