#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QScrollArea;
class QToolButton;

// What the sync screen shows: the engine's transfer state, the pending count, the cloud's news,
// the counters heard on the LAN (in the order of the peer table) and the signed-in shop.
struct SyncScreenState {
    struct Peer {
        QString userName; // empty when its presence carried none
        QString host;
        int port = 0;
    };
    bool isSyncing = false;
    bool isRestoringArchive = false;
    bool hasPendingRecords = false;
    qint64 pendingRecordCount = 0;
    bool hasCloudUpdates = false;
    QList<Peer> peers;
    QString vendorId;
};

// The terminal's synchronisation state on one read-only page: the header, the two status cards,
// the automatic cloud operations and the LAN's other terminals. Its one action, the refresh in the
// title bar, asks the engine for its status (also once on opening); the page is rebuilt whenever
// the engine says its state changed.
class SyncScreen : public QWidget {
    Q_OBJECT
public:
    struct Source {
        // The state now; cheap, on the GUI thread.
        std::function<SyncScreenState()> read;
        // The full status refresh; blocking, so it runs off the GUI thread.
        std::function<void()> refresh;
    };

    static inline const QString kTitle = QStringLiteral("Synchronization Center");
    static inline const QString kRefreshTooltip = QStringLiteral("Refresh Status");

    explicit SyncScreen(Source source, QWidget* parent = nullptr);

    // "Terminal ID: " + the first eight characters of the vendor id in upper case + the subnet.
    static QString terminalLine(const QString& vendorId);
    // A status refresh is running (a second one is not started meanwhile).
    bool isRefreshing() const { return m_refreshing; }

public Q_SLOTS:
    // Reads the state again and lays the page out from it.
    void rebuild();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshStatus();
    QWidget* header(const SyncScreenState& state);
    QWidget* statusGrid(const SyncScreenState& state);
    QWidget* cloudOperations(const SyncScreenState& state);
    QWidget* localNetwork(const SyncScreenState& state);

    Source m_source;
    QToolButton* m_refresh = nullptr;
    QScrollArea* m_scroll = nullptr;
    bool m_refreshedOnOpening = false;
    bool m_refreshing = false;
};
