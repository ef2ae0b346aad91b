#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "base/Json.h"

// The class of an account failure.
enum KVIDResponseStatus : uint64_t {
  KVIDResponseStatusLocalError = 2000,    // no reply, unreadable reply, missing parameter
  KVIDResponseStatusLoginInvalid = 2001,  // every service code but "0108"; a missing login token
  KVIDResponseStatusMutexLogin = 2002,    // signed in on another device ("0108")
};

// Every account failure: the error, the account error number and its class.
// Items are made once and then only read (the status may be set by their
// maker before handing them out); share them as std::shared_ptr.
class KVIDErrorItem {
 public:
  KVIDErrorItem() = default;

  // The ID service's error body, classified with the service's domain.
  static std::shared_ptr<KVIDErrorItem> initWithDict(const base::json& dict);
  // `businessSeverAuth`: the body came from the makers' cloud (its domain).
  static std::shared_ptr<KVIDErrorItem> initWithDictIsBusinessSeverAuth(const base::json& dict, bool businessSeverAuth);
  // A local or transport failure (status 2000); the error may be absent.
  static std::shared_ptr<KVIDErrorItem> initWithError(std::optional<base::Error> error);

  // Classifies an error body: fills code, error and, for "0108", the time of
  // the other sign-in; answers the status (not stored).
  uint64_t responseStatusWithDictIsBusinessSeverAuth(const base::json& dict, bool businessSeverAuth);

  // {"NSError": the error, "code": code} and, for status 2002 with a time of
  // the other sign-in, "mutime" and "mutime_long".
  base::json dictionary() const;
  // The dictionary as text.
  std::string description() const;

  const std::optional<base::Error>& error() const { return error_; }
  // The error's user information (the sign-in time of "0108" beside its description).
  const base::json& errorUserInfo() const;
  int64_t code() const { return code_; }
  uint64_t responseStatus() const { return responseStatus_; }
  void setResponseStatus(uint64_t status) { responseStatus_ = status; }
  const std::optional<std::string>& mutime() const { return mutime_; }
  double mutime_long() const { return mutime_long_; }

 private:
  std::optional<base::Error> error_;
  std::shared_ptr<const base::json> errorUserInfo_;
  int64_t code_ = 0;
  uint64_t responseStatus_ = 0;
  std::optional<std::string> mutime_;
  double mutime_long_ = 0;
};

using KVIDErrorItemPtr = std::shared_ptr<KVIDErrorItem>;
