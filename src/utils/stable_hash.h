#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A hash that gives the same number for the same text on every run and every machine, for numbers
// that end up in stored keys (qHash and std::hash are seeded per process and may differ by build).
// 64-bit FNV-1a.
quint64 fnv1a64(const QByteArray& bytes);
// Over the UTF-8 bytes of the text.
quint64 fnv1a64(const QString& text);
