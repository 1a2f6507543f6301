#pragma once

#include <functional>

#include "widgets/paged_list_model.h"

// Paged rows that tell their screen when a page is asked for (`onRead`, with the page's first row),
// and, while `retries`, let a page that failed be asked for again when the list is scrolled to its
// end once more (a failure the screen only reports leaves the list's "more" as it was). Only a
// scroll after the failure asks again: the view also looks for more rows after every change of its
// geometry, and the failure's own message and spinner change it, so the page would otherwise be
// read again and again, failing each time, for as long as the list stays at its end.
template <class Row>
class RetryingPagedRows : public PagedRowsModel<Row> {
public:
    using PagedRowsModel<Row>::PagedRowsModel;

    std::function<void(int offset)> onRead;
    bool retries = true;
    // The first row of the page asked for last.
    int readingFrom() const { return m_offset; }

    bool canFetchMore(const QModelIndex& parent = {}) const override {
        if (PagedRowsModel<Row>::canFetchMore(parent)) return true;
        return retries && m_scrolledSinceRead && !parent.isValid() && !this->failure().isEmpty() &&
               !this->isLoading() && !this->isComplete() && !this->isPausing() && m_offset > 0 &&
               m_offset == this->rowCount();
    }
    void viewScrolled() override {
        PagedRowsModel<Row>::viewScrolled();
        m_scrolledSinceRead = true;
    }

protected:
    void readPage(quint64 generation, const QString& search, int offset, int limit) override {
        m_offset = offset;
        m_scrolledSinceRead = false;
        if (onRead) onRead(offset);
        PagedRowsModel<Row>::readPage(generation, search, offset, limit);
    }

private:
    int m_offset = 0;
    bool m_scrolledSinceRead = false;
};
