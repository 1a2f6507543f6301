/*
 * Provides the dialogs that choose a month, a quarter or a year for the GST reports. Each keeps
 * its choice in members, and its refresh() redraws the tiles from them, so a click changes the
 * member first and then refreshes. The month dialog reports its pick as soon as a month is
 * clicked, while the other two wait for VIEW REPORT. All of them close before calling onPick, and
 * a cancel never calls it.
 */
#include "screens/reports/gst_period_pickers.h"
#include "widgets/app_theme.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"

#include <QGridLayout>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The earliest year the month and year pickers offer.
constexpr int kFirstYear = 2020;

// The chosen tile is filled in the accent, the others grey.
void markTile(QPushButton* tile, bool selected) {
    // Both cases set a role, so a tile that loses the selection also loses its accent.
    if (selected)
        theme::setRole(tile, Role::primaryAction, tone::accent);
    else
        theme::setRole(tile, Role::pickTile);
}

// Hands the two buttons and the label back through the reference parameters. The caller connects
// the clicks and writes the year, since each dialog has its own limits.
QHBoxLayout* yearRow(QWidget* parent, QPushButton*& prev, QLabel*& label, QPushButton*& next) {
    auto* row = new QHBoxLayout;
    prev = new QPushButton(QStringLiteral("‹"), parent);
    prev->setObjectName(QStringLiteral("previousYear"));
    label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    theme::setRole(label, Role::sectionTitle);
    next = new QPushButton(QStringLiteral("›"), parent);
    next->setObjectName(QStringLiteral("nextYear"));
    row->addWidget(prev);
    row->addWidget(label, 1);
    row->addWidget(next);
    return row;
}

QHBoxLayout* buttons(QDialog* dialog, const std::function<void()>& onView) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("CANCEL"), dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(cancel);
    // With an empty function the row has only CANCEL, which suits the month dialog, where a click
    // on a month already finishes.
    if (onView) {
        auto* view = new QPushButton(QStringLiteral("VIEW REPORT"), dialog);
        view->setDefault(true);
        // The callback is captured by copy because the onView reference may be gone by the time of
        // the click. The dialog is accepted first, so it has closed before the callback opens
        // anything.
        QObject::connect(view, &QPushButton::clicked, dialog, [dialog, onView] {
            dialog->accept();
            onView();
        });
        row->addWidget(view);
    }
    return row;
}
} // namespace

GstMonthPickerDialog::GstMonthPickerDialog(const QDate& selected, const QDate& today,
                                           std::function<void(QDate)> onPick, QWidget* parent)
    : QDialog(parent), m_year(selected.year()), m_selected(selected), m_today(today), m_onPick(std::move(onPick)) {
    setWindowTitle(QStringLiteral("SELECT MONTH"));
    auto* layout = new QVBoxLayout(this);
    auto* help = plainLabel(QStringLiteral("SELECT MONTH"), this, Role::overline);
    layout->addWidget(help);
    layout->addLayout(yearRow(this, m_prev, m_yearLabel, m_next));
    connect(m_prev, &QPushButton::clicked, this, [this] {
        // The step may leave the allowed range; refresh clamps it before anything is shown.
        --m_year;
        refresh();
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        ++m_year;
        refresh();
    });
    auto* grid = new QGridLayout;
    const QLocale english(QLocale::English);
    for (int m = 1; m <= 12; ++m) {
        auto* b = new QPushButton(english.monthName(m, QLocale::ShortFormat), this);
        b->setObjectName(QStringLiteral("month%1").arg(m));
        connect(b, &QPushButton::clicked, this, [this, m] {
            // A month is passed on as its first day, so May 2024 becomes 1 May 2024. It is worked
            // out before the dialog closes.
            const QDate picked(m_year, m, 1);
            accept();
            if (m_onPick) m_onPick(picked);
        });
        // Four months to a row: July is 7, so 6 / 4 = 1 and 6 % 4 = 2 put it in the second row,
        // third column.
        grid->addWidget(b, (m - 1) / 4, (m - 1) % 4);
        // Appended in calendar order, so refresh finds month m at index m - 1.
        m_months.append(b);
    }
    layout->addLayout(grid);
    layout->addLayout(buttons(this, {}));
    refresh();
}

