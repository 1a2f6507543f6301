/*
 * Shows four totals as a row of tiles and their net in a bar below. The constructor builds the
 * labels without amounts, and showTotals fills them together from one array, so tiles and net stay
 * in step. Until its first call the amounts and the net title are blank and the net colour is an
 * invalid QColor. The title and amount getters read the labels back instead of keeping copies.
 */
#include "screens/customers/dues_summary.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "utils/number_forms.h"
#include "widgets/plain_label.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

DuesSummary::DuesSummary(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* tiles = new QGridLayout;
    struct Tile {
        const char* top;
        const char* bottom;
        QColor colour;
        // An index into the totals and m_tileValues, not the tile's place on screen.
        int total;
    };
    // The totals are held as customer receivables, customer payables, supplier receivables, supplier
    // payables; the tiles show the suppliers' payables first.
    const Tile order[] = {{"CUSTOMERS", "RECEIVABLE", tone::accent, 0},
                          {"CUSTOMERS", "PAYABLE", tone::purple, 1},
                          {"SUPPLIERS", "PAYABLE", tone::dangerDeep, 3},
                          {"SUPPLIERS", "RECEIVABLE", tone::success, 2}};
    for (int i = 0; i < 4; ++i) {
        auto* tile = new QFrame(this);
        tile->setObjectName(QStringLiteral("duesTile"));
        theme::setRole(tile, Role::card);
        auto* t = new QVBoxLayout(tile);
        const QColor colour = order[i].colour;
        t->addWidget(plainLabel(QString::fromLatin1(order[i].top) + '\n' + QString::fromLatin1(order[i].bottom),
                                      tile, Role::overline, colour));
        auto* value = plainLabel(QString(), tile, Role::sectionTitle, colour);
        value->setObjectName(QStringLiteral("tileValue"));
        // Stored under the total's index, so showTotals can walk both arrays with one counter: the
        // third tile on screen (i = 2) shows the suppliers' payables and lands in slot 3.
        m_tileValues[size_t(order[i].total)] = value;
        t->addWidget(value);
        tiles->addWidget(tile, 0, i);
    }
    column->addLayout(tiles);
    m_netBar = new QFrame(this);
    m_netBar->setObjectName(QStringLiteral("netBar"));
    auto* net = new QHBoxLayout(m_netBar);
    auto* netText = new QVBoxLayout;
    m_netTitle = plainLabel(QString(), m_netBar, Role::strong);
    m_netTitle->setObjectName(QStringLiteral("netTitle"));
    m_netLine = plainLabel(QString(), m_netBar, Role::caption);
    netText->addWidget(m_netTitle);
    netText->addWidget(m_netLine);
    net->addLayout(netText, 1);
    m_netAmount = plainLabel(QString(), m_netBar, Role::amount);
    m_netAmount->setObjectName(QStringLiteral("netAmount"));
    net->addWidget(m_netAmount);
    column->addWidget(m_netBar);
}

QString DuesSummary::netTitle() const { return m_netTitle->text(); }
QString DuesSummary::netAmount() const { return m_netAmount->text(); }

void DuesSummary::showTotals(const std::array<double, 4>& totals) {
    for (size_t i = 0; i < 4; ++i) m_tileValues[i]->setText(NumberForms::screenMoney(totals[i]));
    // Receivables add and payables subtract: totals of 500, 200, 100 and 150 give 500 - 200 + 100
    // - 150 = 250, a receivable position.
    const double net = totals[0] - totals[1] + totals[2] - totals[3];
    const bool receivable = net >= 0;
    m_netColour = receivable ? tone::success : tone::dangerDeep;
    // The role is set again on each call, because the sign and with it the bar's tone can change
    // between calls.
    theme::setRole(m_netBar, Role::banner, m_netColour);
    m_netTitle->setText(receivable ? QStringLiteral("🏦  NET RECEIVABLE POSITION")
                                   : QStringLiteral("⚠  NET PAYABLE POSITION"));
    m_netLine->setText(receivable ? QStringLiteral("Overall, more is owed to you than you owe.")
                                  : QStringLiteral("Overall, you owe more than is owed to you."));
    // The amount is shown without its sign; the arrow, title and colour carry the direction. A net
    // of -250 becomes the down arrow and the money text of 250.
    m_netAmount->setText((receivable ? QStringLiteral("⬆ ") : QStringLiteral("⬇ ")) +
                         NumberForms::screenMoney(std::abs(net)));
}
