#include "screens/customers/dues_party_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "screens/customers/customers_look.h"
#include "utils/number_forms.h"
#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {

using customers_look::label;

} // namespace

QString DuesPartyCard::initials(const QString& name) {
    const QStringList parts = name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return QStringLiteral("?");
    if (parts.size() >= 2) return (parts[0].left(1) + parts[1].left(1)).toUpper();
    return parts[0].left(1).toUpper();
}

std::optional<DuesPartyCard::CreditBar> DuesPartyCard::creditBar(double balance, double creditLimit) {
    if (!(creditLimit > 0)) return std::nullopt;
    CreditBar bar;
    bar.ratio = std::clamp(balance / creditLimit, 0.0, 1.0);
    bar.red = bar.ratio > 0.8;
    bar.text = QString::number(std::round(bar.ratio * 100), 'f', 0) + QStringLiteral("% of ") +
               NumberForms::screenMoney(creditLimit) + QStringLiteral(" limit");
    return bar;
}

DuesPartyCard::DuesPartyCard(const Party& party, int height, QWidget* parent) : QFrame(parent) {
    const QColor colour = party.customer ? tone::accent : tone::dangerDeep;
    setObjectName(QStringLiteral("duesCard"));
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    auto* avatar = label(initials(party.name), Role::avatar, colour, this);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    // The focus mark sits on the avatar's corner.
    m_marker = label(QStringLiteral("▶"), Role::caption, tone::primary, avatar);
    m_marker->setObjectName(QStringLiteral("focusMarker"));
    m_marker->move(28, 26);
    m_marker->hide();
    row->addWidget(avatar);
    auto* text = new QVBoxLayout;
    auto* nameLabel = label(party.name, Role::strong, this);
    nameLabel->setObjectName(QStringLiteral("name"));
    text->addWidget(nameLabel);
    const bool hasPhone = party.phone && !party.phone->isEmpty();
    const bool hasCity = party.city && !party.city->isEmpty();
    if (hasPhone || hasCity)
        text->addWidget(label((hasPhone ? QStringLiteral("☎ ") + *party.phone : QString()) +
                                  (hasPhone && hasCity ? QStringLiteral("  ·  ") : QString()) +
                                  (hasCity ? *party.city : QString()),
                              Role::caption, this));
    if (party.gstNumber && !party.gstNumber->isEmpty())
        text->addWidget(label(QStringLiteral("🧾 ") + *party.gstNumber, Role::code, this));
    if (const auto bar = party.customer ? creditBar(party.balance, party.creditLimit) : std::nullopt)
        addCreditBar(text, *bar, colour);
    row->addLayout(text, 1);
    auto* right = new QVBoxLayout;
    auto* amount = label(NumberForms::screenMoney(std::abs(party.balance)), Role::strong, colour, this);
    amount->setObjectName(QStringLiteral("amount"));
    right->addWidget(amount, 0, Qt::AlignRight);
    right->addWidget(label(party.customer ? QStringLiteral("RECEIVABLE") : QStringLiteral("PAYABLE"), Role::caption,
                           colour, this),
                     0, Qt::AlignRight);
    right->addWidget(label(party.customer ? QStringLiteral("Collect") : QStringLiteral("Pay Now"), Role::solidBadge,
                           colour, this),
                     0, Qt::AlignRight);
    row->addLayout(right);
}

void DuesPartyCard::addCreditBar(QVBoxLayout* column, const CreditBar& bar, const QColor& colour) {
    auto* barRow = new QHBoxLayout;
    auto* progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("creditBar"));
    progress->setRange(0, 1000);
    progress->setValue(int(std::round(bar.ratio * 1000)));
    progress->setTextVisible(false);
    progress->setMaximumHeight(4);
    const QColor barColour = bar.red ? tone::dangerDeep : colour;
    progress->setProperty("colour", barColour.name());
    theme::setRole(progress, Role::meter, barColour);
    barRow->addWidget(progress, 1);
    auto* barText = label(bar.text, Role::caption, barColour, this);
    barText->setObjectName(QStringLiteral("creditText"));
    barRow->addWidget(barText);
    column->addLayout(barRow);
}

void DuesPartyCard::setFocused(bool focused) {
    setProperty("focused", focused);
    theme::setRole(this, focused ? Role::cardSelected : Role::card);
    m_marker->setVisible(focused);
}
