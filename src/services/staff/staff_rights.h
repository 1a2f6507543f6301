#pragma once

#include <QString>
#include <optional>

#include "services/common/books_session.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"

namespace staff_rights {

// The staff services refuse what the staff screens would not offer, before anything is read.
inline void require(const BooksSession& session, const QString& key) {
    if (!session.hasPermission || !session.hasPermission(key)) throw AppException(AppErrorHandler::kForbidden);
}

// A blank user id names nobody.
inline bool namesUser(const std::optional<QString>& userId) { return userId && !userId->trimmed().isEmpty(); }

} // namespace staff_rights
