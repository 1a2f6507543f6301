/*
 * Asks two questions in message boxes that do not block: open() returns at once, and the answer
 * arrives later in a handler connected to the box. Each box deletes itself when closed. The
 * duplicate question reports through a callback, while the pincode offer writes straight into the
 * two fields.
 */
#include "screens/customers/party_form_dialogs.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

void askAboutDuplicateParty(QWidget* parent, const QString& noun, const QString& title, const QStringList& matches,
                            std::function<void(bool create)> onAnswer) {
    QStringList lines{QStringLiteral("A %1 with similar details already exists:").arg(noun)};
    for (qsizetype i = 0; i < matches.size() && i < 3; ++i) lines << QStringLiteral("• ") + matches[i];
    // Five matches give three lines and then "... and 2 more"; exactly three give no such line.
    if (matches.size() > 3) lines << QStringLiteral("... and %1 more").arg(matches.size() - 3);
    lines << QStringLiteral("Do you want to create a new %1 anyway?").arg(noun);

    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("duplicateDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(lines.join(QLatin1Char('\n')));
    QPushButton* back = box->addButton(QStringLiteral("No, go back"), QMessageBox::RejectRole);
    QPushButton* create = box->addButton(QStringLiteral("Yes, create new"), QMessageBox::AcceptRole);
    box->setEscapeButton(back);
    // finished comes however the box is closed, so onAnswer is told about going back too. The
    // result code is ignored and the clicked button compared, since custom buttons have no
    // standard code to test.
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, create, onAnswer = std::move(onAnswer)](int) { onAnswer(box->clickedButton() == create); });
    box->open();
}

void offerPincodeLocation(QWidget* parent, QLineEdit* districtField, QLineEdit* stateField, const QString& district,
                          const QString& state) {
    const auto orEmpty = [](const QString& text) { return text.isEmpty() ? QStringLiteral("(empty)") : text; };
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("autoFillDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Auto-fill Location Details?"));
    box->setText(QStringLiteral("Auto-fill Location Details?"));
    // The arg call with several texts replaces all places in one pass, so a field that happens to
    // contain "%1" is shown as typed.
    box->setInformativeText(
        QStringLiteral("Current:\nDistrict: %1\nState: %2\n\n→\n\nFrom Pincode:\nDistrict: %3\nState: %4")
            .arg(orEmpty(districtField->text()), orEmpty(stateField->text()), district, state));
    box->addButton(QStringLiteral("Keep mine"), QMessageBox::RejectRole);
    QPushButton* use = box->addButton(QStringLiteral("Use from pincode"), QMessageBox::AcceptRole);
    // The form can be destroyed while the box is open; the guarded pointers then turn null.
    QPointer<QLineEdit> districtTarget(districtField);
    QPointer<QLineEdit> stateTarget(stateField);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [use, districtTarget, stateTarget, district, state](QAbstractButton* clicked) {
                         // Both fields must still exist, so a district is not written without its
                         // state.
                         if (clicked != use || !districtTarget || !stateTarget) return;
                         // The pincode's answer replaces what the fields held. The city stays.
                         districtTarget->setText(district);
                         stateTarget->setText(state);
                     });
    box->open();
}
