/*
 * Answers on the spot, before request() returns, with one status per permission.
 */
#include "utils/permission_requester.h"

void DesktopPermissionRequester::request(const std::vector<AppPermission>& permissions, Done done) {
    PermissionAnswer answer;
    answer.statuses.assign(permissions.size(), PermissionStatus::granted);
    done(answer);
}
