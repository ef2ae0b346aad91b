#pragma once

#include <memory>
#include <string>

#include "base/Json.h"

// What a successful sign-up or sign-in hands back: the fields of the redirect
// query. `access` is the credential the sign-in at the ID service takes.
class KVUSAuthToken {
 public:
  KVUSAuthToken() = default;
  // From the keys "expiration", "access", "state", "region" and "sub"; missing
  // keys leave their fields empty. "expiration" is read as a number (a text is
  // read as far as it is one).
  static std::shared_ptr<KVUSAuthToken> initWithDictionary(const base::json& dictionary);

  const std::string& sub() const { return sub_; }
  void setSub(std::string sub) { sub_ = std::move(sub); }
  const std::string& state() const { return state_; }
  void setState(std::string state) { state_ = std::move(state); }
  const std::string& access() const { return access_; }
  void setAccess(std::string access) { access_ = std::move(access); }
  const std::string& region() const { return region_; }
  void setRegion(std::string region) { region_ = std::move(region); }
  double expiration() const { return expiration_; }
  void setExpiration(double expiration) { expiration_ = expiration; }

 private:
  std::string sub_;
  std::string state_;
  std::string access_;
  std::string region_;
  double expiration_ = 0;
};

using KVUSAuthTokenPtr = std::shared_ptr<KVUSAuthToken>;
