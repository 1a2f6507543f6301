#pragma once

#include <QJsonObject>
#include <functional>

#include "models/user.h"
#include "services/merge/change_application.h"

// The merge of the shop's login accounts ("users"). The driver takes them only from the cloud or
// from a peer whose user is unrestricted. A winning version keeps the stored password hash when it
// carries an empty one. When it stores the signed-in user as blocked, inactive or deleted, that
// user is signed out once the record is committed; the merge does not wait for it.
struct UserMerge {
    static ChangeApplication::Applier userApplier();
    // The password hash is left out: an empty one means "unchanged", not another version.
    static QByteArray canonicalText(const User& user);
};
