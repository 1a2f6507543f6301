#pragma once

#include <QAbstractListModel>
#include <functional>
#include <utility>

// A list whose next page the view asks for as its end comes into sight, for a statement that reads
// its period a page at a time: the screen's `fetch` starts the read, and the page that arrives (or
// the read's end without one) lets the view ask again. One fetch runs at a time.
class FetchingListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // A page asked for did not come (it failed, or the period changed): it may be asked again.
    void fetchEnded() { m_fetching = false; }
    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && m_more && !m_fetching && m_fetch;
    }
    void fetchMore(const QModelIndex& parent) override {
        if (!canFetchMore(parent)) return;
        m_fetching = true;
        m_fetch();
    }

protected:
    void setFetcher(std::function<void()> fetch) { m_fetch = std::move(fetch); }
    // Whether the period has entries past those listed; no fetch runs from here on.
    void setMore(bool more) {
        m_more = more;
        m_fetching = false;
    }
    bool more() const { return m_more; }

private:
    std::function<void()> m_fetch;
    bool m_more = false;
    bool m_fetching = false;
};
