#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "services/common/books_session.h"

// A name customers asked for that the catalogue does not hold, as the suggestions screen lists it.
struct ProductSuggestion {
    qint64 id = 0;
    QString suggestedName;
    qint64 requestCount = 1;
    QDateTime lastSeenAt;
};

// The open product suggestions of the signed-in user's shop (the empty vendor id when nobody is
// signed in), and the ways they are closed: dismissed (which can be taken back) or added to the
// catalogue. Every operation needs the open vendor database and fails with the not-initialized
// message without one.
class ProductSuggestionService {
public:
    explicit ProductSuggestionService(BooksSession session);

    // Most asked for first, then the latest request.
    std::vector<ProductSuggestion> getActiveSuggestions();
    qint64 countActiveSuggestions();
    void dismiss(qint64 id);
    // The dismissal taken back; when the name was asked for again meanwhile, its new open row takes
    // over the requests. Gives the id of the open row that holds them, or none when there was
    // nothing to take back.
    std::optional<qint64> undoDismiss(qint64 id);
    void markAddedToInventory(qint64 id);
    // One more request for a name the shop does not sell: counted on its open suggestion (the name
    // compared trimmed, ignoring case), or a new one with the quantity and unit as asked.
    void recordRequest(const QString& name, double quantity, const QString& unit);
    struct Request {
        QString name;
        double quantity = 0;
        QString unit;
    };
    // Each request recorded as `recordRequest` does, all of them or, when one fails, none: asked
    // again, no name is counted twice.
    void recordRequests(const std::vector<Request>& requests);

private:
    BooksSession m_session;
};
