#pragma once

#include <QString>

// Where a scan screen stands: choosing the photo (with the last error, if any), waiting for the
// reading, or checking and editing what was read. Every scan screen starts at pick.
enum class ScanPhase { pick = 0, scanning = 1, review = 2 };

// The phase a stored index stands for: 2 and above review, 1 scanning, anything else pick.
inline ScanPhase scanPhaseAt(int index) {
    if (index >= 2) return ScanPhase::review;
    return index == 1 ? ScanPhase::scanning : ScanPhase::pick;
}

// "ScanPhase.pick" and so on, for debug output only.
inline QString scanPhaseName(ScanPhase phase) {
    switch (phase) {
    case ScanPhase::pick:
        return QStringLiteral("ScanPhase.pick");
    case ScanPhase::scanning:
        return QStringLiteral("ScanPhase.scanning");
    case ScanPhase::review:
        return QStringLiteral("ScanPhase.review");
    }
    return QString();
}
