#pragma once

#include <QJsonObject>
#include <functional>

#include "models/vendor.h"
#include "services/merge/change_application.h"

// The merge of the shop profile ("vendors") from the cloud and other terminals, by the one order of
// versions. A written profile re-runs the hub election of the shop's network once it is committed;
// in every case the profile now held is handed to the taxonomy hydration that follows the change set.
struct ShopProfileMerge {
    using Now = std::function<QDateTime()>;

    static QByteArray canonicalText(const Vendor& vendor);
    // `hydrate` puts a profile on the pending hydration list; `reelect` re-runs the hub election.
    static ChangeApplication::Applier applier(std::function<void(const Vendor&)> hydrate,
                                              std::function<void()> reelect);
};
