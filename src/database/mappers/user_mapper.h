#pragma once

#include "database/tables/user_tables.h"
#include "models/user.h"

// The login account and its `users` row. The permission keys are kept as a JSON array of texts.
struct UserMapper {
    // Every column but the row id. The role is written in lower case, the one form roles are
    // compared in, whatever case a form or a peer handed it in.
    static UsersCompanion toCompanion(const User& user);
};

struct UserRowMapper {
    // A permission text that cannot be read gives an account without permission keys; the rest of
    // the row is read as stored.
    static User toModel(const UserRow& row);
};
