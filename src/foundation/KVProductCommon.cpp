/*
 * Builds the path of a file in the current user's folder below the contents root.
 */
#include "foundation/KVProductCommon.h"

#include "base/Format.h"
#include "foundation/FileHelper.h"
#include "foundation/KVUserInfo.h"
#include "foundation/detail/UserPaths.h"

std::string KVProductCommon::userHomePathWithFileName(const std::string& fileName) {
  std::string userId = KVUserInfo::defaultUserInfo()->getUserId();
  // A rejected id counts as no user, so "a.db" is appended as "/a.db".
  if (!foundation::detail::isSafeUserId(userId)) userId.clear();
  return foundation::detail::appendPathComponent(FileHelper::getContentsRootPath(),
                                                 base::stringWithFormat("%@/%@", userId, fileName));
}
