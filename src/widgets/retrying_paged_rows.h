#pragma once

#include <functional>

#include "widgets/paged_list_model.h"

// Paged rows that tell their screen when a page is asked for (`onRead`, with the page's first row),
// and, while `retries`, let a page that failed be asked for again when the list is scrolled to its
// end once more (a failure the screen only reports leaves the list's "more" as it was).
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
        return retries && !parent.isValid() && !this->failure().isEmpty() && !this->isLoading() &&
               !this->isComplete() && !this->isPausing() && m_offset > 0 && m_offset == this->rowCount();
    }

protected:
    void readPage(quint64 generation, const QString& search, int offset, int limit) override {
        m_offset = offset;
        if (onRead) onRead(offset);
        PagedRowsModel<Row>::readPage(generation, search, offset, limit);
    }

private:
    int m_offset = 0;
};
