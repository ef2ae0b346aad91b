#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/Error.h"
#include "base/Json.h"
#include "base/Result.h"
#include "cloud/account/KVIDErrorItem.h"

class KVIDBaseRequest;

// Method numbers of the ID service and e-mail account requests.
enum KVIDRequestMethod : uint64_t {
  KVIDRequestMethodGET = 0,
  KVIDRequestMethodPOST = 1,
  KVIDRequestMethodPUT = 2,
  KVIDRequestMethodDELETE = 3,
  KVIDRequestMethodPATCH = 4,
};

// Told of a request's end when it has no completion block; both calls come on
// the main queue and either may be left as the no-op.
class KVIDBaseRequestDelegate {
 public:
  virtual ~KVIDBaseRequestDelegate();
  virtual void requestDidFinished(const std::shared_ptr<KVIDBaseRequest>& request);
  virtual void requestDidFailedError(const std::shared_ptr<KVIDBaseRequest>& request, const KVIDErrorItemPtr& error);
};

// The base of every ID service request: its path, method, parameters and
// local check, and the reading of its reply. Requests are made with
// std::make_shared (the client keeps them alive while they run).
//
// A request may be started from any thread. The reply is read on the ID
// client's reply queue (handleWithDictionary: included); the completion block,
// or the delegate, is called once on the main queue, with no error item on
// success.
class KVIDBaseRequest : public std::enable_shared_from_this<KVIDBaseRequest> {
 public:
  using CompleteHandle =
      std::function<void(const std::shared_ptr<KVIDBaseRequest>& request, const KVIDErrorItemPtr& error)>;

  virtual ~KVIDBaseRequest();

  // The points a request overrides.
  virtual std::string apiName() const;
  // apiName resolved against customHostName, else the client's base address.
  virtual std::string requestUrlString() const;
  virtual uint64_t requestMethod() const;
  virtual std::optional<base::Error> requestLocalCheckHeaderFieldValidity() const;
  virtual std::optional<base::json> requestDefaultHeaderFieldValueDictionary() const;
  // The error naming the first required parameter that is missing or empty.
  virtual std::optional<base::Error> requestLocalCheckParamValidity();
  // {"os_version": the application's short version} plus the request's own.
  virtual base::json requestParamDictionary();
  virtual std::string apiVersion() const;
  // The request's class name, which names its task.
  virtual std::string className() const = 0;

  void load();
  void loadWithComplateHandle(CompleteHandle handle);
  void cancel();

  // Turns the reply (or the transport's error) into success or an error item.
  void complateHandleWithDataError(const std::optional<std::string>& data, const std::optional<base::Error>& error);
  virtual void handleError(const KVIDErrorItemPtr& errorItem);
  // Reads a successful body into the out fields. A body that lacks what the
  // request needs is an error (the request then stores nothing).
  virtual base::Status handleWithDictionary(const base::json& body);

  std::string description() const;

  std::weak_ptr<KVIDBaseRequestDelegate> delegate() const;
  void setDelegate(std::weak_ptr<KVIDBaseRequestDelegate> delegate);
  std::string customHostName() const;
  void setCustomHostName(const std::string& host);
  base::json responseJson() const;
  CompleteHandle completeHandle() const;
  void setCompleteHandle(CompleteHandle handle);
  std::string taskIdentifier() const;

 protected:
  KVIDBaseRequest();
  // The local parameter error for the first (key, value) whose value is empty.
  static std::optional<base::Error> firstMissing(
      std::initializer_list<std::pair<const char*, const std::string*>> required);
  // A reply that lacks what the request needs: an unreadable reply.
  static base::Error replyFormatError(const std::string& what);

 private:
  friend class KVIDNetWorkClient;
  // Set by the client before the task starts, so it is there when the reply is.
  void setTaskIdentifier(const std::string& requestId);
  void deliver(const KVIDErrorItemPtr& errorItem);

  mutable std::mutex mutex_;  // guards every field below
  std::weak_ptr<KVIDBaseRequestDelegate> delegate_;
  std::string customHostName_;
  std::shared_ptr<const base::json> responseJson_;
  CompleteHandle completeHandle_;
  std::string taskIdentifier_;
};

// The platform's domain and code for data that is not in the expected format.
inline constexpr const char* kKVIDReplyErrorDomain = "NSCocoaErrorDomain";
inline constexpr long kKVIDReplyFormatErrorCode = 3840;
