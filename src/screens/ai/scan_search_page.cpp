#include "screens/ai/scan_search_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/app_theme.h"
#include "widgets/run_async.h"
#include "widgets/theme_roles.h"

template <class Record>
ScanSearchPage<Record>::ScanSearchPage(Kind kind, QWidget* parent)
    : SearchPage(kind.hint, parent), m_kind(std::move(kind)) {
    setObjectName(m_kind.objectName);
    start();
}

template <class Record>
void ScanSearchPage<Record>::rebuild(const QString& query, quint64 generation) {
    showBusy();
    runAsync(
        this, [find = m_kind.find, query] { return find(query); },
        [this, generation](AsyncResult<std::vector<Record>> result) {
            if (!isNewest(generation)) return;
            m_results.clear();
            if (result.ok()) m_results = std::move(*result.value);
            if (m_results.empty())
                showMessage(m_kind.symbol, m_kind.nothing, QString());
            else
                showRows(int(m_results.size()));
        });
}

template <class Record>
QWidget* ScanSearchPage<Record>::buildRow(int index, bool highlighted) {
    const Record& record = m_results[std::size_t(index)];
    QFrame* frame = rowFrame(highlighted);
    auto* layout = new QHBoxLayout(frame);
    auto* badge = new QLabel(m_kind.symbol, frame);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(36, 36);
    theme::setRole(badge, Role::monogram);
    layout->addWidget(badge);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* name = new QLabel(record.name, frame);
    name->setObjectName(QStringLiteral("rowTitle"));
    theme::setRole(name, Role::strong);
    text->addWidget(name);
    auto* line = new QLabel(m_kind.detail(record), frame);
    line->setObjectName(QStringLiteral("rowSubtitle"));
    theme::setRole(line, Role::caption);
    text->addWidget(line);
    layout->addLayout(text, 1);
    endRow(layout, highlighted);
    return frame;
}

template <class Record>
void ScanSearchPage<Record>::chooseRow(int index) {
    close(std::any(m_results[std::size_t(index)]));
}

template class ScanSearchPage<Product>;
template class ScanSearchPage<Supplier>;
