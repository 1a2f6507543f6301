/*
 * Replaces Qt's message handler for the lifetime of one object and keeps each message's text,
 * whatever its type. The handler is a static function, so it finds the object through a shared
 * pointer. One static mutex guards that pointer and the lines, as messages may come from several
 * threads. There is one such pointer, so captures must not overlap.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the debug output written while it lives, so tests can check what was (not) logged.
class LogCapture {
public:
    LogCapture() {
        QMutexLocker lock(&s_mutex);
        s_active = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        QMutexLocker lock(&s_mutex);
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const {
        QMutexLocker lock(&s_mutex);
        return m_lines;
    }
    bool contains(const QString& text) const {
        const QStringList all = lines();
        for (const QString& line : all)
            if (line.contains(text)) return true;
        return false;
    }
    QString joined() const { return lines().join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        QMutexLocker lock(&s_mutex);
        // The text is not passed on to the previous handler.
        if (s_active) s_active->m_lines.append(message);
    }

    static inline QMutex s_mutex;
    static inline LogCapture* s_active = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};
