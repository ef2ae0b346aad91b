/*
 * Builds the errors for problems found locally in headers, parameters or responses. The factories
 * differ in title and code, and all of them end in the longest one, which assembles the user info
 * and sets the shared domain.
 */
#include "cloud/email/NSErrorWebServie.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"

cloud::WSError NSErrorWebServie::wsLocalHeaderErrorMessage(const std::string& message) {
  return wsErrorWithTitleDescriptionCodeOtherInfo("local check header error", message, kWSLocalHeaderErrorCode,
                                                  base::json());
}

cloud::WSError NSErrorWebServie::wsLocalParamErrorkey(const std::string& key) {
  // The key becomes part of the message, which says that this required item cannot be empty;
  // "email" yields "email 必填项不能为空".
  return wsErrorWithTitleDescriptionCodeOtherInfo("local require parameter error",
                                                  base::stringWithFormat("%@ 必填项不能为空", key),
                                                  kWSLocalParamErrorCode, base::json());
}

cloud::WSError NSErrorWebServie::wsLocalParamErrorMessage(const std::string& message) {
  return wsErrorWithTitleDescriptionCodeOtherInfo("local check parameter error", message, kWSLocalParamErrorCode,
                                                  base::json());
}

cloud::WSError NSErrorWebServie::wsLocalResponseErrorMessage(const std::string& message) {
  return wsErrorWithTitleDescriptionCodeOtherInfo("local check response struct error", message,
                                                  kWSLocalResponseErrorCode, base::json());
}

cloud::WSError NSErrorWebServie::wsErrorWithTitleCodeOtherInfo(const std::string& title, long code,
                                                               const base::json& otherInfo) {
  // The empty description means that no failure reason entry is added by default.
  return wsErrorWithTitleDescriptionCodeOtherInfo(title, {}, code, otherInfo);
}

cloud::WSError NSErrorWebServie::wsErrorWithTitleDescriptionCodeOtherInfo(const std::string& title,
                                                                          const std::string& description, long code,
                                                                          const base::json& otherInfo) {
  base::json userInfo = base::json::object();
  // The title goes under the localized description and the detailed message under the failure
  // reason, so code showing only the description displays the general title.
  if (!title.empty()) userInfo[cloud::kLocalizedDescriptionKey] = title;
  if (!description.empty()) userInfo[cloud::kLocalizedFailureReasonKey] = description;
  // The factories above pass a null JSON value, which is not an object and adds nothing.
  if (otherInfo.is_object()) {
    // Copied last, so an entry in otherInfo replaces a title or description stored under the same
    // key.
    for (auto it = otherInfo.begin(); it != otherInfo.end(); ++it) userInfo[it.key()] = it.value();
  }
  return cloud::WSError(kWSErrorDomain, code, userInfo);
}
