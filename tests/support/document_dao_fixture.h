#pragma once

// A vendor database opened in a temporary folder for the tests of the document and party
// access objects, with the debug lines written while a test runs.

#include <QMutex>
#include <QStringList>
#include <gtest/gtest.h>

#include "database/app_database.h"
#include "support/fixtures.h"

namespace document_daos {

inline const QString kVendor = QStringLiteral("VEND-1");
inline const QString kOtherVendor = QStringLiteral("VEND-2");

// Collects what qDebug() writes while it lives.
class DebugLines {
public:
    DebugLines() {
        QMutexLocker lock(&mutex());
        active() = this;
        m_previous = qInstallMessageHandler(&DebugLines::handle);
    }
    ~DebugLines() {
        QMutexLocker lock(&mutex());
        qInstallMessageHandler(m_previous);
        active() = nullptr;
    }
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;

    QStringList take() {
        QMutexLocker lock(&mutex());
        QStringList out;
        out.swap(m_lines);
        return out;
    }

private:
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static DebugLines*& active() {
        static DebugLines* a = nullptr;
        return a;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        QMutexLocker lock(&mutex());
        if (active()) active()->m_lines.append(message);
    }

    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

class DocumentDaoTest : public ::testing::Test {
protected:
    Database& conn() { return db.connection(); }

    TempFolder folder;
    AppDatabase db{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; }};
    DebugLines debugLines;
};

inline QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

// "k0000", "k0001", ...: ids that sort in the order they are made.
inline QString numbered(const QString& prefix, int i) { return prefix + QString::number(i).rightJustified(4, u'0'); }

} // namespace document_daos
