#include "screens/session/card_form.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "widgets/app_theme.h"
#include "widgets/busy_spinner.h"
#include "widgets/responsive.h"
#include "widgets/theme_roles.h"

QLabel* CardForm::label(const QString& value, int pointSize, bool bold, const QColor& color) {
    auto* l = new QLabel(value);
    l->setTextFormat(Qt::PlainText);
    QFont font = l->font();
    if (pointSize > 0) font.setPointSize(pointSize);
    font.setBold(bold);
    l->setFont(font);
    if (color.isValid()) theme::setRole(l, Role::toneText, color);
    return l;
}

CardForm::CardForm(std::vector<Field> fields, const QString& cardName, int columnGap, PincodeLookup lookup,
                   QWidget* parent)
    : QWidget(parent), m_lookup(std::move(lookup)) {
    m_narrow = Responsive::isMobile(parent);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget;
    outer->addWidget(m_stack);

    auto* form = new QWidget;
    m_column = new QVBoxLayout(form);
    m_column->setContentsMargins(24, 16, 24, 24);
    m_column->setSpacing(16);
    for (const Field& f : fields) m_fields.emplace_back(f);
    for (const Built& b : m_fields) {
        const QString title = QString::fromLatin1(b.field.card);
        bool known = false;
        for (const auto& c : m_cards) known = known || c.first == title;
        if (known) continue;
        auto* frame = new QFrame;
        frame->setObjectName(cardName);
        theme::setRole(frame, Role::card);
        auto* cardLayout = new QVBoxLayout(frame);
        cardLayout->addWidget(label(title.toUpper(), 11, true));
        auto* grid = new QGridLayout;
        if (columnGap > 0) grid->setHorizontalSpacing(columnGap);
        int row = 0, lastWide = 0, col = 0;
        for (Built& f : m_fields) {
            if (QLatin1String(f.field.card) != title) continue;
            if (m_narrow || f.field.wideRow != lastWide) {
                ++row;
                col = 0;
                lastWide = f.field.wideRow;
            }
            auto* cell = new QVBoxLayout;
            const QString name = QString::fromLatin1(m_narrow && f.field.narrowLabel ? f.field.narrowLabel : f.field.label);
            cell->addWidget(label(name, 9, true));
            f.edit = new QLineEdit;
            f.edit->setObjectName(QString::fromLatin1(f.field.label));
            f.edit->setAccessibleName(name);
            cell->addWidget(f.edit);
            if (f.field.required) {
                f.mark = label(QStringLiteral("Required"), 9, false, AppTheme::error);
                f.mark->setObjectName(QStringLiteral("requiredMark"));
                f.mark->hide();
                cell->addWidget(f.mark);
            }
            grid->addLayout(cell, row, col++);
        }
        cardLayout->addLayout(grid);
        m_column->addWidget(frame);
        m_cards.emplace_back(title, cardLayout);
    }

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form);
    m_stack->addWidget(scroll);
    auto* busy = new QWidget;
    auto* busyLayout = new QVBoxLayout(busy);
    busyLayout->addWidget(new BusySpinner(AppTheme::primary, 32), 0, Qt::AlignCenter);
    m_stack->addWidget(busy);
    // A load that failed: its message and a way to try again.
    auto* failed = new QWidget;
    auto* failedLayout = new QVBoxLayout(failed);
    failedLayout->addStretch(1);
    m_failure = label(QString(), 11, false, AppTheme::error);
    m_failure->setObjectName(QStringLiteral("loadFailure"));
    m_failure->setAlignment(Qt::AlignCenter);
    failedLayout->addWidget(m_failure);
    auto* retry = new QPushButton(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("retryButton"));
    connect(retry, &QPushButton::clicked, this, &CardForm::retryRequested);
    failedLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch(1);
    m_stack->addWidget(failed);
}

QLineEdit* CardForm::field(const QString& name) const {
    for (const Built& f : m_fields)
        if (QLatin1String(f.field.label) == name) return f.edit;
    return nullptr;
}

QString CardForm::text(const char* name) const { return field(QString::fromLatin1(name))->text().trimmed(); }

QLabel* CardForm::requiredMark(const QString& name) const {
    for (const Built& f : m_fields)
        if (QLatin1String(f.field.label) == name) return f.mark;
    return nullptr;
}

bool CardForm::checkRequired() {
    bool blank = false;
    for (const Built& f : m_fields) {
        if (!f.mark) continue;
        const bool empty = f.edit->text().trimmed().isEmpty();
        f.mark->setVisible(empty);
        blank = blank || empty;
    }
    return !blank;
}

QVBoxLayout* CardForm::card(const char* title) const {
    for (const auto& c : m_cards)
        if (c.first == QLatin1String(title)) return c.second;
    return nullptr;
}

CardForm::Page CardForm::page() const { return Page(m_stack->currentIndex()); }

void CardForm::setPage(Page page) { m_stack->setCurrentIndex(page); }

void CardForm::showFailure(const QString& text) {
    m_failure->setText(text);
    setPage(kFailed);
}

void CardForm::watchPincode() {
    connect(field(QStringLiteral("Pincode")), &QLineEdit::textChanged, this, &CardForm::onPincodeChanged,
            Qt::UniqueConnection);
}

void CardForm::onPincodeChanged() {
    const QString pincode = text("Pincode");
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    if (!m_lookup || m_lookingUp || !sixDigits.match(pincode).hasMatch()) return;
    m_lookingUp = true;
    runAsync(
        this, [lookup = m_lookup, pincode] { return lookup(pincode); },
        [this](AsyncResult<std::optional<std::pair<QString, QString>>> r) {
            m_lookingUp = false;
            if (!r.ok() || !*r.value) return;
            field(QStringLiteral("District"))->setText((*r.value)->first);
            field(QStringLiteral("State"))->setText((*r.value)->second);
        });
}
