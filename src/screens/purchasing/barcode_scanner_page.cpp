/*
 * Builds a page with a back button, a title and one code field, and ends it in one of two ways.
 * Back asks the router to pop the page, while Enter passes the trimmed code to finish.
 */
#include "screens/purchasing/barcode_scanner_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"

BarcodeScannerPage::BarcodeScannerPage(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BarcodeScannerPage"));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("←"), this);
    back->setToolTip(QStringLiteral("Back"));
    auto* heading = plainLabel(title, this, Role::title);
    bar->addWidget(back);
    bar->addWidget(heading, 1);
    outer->addLayout(bar);
    outer->addStretch(1);
    outer->addWidget(new QLabel(QStringLiteral("Scan the barcode now."), this), 0, Qt::AlignHCenter);
    m_code = new QLineEdit(this);
    m_code->setPlaceholderText(QStringLiteral("Barcode"));
    outer->addWidget(m_code);
    outer->addStretch(2);
    connect(back, &QPushButton::clicked, this, [this] {
        // The router is looked up at the click; without one the button does nothing.
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    connect(m_code, &QLineEdit::returnPressed, this, [this] {
        const QString code = m_code->text().trimmed();
        // Blank input keeps the page open, so finish is not called with an empty code.
        if (code.isEmpty()) return;
        finish(code);
    });
    // A wedge scanner types into the focused widget, so the field needs focus before the first
    // scan.
    m_code->setFocus();
}
