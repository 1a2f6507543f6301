/*
 * Holds a short key for this terminal in memory, guarded by a mutex. take() reads it from the
 * preferences or draws it and tells whether it still has to be written, store() writes it, and
 * init() runs both and lets go of the key if the write throws. Static functions reach the
 * installed instance and fall back to a fixed text without one.
 */
#include "utils/terminal_id.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRandomGenerator>

#include "utils/preferences.h"

namespace {

std::atomic<TerminalId*> g_current{nullptr};

} // namespace

TerminalId::TerminalId(Preferences& preferences, Draw draw) : m_preferences(preferences), m_draw(std::move(draw)) {
    if (!m_draw) m_draw = [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); };
}

void TerminalId::init() {
    if (!take()) return;
    try {
        store();
    } catch (...) {
        // Drawn and stored as one step: a key that could not be stored is not held either.
        QMutexLocker lock(&m_mutex);
        m_key.reset();
        m_unstored = false;
        throw;
    }
}

bool TerminalId::take() {
    QMutexLocker lock(&m_mutex);
    // A second take() before store() still answers true, so the pending write is not lost.
    if (m_key) return m_unstored;
    if (const auto stored = m_preferences.getString(kPreferenceKey)) {
        m_key = *stored;
        return false;
    }
    QString drawn;
    // The draw must return 0 to 35, the indexes of the alphabet's 36 characters.
    for (int i = 0; i < 3; ++i) drawn += kAlphabet.at(m_draw(int(kAlphabet.size())));
    m_key = drawn;
    m_unstored = true;
    return true;
}

void TerminalId::store() {
    QMutexLocker lock(&m_mutex);
    if (!m_key || !m_unstored) return;
    m_preferences.setString(kPreferenceKey, *m_key);
    // Cleared only after the write returned, so a store() that threw can be called again.
    m_unstored = false;
    qDebug().noquote() << "TerminalId: ✓ new terminal key " + *m_key;
}

std::optional<QString> TerminalId::key() const {
    QMutexLocker lock(&m_mutex);
    return m_key;
}

QString TerminalId::keyOrUnknown() const { return key().value_or(kUnknown); }

TerminalId* TerminalId::setCurrent(TerminalId* instance) { return g_current.exchange(instance); }

TerminalId* TerminalId::current() { return g_current.load(); }

QString TerminalId::currentKeyOrUnknown() {
    const TerminalId* instance = current();
    return instance ? instance->keyOrUnknown() : kUnknown;
}
