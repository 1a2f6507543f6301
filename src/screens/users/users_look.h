#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

class QLabel;

// The helpers and style texts the users screens share; each sheet is resolved from its tones once.
namespace users_look {

// `value` as plain text, carrying `style` (a resolved sheet, or none).
QLabel* plain(const QString& value, const QString& style = QString());

// `colour` washed out to `alpha` of 255, as a style sheet writes it: a role's pill and tags.
QString tinted(const QColor& colour, int alpha);

// The white card of the QFrame named `objectName`, ringed in the line tone.
QString cardSheet(QStringView objectName, int radius);
// Grey small print under a title.
const QString& captionSheet();
// A side bar's small upper-case section name.
const QString& sectionSheet();
// Grey text explaining the group it stands in.
const QString& mutedSheet();
// Dark bold text: a module's name, a check that is done.
const QString& strongSheet();

} // namespace users_look
