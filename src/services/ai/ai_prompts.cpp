/*
 * Hands out prompt texts read from Qt resources, each kept in memory after its first successful
 * load.
 */
#include "services/ai/ai_prompts.h"

#include <QFile>

#include "utils/app_exception.h"

namespace {

QString load(const QString& name) {
    QFile file(QStringLiteral(":/ai/prompts/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("The AI prompt %1 is missing from this build.").arg(name));
    return QString::fromUtf8(file.readAll());
}

} // namespace

namespace AiPrompts {

QString saleList() {
    // If load throws, the static stays uninitialised and the next call tries again. Threads that
    // arrive during the first load wait for it.
    static const QString text = load(QStringLiteral("sale_list.txt"));
    return text;
}

QString productLabel() {
    static const QString text = load(QStringLiteral("product_label.txt"));
    return text;
}

QString purchaseBill() {
    static const QString text = load(QStringLiteral("purchase_bill.txt"));
    return text;
}

} // namespace AiPrompts
