/*
 * Passes an administrator message on to show(), which does nothing here.
 */
#include "services/shell/notification_service.h"

void NotificationService::showAdminMessage(const QString&) { show(); }
