#pragma once

#include <string>

#include "base/Error.h"

// The sport engine's errors: the domain is the title, the message the
// failure reason (empty when there is none).
inline constexpr const char* kKVSportLocalParamErrorDomain = "local require parameter error";
inline constexpr const char* kKVSportLocalHeaderErrorDomain = "local require header error";
inline constexpr const char* kKVSportRemoteServerErrorDomain = "remote server error";
inline constexpr long kKVSportLocalParamErrorCode = 600;
inline constexpr long kKVSportLocalHeaderErrorCode = 601;
// A reply envelope without an integer "code".
inline constexpr long kKVSportMissingCode = -1;

// 600, "<name> 必填项不能为空".
base::Error kvSport_LocalParamErrorkey(const std::string& name);
// 601, "<name> 必填项不能为空".
base::Error kvSport_LocalHeaderErrorKey(const std::string& name);
base::Error kvSport_ErrorWithTitleDescriptionCode(const std::string& title, const std::string& description, long code);