void GstMonthPickerDialog::refresh() {
    // With today in 2025, 2026 falls back to 2025 and 2019 rises to 2020. std::clamp needs its
    // lower limit not to exceed the upper, so today must not lie before 2020.
    m_year = std::clamp(m_year, kFirstYear, m_today.year());
    m_yearLabel->setText(QString::number(m_year));
    m_prev->setEnabled(m_year > kFirstYear);
    m_next->setEnabled(m_year < m_today.year());
    for (int m = 1; m <= 12; ++m) {
        QPushButton* b = m_months[m - 1];
        // Comparing the first day keeps the running month open: on 15 June 2025 June can be picked
        // and July cannot.
        b->setEnabled(QDate(m_year, m, 1) <= m_today);
        // The year must match too, otherwise the same month would be marked in every year browsed.
        markTile(b, m_selected.year() == m_year && m_selected.month() == m);
    }
}

QuarterPickerDialog::QuarterPickerDialog(int quarter, int year, int currentYear,
                                         std::function<void(int, int)> onPick, QWidget* parent)
    : QDialog(parent), m_q(quarter), m_year(year), m_currentYear(currentYear) {
    setWindowTitle(QStringLiteral("Select Quarter"));
    auto* layout = new QVBoxLayout(this);
    auto* title = plainLabel(QStringLiteral("Select Quarter"), this, Role::sectionTitle);
    layout->addWidget(title);
    QPushButton* prev = nullptr;
    layout->addLayout(yearRow(this, prev, m_yearLabel, m_next));
    connect(prev, &QPushButton::clicked, this, [this] {
        --m_year;
        refresh();
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        // The same limit as the button's enabled state in refresh, so the year cannot pass
        // m_currentYear from here.
        if (m_year < m_currentYear) ++m_year;
        refresh();
    });
    auto* row = new QHBoxLayout;
    // The quarters start in April, so January to March is Q4. The order must follow q from 1 to 4,
    // and the text is UTF-8 because of its dashes.
    static const char* const kTiles[] = {"Q1\nApr–Jun", "Q2\nJul–Sep", "Q3\nOct–Dec", "Q4\nJan–Mar"};
    for (int q = 1; q <= 4; ++q) {
        auto* b = new QPushButton(QString::fromUtf8(kTiles[q - 1]), this);
        b->setObjectName(QStringLiteral("quarter%1").arg(q));
        // A click only moves the mark; nothing is reported until VIEW REPORT.
        connect(b, &QPushButton::clicked, this, [this, q] {
            m_q = q;
            refresh();
        });
        row->addWidget(b);
        m_tiles.append(b);
    }
    layout->addLayout(row);
    // Reads m_q and m_year when the button is clicked, so it reports the latest choice and not the
    // one the dialog opened with.
    layout->addLayout(buttons(this, [this, onPick = std::move(onPick)] {
        if (onPick) onPick(m_q, m_year);
    }));
    refresh();
}

void QuarterPickerDialog::refresh() {
    m_yearLabel->setText(QString::number(m_year));
    m_next->setEnabled(m_year < m_currentYear);
    for (int q = 1; q <= 4; ++q) markTile(m_tiles[q - 1], q == m_q);
}

YearPickerDialog::YearPickerDialog(int year, int currentYear, std::function<void(int)> onPick, QWidget* parent)
    : QDialog(parent), m_year(year) {
    setWindowTitle(QStringLiteral("Select Year"));
    auto* layout = new QVBoxLayout(this);
    auto* title = plainLabel(QStringLiteral("Select Year"), this, Role::sectionTitle);
    layout->addWidget(title);
    auto* grid = new QGridLayout;
    int i = 0;
    // Newest year first, four to a row: with 2025 as the current year, 2025 to 2022 fill the first
    // row and 2021 and 2020 the second.
    for (int y = currentYear; y >= kFirstYear; --y, ++i) {
        auto* chip = new QPushButton(QString::number(y), this);
        chip->setObjectName(QStringLiteral("year%1").arg(y));
        // Lets refresh compare the year itself without parsing the chip's text or relying on its
        // position.
        chip->setProperty("year", y);
        connect(chip, &QPushButton::clicked, this, [this, y] {
            m_year = y;
            refresh();
        });
        grid->addWidget(chip, i / 4, i % 4);
        m_chips.append(chip);
    }
    layout->addLayout(grid);
    layout->addLayout(buttons(this, [this, onPick = std::move(onPick)] {
        if (onPick) onPick(m_year);
    }));
    // Marks the initial year; if it is not among the chips, none is marked.
    refresh();
}

void YearPickerDialog::refresh() {
    for (QPushButton* chip : m_chips) markTile(chip, chip->property("year").toInt() == m_year);
}
