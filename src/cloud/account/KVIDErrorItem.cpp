/*
 * Turns a service error body or a local error into one item holding a code, an error and a status
 * class. Both dictionary factories go through responseStatusWithDictIsBusinessSeverAuth(), which
 * looks the code text up in a fixed table, fills the fields and returns the status for the factory
 * to store. dictionary() and description() then render the finished item.
 */
#include "cloud/account/KVIDErrorItem.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "cloud/account/detail/JsonValues.h"

namespace {

// `text` is compared exactly, so "101" does not match "0101". `code` becomes the item's own number
// and `errorCode` the one inside its error; they differ only for "0105".
struct CodeRow {
  const char* text;
  int64_t code;
  long errorCode;
  const char* description;
  uint64_t status;
};

// The ID service's error codes. "0104" has no row of its own; "0105" carries
// 2001 in its error while the item's code stays 105.
constexpr CodeRow kCodeTable[] = {
    {"0100", 100, 100, "Invalid request data, e.g., null required data or wrong data format (0100)",
     KVIDResponseStatusLoginInvalid},
    {"0101", 101, 101, "Invalid app_name(0101)", KVIDResponseStatusLoginInvalid},
    {"0102", 102, 102, "Invalid app_token (0102)", KVIDResponseStatusLoginInvalid},
    {"0103", 103, 103, "Invalid verification code (0103)", KVIDResponseStatusLoginInvalid},
    {"0105", 105, 2001, "Invalid login_token (0105)", KVIDResponseStatusLoginInvalid},
    {"0106", 106, 106, "Three party verification failure (0106)", KVIDResponseStatusLoginInvalid},
    {"0107", 107, 107, "Registration failure (0107)", KVIDResponseStatusLoginInvalid},
    {"0108", 108, 108, "Mutex login failure (0108)", KVIDResponseStatusMutexLogin},
};

const base::json& emptyObject() {
  // Allocated once and never deleted, so references handed out stay valid even while the program's
  // statics are being destroyed.
  static const base::json* empty = new base::json(base::json::object());
  return *empty;
}

}  // namespace

std::shared_ptr<KVIDErrorItem> KVIDErrorItem::initWithDict(const base::json& dict) {
  return initWithDictIsBusinessSeverAuth(dict, false);
}

std::shared_ptr<KVIDErrorItem> KVIDErrorItem::initWithDictIsBusinessSeverAuth(const base::json& dict,
                                                                              bool businessSeverAuth) {
  auto item = std::make_shared<KVIDErrorItem>();
  item->responseStatus_ = item->responseStatusWithDictIsBusinessSeverAuth(dict, businessSeverAuth);
  return item;
}

std::shared_ptr<KVIDErrorItem> KVIDErrorItem::initWithError(std::optional<base::Error> error) {
  auto item = std::make_shared<KVIDErrorItem>();
  // An absent error leaves the code at 0, and the status set below is then the only sign of
  // failure.
  item->code_ = error ? error->code : 0;
  item->error_ = std::move(error);
  item->responseStatus_ = KVIDResponseStatusLocalError;
  return item;
}

uint64_t KVIDErrorItem::responseStatusWithDictIsBusinessSeverAuth(const base::json& dict, bool businessSeverAuth) {
  using cloud::detail::member;
  const base::json* codeValue = member(dict, "error_code");
  // "code" is consulted only when "error_code" is missing or null; an unknown "error_code" does
  // not fall through to it.
  if (codeValue == nullptr || codeValue->is_null()) codeValue = member(dict, "code");
  std::optional<std::string> codeText = cloud::detail::textValue(codeValue);
  // The domain is the only thing `businessSeverAuth` changes; the table and the status are the
  // same for both sources.
  const std::string domain = businessSeverAuth ? "BusinessSever ID Error" : "ID System Remote Error";

  const CodeRow* row = nullptr;
  for (const CodeRow& candidate : kCodeTable) {
    if (codeText && *codeText == candidate.text) row = &candidate;
  }
  base::json userInfo = base::json::object();
  uint64_t status = KVIDResponseStatusLoginInvalid;
  if (row != nullptr) {
    code_ = row->code;
    error_ = base::Error{domain, row->errorCode, row->description};
    status = row->status;
  } else {
    // A code outside the table, such as "0104", still gives a usable item: its number is read from
    // the text, the message becomes "Unkown Error Code (0104)" and the status stays 2001. With no
    // code at all the number is 0.
    code_ = codeText ? cloud::detail::integerValueOfText(*codeText) : 0;
    std::string description = codeText ? base::stringWithFormat("Unkown Error Code (%@)", *codeText)
                                       : base::stringWithFormat("Unkown Error Code (%@)", nullptr);
    error_ = base::Error{domain, static_cast<long>(code_), description};
  }
  userInfo["NSLocalizedDescription"] = error_->message;
  if (row != nullptr && row->status == KVIDResponseStatusMutexLogin) {
    mutime_ = cloud::detail::textValue(member(dict, "mutime"));
    mutime_long_ = cloud::detail::doubleValue(member(dict, "mutime_long"));
    // The sign-in time is passed on only when both forms are present; a text without a non-zero
    // number is left out, and dictionary() applies the same test.
    if (mutime_ && mutime_long_ != 0) {
      userInfo["mutime"] = *mutime_;
      userInfo["mutime_long"] = mutime_long_;
    }
  }
  errorUserInfo_ = std::make_shared<const base::json>(std::move(userInfo));
  return status;
}

const base::json& KVIDErrorItem::errorUserInfo() const { return errorUserInfo_ ? *errorUserInfo_ : emptyObject(); }

base::json KVIDErrorItem::dictionary() const {
  base::json dict = base::json::object();
  if (error_) {
    base::json error = {{"domain", error_->domain}, {"code", error_->code}, {"message", error_->message}};
    if (errorUserInfo_ && !errorUserInfo_->empty()) error["userInfo"] = *errorUserInfo_;
    dict["NSError"] = std::move(error);
  }
  dict["code"] = code_;
  // Reads the stored status, so a maker that replaces 2002 through setResponseStatus() also drops
  // the time from this output.
  if (responseStatus_ == KVIDResponseStatusMutexLogin && mutime_ && mutime_long_ != 0) {
    dict["mutime_long"] = mutime_long_;
    dict["mutime"] = *mutime_;
  }
  return dict;
}

std::string KVIDErrorItem::description() const { return base::stringWithFormat("%@", dictionary()); }
