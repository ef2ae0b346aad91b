/*
 * Builds account errors; the parameter error goes through the general constructor.
 */
#include "cloud/account/NSErrorKVID.h"

#include "base/Format.h"

base::Error NSErrorKVID::kvID_ErrorWithTitleDescriptionCode(const std::string& title, const std::string& description,
                                                            long code) {
  // The title becomes the domain; code precedes the message here.
  return base::Error{title, code, description};
}

base::Error NSErrorKVID::kvID_LocalParamErrorkey(const std::string& key) {
  // Key "app_name" gives "app_name 必填项不能为空".
  return kvID_ErrorWithTitleDescriptionCode("local require parameter error",
                                            base::stringWithFormat("%@ 必填项不能为空", key), kKVIDLocalParamErrorCode);
}
