#pragma once

#include <QRegularExpression>
#include <QString>
#include <utility>

// The two ends of the first linear gradient a style sheet draws ("stop:0 #…, stop:1 #…"), both empty
// when it draws none. A sweep whose ends are one colour is a flat fill that only looks like a sweep
// in the code.
inline std::pair<QString, QString> sweepEnds(const QString& sheet) {
    static const QRegularExpression ends(
        QStringLiteral(R"(qlineargradient\([^)]*stop:\s*0\s+(#[0-9A-Fa-f]+)[^)]*stop:\s*1\s+(#[0-9A-Fa-f]+))"));
    const QRegularExpressionMatch m = ends.match(sheet);
    if (!m.hasMatch()) return {};
    return {m.captured(1).toLower(), m.captured(2).toLower()};
}
