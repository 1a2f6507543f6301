#include "utils/local_time_zone.h"

#include <QFileInfo>
#include <QtGlobal>
#include <array>
#include <cstdlib>
#include <string>

namespace {

// A row seldom holds one instant only once: a bill is dated, made, completed and last changed in
// the same millisecond. Asking the C library for the zone is most of what a local date costs, so
// each thread keeps its last few, under the zone (TZ) they were made in.
class RecentMoments {
public:
    QDateTime at(qint64 millis) {
        // What was made under another zone is forgotten: a local date-time made under one zone
        // names another instant under the next.
        const char* zone = std::getenv("TZ");
        const bool sameZone = zone ? m_zoned && m_zone == zone : !m_zoned;
        if (!sameZone) {
            m_zoned = zone != nullptr;
            m_zone = zone ? zone : "";
            m_filled = 0;
            m_next = 0;
        }
        for (std::size_t i = 0; i < m_filled; ++i)
            if (m_millis[i] == millis) return m_moments[i];
        const QDateTime made = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
        m_millis[m_next] = millis;
        m_moments[m_next] = made;
        m_next = (m_next + 1) % kKept;
        if (m_filled < kKept) ++m_filled;
        return made;
    }

private:
    static constexpr std::size_t kKept = 4;
    bool m_zoned = false;
    std::string m_zone;
    std::array<qint64, kKept> m_millis{};
    std::array<QDateTime, kKept> m_moments{};
    std::size_t m_next = 0;
    std::size_t m_filled = 0;
};

} // namespace

void pinLocalTimeZone() {
#ifdef Q_OS_LINUX
    if (qEnvironmentVariableIsSet("TZ")) return;
    if (QFileInfo::exists(QStringLiteral("/etc/localtime"))) qputenv("TZ", ":/etc/localtime");
#endif
}

QDateTime localMomentAt(qint64 millis) {
    thread_local RecentMoments recent;
    return recent.at(millis);
}
