/*
 * Builds the errors for an empty required parameter or header; both share one message format and
 * differ in domain and code.
 */
#include "sport/NSErrorKVSport.h"

#include "base/Format.h"

base::Error kvSport_LocalParamErrorkey(const std::string& name) {
  return kvSport_ErrorWithTitleDescriptionCode(
      kKVSportLocalParamErrorDomain, base::stringWithFormat("%@ 必填项不能为空", name), kKVSportLocalParamErrorCode);
}

base::Error kvSport_LocalHeaderErrorKey(const std::string& name) {
  return kvSport_ErrorWithTitleDescriptionCode(
      kKVSportLocalHeaderErrorDomain, base::stringWithFormat("%@ 必填项不能为空", name), kKVSportLocalHeaderErrorCode);
}

// The argument order changes here: base::Error takes the code before the description.
base::Error kvSport_ErrorWithTitleDescriptionCode(const std::string& title, const std::string& description, long code) {
  return base::Error{title, code, description};
}
