#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

// Lays out `page` as what a screen shows in its own place to a user without the right to it: its
// `icon` (none for an empty one), "Access Denied" (object name "deniedTitle") and `text` (object
// name "deniedText"), centred. Returns the column, so a screen may add a way back under the text
// (before its last stretch).
QVBoxLayout* layOutAccessDenied(QWidget* page, const QString& text, const QString& icon = QStringLiteral("🔒"));
