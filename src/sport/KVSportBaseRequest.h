#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Error.h"
#include "base/Json.h"
#include "cloud/account/KVIDErrorItem.h"

namespace platform::net {
class HttpTask;
}

class KVSportBaseRequest;

enum KVSportRequestMethod : uint64_t {
  KVSportRequestMethodGET = 0,
  KVSportRequestMethodPOST = 1,
  KVSportRequestMethodPUT = 2,
  KVSportRequestMethodDELETE = 3,
  KVSportRequestMethodPATCH = 4,
};

// Told of the outcome when a request has no completion; on the main queue.
class KVSportBaseRequestDelegate {
 public:
  virtual ~KVSportBaseRequestDelegate();
  virtual void requestDidFinished(const std::shared_ptr<KVSportBaseRequest>& request);
  virtual void requestDidFailedError(const std::shared_ptr<KVSportBaseRequest>& request, const base::Error& error);
};

// The base of every run service request: it describes itself through the
// overridable operations, obtains the app token, hands itself to the run
// network client and reads the reply envelope. Made with std::make_shared.
//
// Threads: load() from any thread. The reply and the subclass handlers run on
// the client's reply queue; the completion (or the delegate) runs once on the
// main queue, then is cleared. Nothing is ever sent twice.
//
// Envelope: "code" 1 success, 103001 app token refused (verified with the ID
// service), an explicit 0 an account failure, any other number a server
// error. A reply without an integer "code" is a server error too: only an
// explicit 0 may sign the user out.
class KVSportBaseRequest : public std::enable_shared_from_this<KVSportBaseRequest> {
 public:
  using CompleteHandle =
      std::function<void(const std::shared_ptr<KVSportBaseRequest>& request, const std::optional<base::Error>& error)>;

  KVSportBaseRequest();
  virtual ~KVSportBaseRequest();
  KVSportBaseRequest(const KVSportBaseRequest&) = delete;
  KVSportBaseRequest& operator=(const KVSportBaseRequest&) = delete;

  virtual std::string className() const { return "KVSportBaseRequest"; }
  // The run service host (ends with "/").
  virtual std::string baseUrl() const;
  // The absolute path; none in the base.
  virtual std::optional<std::string> apiName() const;
  // The host's scheme and authority, the path, then "?r=<device id>&t=<ms>";
  // composed at each load and kept until that load's reply is handled.
  virtual std::string requestUrlString();
  virtual uint64_t requestMethod() const { return KVSportRequestMethodGET; }
  virtual std::optional<base::Error> requestLocalCheckHeaderFieldValidity() const { return std::nullopt; }
  virtual std::optional<base::json> requestDefaultHeaderFieldValueDictionary() const;
  // 600 naming "r" without a device identifier, "source" without a source.
  virtual std::optional<base::Error> requestLocalCheckParamValidity() const;
  // {"source": source}.
  virtual base::json requestParamDictionary() const;
  virtual std::string apiVersion() const { return "0.0"; }
  virtual double timeoutInterval() const { return -1; }

  void load();
  void loadWithComplateHandle(CompleteHandle handle);
  // Cancels the running task and lets the client forget the request.
  void cancel();

  // The client's answer: the body, or the transport error.
  void complateHandleWithDataError(const std::optional<std::string>& data, const std::optional<base::Error>& error);
  virtual void handleError(const std::optional<base::Error>& error);
  // The subclass reads the reply's "data" here (on the reply queue); an error
  // it answers (a reply of the wrong shape) fails the request instead.
  virtual std::optional<base::Error> handleWithDictionary(const base::json& data);
  virtual std::optional<base::Error> handleWithArray(const base::json& data);
  virtual std::optional<base::Error> handleSucessWithoutData();
  // Announces an account failure ("network_invalidate_auth_notification" for
  // statuses 2001 and 2002).
  virtual void getApptokenError(const KVIDErrorItemPtr& error);
  // "method:%luurl:%@version:%@".
  std::string uniqueIdentifier();

  std::weak_ptr<KVSportBaseRequestDelegate> delegate;
  std::optional<std::string> apptoken;
  std::optional<std::string> source;

  std::shared_ptr<platform::net::HttpTask> task() const;
  void setTask(std::shared_ptr<platform::net::HttpTask> task);
  // The parsed envelope of the last reply (null before one).
  base::json responseJson() const;

 private:
  void finish(const std::optional<base::Error>& error);

  mutable std::mutex mutex_;  // guards the fields below
  std::optional<std::string> url_;
  std::shared_ptr<platform::net::HttpTask> task_;
  std::shared_ptr<const base::json> responseJson_;
  CompleteHandle completeHandle_;
};
