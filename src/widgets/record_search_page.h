#pragma once

#include <vector>

#include "config/app_router.h"
#include "widgets/billing_search_page.h"

namespace billing {

// A search page whose answer is a list of records: it keeps the newest answer (`m_results`, filled
// by its rebuild, as `showFound` does), and the row chosen closes the page with its record.
template <class Record>
class RecordSearchPage : public SearchPage, public ClosesWith<Record> {
public:
    const std::vector<Record>& results() const { return m_results; }

protected:
    using SearchPage::SearchPage;

    void chooseRow(int index) override {
        if (index >= 0 && size_t(index) < m_results.size()) this->finish(m_results[size_t(index)]);
    }

    std::vector<Record> m_results;
};

} // namespace billing
