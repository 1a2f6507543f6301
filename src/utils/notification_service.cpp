/*
 * Answers an admin message with a plain show(), whatever its text.
 */
#include "utils/notification_service.h"

void NotificationService::showAdminMessage(const QString&) { show(); }
