#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>

#include "screens/reports/gst_return_period.h"

// The display pieces the GST return tabs are drawn from. Every coloured text carries its colour in
// the property "tone" (the colour's "#rrggbb" name), which is what tests read.
namespace GstBlocks {

QLabel* text(const QString& s, const QColor& colour = tone::ink, int px = 13, bool bold = false,
             QWidget* parent = nullptr);
// A small rounded tag ("PAY", "CR", "DRAFT").
QLabel* tag(const QString& s, const QColor& colour, QWidget* parent = nullptr);
// A white rounded card with a vertical layout, optionally tinted and bordered in `tint`.
QFrame* card(QVBoxLayout*& layout, const QColor& tint = QColor(), QWidget* parent = nullptr);
// The document icon, the caption, the title, the subtitle and the "DRAFT" badge.
QWidget* formHeader(const QString& caption, const QString& title, const QString& subtitle);
// "TABLE " + code and the title; the contents go into `body`.
QFrame* section(const QString& code, const QString& title, QVBoxLayout*& body);
// The light bulb and the title, then each line as a paragraph of its own.
QWidget* portalTip(const QString& title, const QStringList& lines);
// A tab's column, 12 px in from the edges of `content` and 12 px between its blocks; the tab hands
// `content` to scrollPage once filled.
QVBoxLayout* tabColumn(QWidget*& content);
// How a style sheet writes `colour` washed out to `alpha` (0 to 255), the tabs' background of a tint.
QString wash(const QColor& colour, int alpha);

} // namespace GstBlocks
