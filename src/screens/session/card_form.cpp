/*
 * Builds a form from a flat list of field descriptions and finds its fields again by label. The
 * constructor groups the fields into cards, then puts the scrolling form into a pane that can show
 * a busy or a failure page instead. The descriptions and the widgets made from them stay together
 * in m_fields, which the lookups and the required check walk. Once watchPincode has been called,
 * an edit of the pincode can start a lookup on a worker, whose answer is written back into two
 * other fields.
 */
#include "screens/session/card_form.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include "widgets/app_theme.h"
#include "widgets/loading_pane.h"
#include "widgets/point_label.h"
#include "widgets/responsive.h"
#include "widgets/theme_roles.h"

CardForm::CardForm(std::vector<Field> fields, const QString& cardName, int columnGap, PincodeLookup lookup,
                   QWidget* parent)
    : QWidget(parent), m_lookup(std::move(lookup)) {
    // Decided once, from the parent, before any field is laid out; the grid below is built for
    // this answer.
    m_narrow = Responsive::isMobile(parent);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new LoadingPane;
    outer->addWidget(m_stack);

    auto* form = new QWidget;
    m_column = new QVBoxLayout(form);
    m_column->setContentsMargins(24, 16, 24, 24);
    m_column->setSpacing(16);
    for (const Field& f : fields) m_fields.emplace_back(f);
    for (const Built& b : m_fields) {
        const QString title = QString::fromLatin1(b.field.card);
        bool known = false;
        // Cards come in the order their titles first appear. The inner loop then gathers every
        // field of that title, so a card's fields need not stand together in the list.
        for (const auto& c : m_cards) known = known || c.first == title;
        if (known) continue;
        auto* frame = new QFrame;
        frame->setObjectName(cardName);
        theme::setRole(frame, Role::card);
        auto* cardLayout = new QVBoxLayout(frame);
        cardLayout->addWidget(pointLabel(title.toUpper(), 11, true));
        auto* grid = new QGridLayout;
        if (columnGap > 0) grid->setHorizontalSpacing(columnGap);
        int row = 0, lastWide = 0, col = 0;
        for (Built& f : m_fields) {
            if (QLatin1String(f.field.card) != title) continue;
            // A new grid row starts when the number differs from the field before it. Fields
            // numbered 1, 1, 2 land at (1,0), (1,1) and (2,0); on a narrow window they land at
            // (1,0), (2,0) and (3,0).
            if (m_narrow || f.field.wideRow != lastWide) {
                ++row;
                col = 0;
                lastWide = f.field.wideRow;
            }
            auto* cell = new QVBoxLayout;
            const QString name = QString::fromLatin1(m_narrow && f.field.narrowLabel ? f.field.narrowLabel : f.field.label);
            cell->addWidget(pointLabel(name, 9, true));
            f.edit = new QLineEdit;
            // Named by the full label even when a narrow one is displayed, as field() and
            // requiredMark() search by the full label too.
            f.edit->setObjectName(QString::fromLatin1(f.field.label));
            f.edit->setAccessibleName(name);
            cell->addWidget(f.edit);
            // Only required fields get a mark; checkRequired takes a null mark to mean that the
            // field may stay blank.
            if (f.field.required) {
                f.mark = pointLabel(QStringLiteral("Required"), 9, false, AppTheme::error);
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
    m_stack->setContent(scroll);
    m_stack->setBusySpinner(AppTheme::primary, 32);
    // A load that failed: its message and a way to try again.
    QLabel* failure = m_stack->failureLabel();
    failure->setObjectName(QStringLiteral("loadFailure"));
    QFont font = failure->font();
    font.setPointSize(11);
    failure->setFont(font);
    theme::setRole(failure, Role::toneText, AppTheme::error);
    m_stack->retryButton()->setObjectName(QStringLiteral("retryButton"));
    m_stack->setRetryable(true);
    connect(m_stack, &LoadingPane::retryRequested, this, &CardForm::retryRequested);
    m_stack->showContent();
}

// Gives null for an unknown label. With the same label on two cards, the first in the list is
// found.
QLineEdit* CardForm::field(const QString& name) const {
    for (const Built& f : m_fields)
        if (QLatin1String(f.field.label) == name) return f.edit;
    return nullptr;
}

// The name must be the label of a field on this form, since the result of field() is used without
// a test.
QString CardForm::text(const char* name) const { return field(QString::fromLatin1(name))->text().trimmed(); }

QLabel* CardForm::requiredMark(const QString& name) const {
    for (const Built& f : m_fields)
        if (QLatin1String(f.field.label) == name) return f.mark;
    return nullptr;
}

// Goes through all the fields instead of stopping at the first blank one, so every missing field
// is marked at once and marks of fields since filled disappear. Spaces alone count as blank.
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

bool CardForm::isBusy() const { return m_stack->state() == LoadingPane::State::busy; }

void CardForm::setBusy(bool busy) { busy ? m_stack->showBusy() : m_stack->showContent(); }

void CardForm::showFailure(const QString& text) { m_stack->showFailed(text); }

// The form needs a "Pincode" field for this. Text set before the call starts no lookup, and the
// unique connection keeps a second call from doubling them.
void CardForm::watchPincode() {
    connect(field(QStringLiteral("Pincode")), &QLineEdit::textChanged, this, &CardForm::onPincodeChanged,
            Qt::UniqueConnection);
}

void CardForm::onPincodeChanged() {
    const QString pincode = text("Pincode");
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    // Nothing starts without a lookup function, while one is running, or before six digits stand
    // there: "12345" is passed over, "123456" goes through.
    if (!m_lookup || m_lookingUp || !sixDigits.match(pincode).hasMatch()) return;
    m_lookingUp = true;
    // The worker gets its own copies of the function and the pincode, so it reads no member of the
    // form.
    runAsync(
        this, [lookup = m_lookup, pincode] { return lookup(pincode); },
        [this](AsyncResult<std::optional<std::pair<QString, QString>>> r) {
            // Cleared before the result is looked at, so that a failed lookup does not block the
            // next one.
            m_lookingUp = false;
            // On a failure or an unknown pincode the district and state stay as the user has them.
            if (!r.ok() || !*r.value) return;
            field(QStringLiteral("District"))->setText((*r.value)->first);
            field(QStringLiteral("State"))->setText((*r.value)->second);
        });
}
