#pragma once

#include <QWidget>
#include <utility>
#include <vector>

#include "models/returns.h"

class AppContext;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// One sales return with its lines and totals: printed as its credit note, opened for editing, or
// cancelled (its stock, credit and journal entry taken back). Shows the return as it was handed over.
// Closes with true after an edit or a cancellation.
class SalesReturnDetailScreen : public QWidget {
    Q_OBJECT
public:
    SalesReturnDetailScreen(AppContext& context, SalesReturn salesReturn, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::vector<SalesReturnLineItem>& lines() const { return m_lines; }
    // The label and amount of each summary row, top first.
    std::vector<std::pair<QString, QString>> summaryRows() const;
    // The quantity and unit of line `index` as shown ("2.0 strip").
    QString lineQuantity(int index) const;
    QString lineDetail(int index) const;
    QPushButton* printButton() const { return m_print; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }

    void printReturn();
    void editReturn();
    void deleteReturn();

Q_SIGNALS:
    void settled();

private:
    void setLoading(bool loading);
    void build();

    AppContext& m_context;
    SalesReturn m_return;
    std::vector<SalesReturnLineItem> m_lines;
    bool m_loading = true;
    QStackedWidget* m_pages = nullptr;
    QVBoxLayout* m_body = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
};
