// The cold start's working baseline: the sign-in form as a toolkit engineer would write it in one
// sitting, with the application's parts (a brand panel with its title and three feature lines, the
// form's heading and hint, two labelled fields with their placeholders, a link, the main button, the
// new-shop line and a status line) styled by one application style sheet, shown maximised and
// reporting its first frame as the application does. What the application costs beyond it is its
// own start-up, not the toolkit's drawing of text.

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

#include "widgets/next_frame_watch.h"

namespace {

// Rules pick their widgets by object name (#card, #brand, #status) or by the dynamic property
// "class" (.muted, .link), so the names and properties the builders below set must match these
// selectors. A mismatch raises no error: the widget is just drawn without its rule. The brand
// panel rounds its two left corners by the card's own 20 px because it fills that side of the card
// up to the edge.
const char* const kStyleSheet = R"(
QWidget#window { background: #eef2f7; }
QFrame#card { background: #ffffff; border-radius: 20px; }
QWidget#brand { background: #1565c0; border-top-left-radius: 20px; border-bottom-left-radius: 20px; }
QWidget#brand QLabel { color: #ffffff; font-size: 14px; }
QLabel#brandTitle { font-size: 30px; font-weight: 700; }
QLabel#heading { font-size: 26px; font-weight: 700; color: #1b1f24; }
QLabel.muted { color: #66707a; font-size: 12px; }
QLineEdit { border: 1px solid #b0b8c1; border-radius: 10px; padding: 10px; font-size: 14px; }
QLineEdit:focus { border: 2px solid #1565c0; }
QPushButton#primary { background: #1565c0; color: #ffffff; border: none; border-radius: 10px;
                      font-size: 15px; font-weight: 600; min-height: 48px; }
QPushButton.link { background: transparent; border: none; color: #1565c0; font-size: 13px; }
QLabel#status { color: #2e7d32; font-size: 12px; }
)";

// A null name leaves the object name unset, and the muted look comes from the "class" property
// that the sheet's .muted rule reads. Both are set before the widget is first shown, since a
// property changed after Qt has styled a widget does not restyle it by itself.
QLabel* label(const QString& text, QWidget* parent, const char* name = nullptr, bool muted = false) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    if (muted) l->setProperty("class", QStringLiteral("muted"));
    return l;
}

// A push button rather than a label, so it takes clicks and the keyboard's focus. The sheet's
// .link rule removes its background and border.
QPushButton* link(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setProperty("class", QStringLiteral("link"));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The stretches above and below the text share the spare height equally, which keeps the block in
// the middle of the panel.
QWidget* brandPanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("brand"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(40, 40, 40, 40);
    column->addStretch();
    column->addWidget(label(QStringLiteral("Quarno Terminal"), panel, "brandTitle"));
    column->addWidget(label(QStringLiteral("Pharmacy & Medical Store Management"), panel));
    column->addSpacing(24);
    for (const char* feature : {"Secure Data Management", "Real-time Syncing", "Advanced Analytics"})
        column->addWidget(label(QString::fromLatin1(feature), panel));
    column->addStretch();
    return panel;
}

QWidget* form(QWidget* parent) {
    auto* form = new QWidget(parent);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(6);
    column->addWidget(label(QStringLiteral("Login"), form, "heading"));
    column->addWidget(label(QStringLiteral("Enter your credentials to access your account"), form, nullptr, true));
    column->addSpacing(18);
    column->addWidget(label(QStringLiteral("Username, Email or ID"), form, nullptr, true));
    auto* identifier = new QLineEdit(form);
    identifier->setPlaceholderText(QStringLiteral("e.g. ADM123456"));
    column->addWidget(identifier);
    column->addSpacing(10);
    column->addWidget(label(QStringLiteral("Password"), form, nullptr, true));
    auto* password = new QLineEdit(form);
    password->setEchoMode(QLineEdit::Password);
    column->addWidget(password);
    // The alignment keeps the link at its own width on the right; without it the button would fill
    // the whole column.
    column->addWidget(link(QStringLiteral("Forgot Password?"), form), 0, Qt::AlignRight);
    column->addSpacing(8);
    auto* login = new QPushButton(QStringLiteral("Login to Dashboard"), form);
    login->setObjectName(QStringLiteral("primary"));
    column->addWidget(login);
    column->addSpacing(10);
    // Made without a parent: addLayout() below hands it to the column, which then owns it.
    auto* create = new QHBoxLayout;
    create->addStretch();
    create->addWidget(label(QStringLiteral("New Business? "), form, nullptr, true));
    create->addWidget(link(QStringLiteral("Create Account"), form));
    create->addStretch();
    column->addLayout(create);
    column->addSpacing(14);
    column->addWidget(label(QStringLiteral("Internet: online · Storage: ready"), form, "status"));
    column->addStretch();
    // The window is not shown yet, so Qt remembers this field and gives it the focus once the
    // window becomes active.
    identifier->setFocus(Qt::OtherFocusReason);
    return form;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Set before any widget exists, so the widgets are styled once, as they are first shown, and
    // not styled again by a later change of sheet.
    app.setStyleSheet(QString::fromLatin1(kStyleSheet));
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    window.setWindowTitle(QStringLiteral("Quarno Terminal"));
    auto* centre = new QVBoxLayout(&window);
    auto* card = new QFrame(&window);
    card->setObjectName(QStringLiteral("card"));
    // With no margins or spacing and equal stretch, the two panels get 450 px each of the 900, as
    // long as neither needs more.
    card->setFixedSize(900, 560);
    auto* panels = new QHBoxLayout(card);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(0);
    panels->addWidget(brandPanel(card), 1);
    panels->addWidget(form(card), 1);
    centre->addWidget(card, 0, Qt::AlignCenter);
    // The watch has to be in place before the window is shown, or the first frame could pass
    // unseen.
    NextFrameWatch::arm(&window, [](std::chrono::steady_clock::time_point shown) {
        std::printf("first-frame-ns=%lld\n", static_cast<long long>(NextFrameWatch::nanoseconds(shown)));
        // Output to a pipe is buffered, so the line is flushed at once for whoever waits for it.
        std::fflush(stdout);
        QApplication::quit();
    });
    window.showMaximized();
    return app.exec();
}
