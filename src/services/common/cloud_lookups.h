#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "models/invoice.h"
#include "services/common/historical_journal_source.h"
#include "utils/ordered_json.h"

// Single requests to the cloud that other domains make through the sync engine: the history older
// than the terminal keeps (reports, books), invoices that are not on this terminal (sales returns),
// and the chat's relay. The engine registers itself in the application context; none registered
// means no cloud at all. Every call is blocking, never on the GUI thread, and never throws: a
// failure is none (or false, or an empty poll) and the caller decides what to show.
class CloudLookups : public HistoricalJournalSource {
public:
    struct ChatPoll {
        QList<QJsonObject> messages;
        std::optional<QString> serverTime;
    };

    // The invoices the cloud finds for `query`; none when there is no token or no list came back.
    virtual std::optional<QList<Invoice>> searchRemoteInvoices(const QString& query) = 0;
    // One invoice's change-set record.
    virtual std::optional<QJsonObject> fetchRemoteInvoice(const QString& invoiceId) = 0;
    // Relays one chat record; true only when the cloud accepted it (200, 202 or 204).
    virtual bool cloudUploadChatMessage(const OrderedJson& message) = 0;
    // The chat records since `since` (ISO-8601 UTC) and the cloud's time for the next poll.
    virtual ChatPoll cloudPollChat(const QString& since) = 0;
};
