#pragma once

#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

class Preferences;

// The three-character terminal key that every record id made on this terminal carries. It is loaded
// or drawn once by init() and never changes afterwards.
class TerminalId {
public:
    static inline const QString kPreferenceKey = QStringLiteral("terminal_key");
    static inline const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    static inline const QString kUnknown = QStringLiteral("UNK");

    // Picks an index below the bound; the default is a general-purpose generator.
    using Draw = std::function<int(int bound)>;

    explicit TerminalId(Preferences& preferences, Draw draw = {});

    // Loads the stored key, or draws and stores a new one. Does nothing once a key is held and
    // stored. Preference failures are not caught.
    void init();
    // init() in two steps, so that a first start need not wait for the preference's write before
    // its first screen: take() loads the stored key, or draws one and holds it (every id made from
    // then on carries it) and says that it is yet to be stored; store() writes it, before anything
    // made with it is kept (nothing is, before a sign-in). A key store() fails to write stays held.
    bool take();
    void store();
    // The key, or none before init().
    std::optional<QString> key() const;
    // The key, or "UNK" before init(): what record ids carry.
    QString keyOrUnknown() const;

    // The process-wide terminal key that record-id builders read. The application context installs
    // its instance; with none installed, ids carry "UNK". Returns the instance it replaces.
    static TerminalId* setCurrent(TerminalId* instance);
    static TerminalId* current();
    static QString currentKeyOrUnknown();

private:
    Preferences& m_preferences;
    Draw m_draw;
    mutable QMutex m_mutex;
    std::optional<QString> m_key;
    bool m_unstored = false; // m_key was drawn and is not in the preferences yet
};
