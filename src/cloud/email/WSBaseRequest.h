#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "base/Json.h"
#include "cloud/email/WSError.h"
#include "platform/net/HttpTypes.h"

class WSBaseRequest;
class WSMultipartFormData;

// Method numbers of the e-mail account requests.
enum WSRequestMethod : uint64_t {
  WSRequestMethodGET = 0,
  WSRequestMethodPOST = 1,
  WSRequestMethodPUT = 2,
  WSRequestMethodDELETE = 3,
  WSRequestMethodPATCH = 4,
};

// Told of a request's end when it has no completion block. Both operations
// are optional: the defaults do nothing.
class WSRequestDelegate {
 public:
  virtual ~WSRequestDelegate();
  virtual void requestDidFinished(const std::shared_ptr<WSBaseRequest>& request);
  virtual void requestDidFailedError(const std::shared_ptr<WSBaseRequest>& request, const cloud::WSError& error);
};

// The base of a request of the e-mail account request engine (WSNetWorkClient):
// where it goes, how, with which checks, headers and parameters, and how its
// reply is judged. Requests are made with std::make_shared and are one-shot:
// configured, loaded once, answered once.
//
// Threads: load() may be called from any thread; the checks, the
// configuration and the building run on it, and a local failure reaches
// handlerResponseObjectErrorUrlResponse at once on that thread. Replies reach
// it on the main thread. The dictionaries belong to the thread that configures
// and loads the request; the other fields may be read from any thread.
class WSBaseRequest : public std::enable_shared_from_this<WSBaseRequest> {
 public:
  using CompleteHandle =
      std::function<void(const std::shared_ptr<WSBaseRequest>& request, const std::optional<cloud::WSError>& error)>;
  using ConstructingBodyBlock = std::function<void(WSMultipartFormData& formData)>;

  // Writes "<class name> dealloc" to the console.
  virtual ~WSBaseRequest();
  WSBaseRequest(const WSBaseRequest&) = delete;
  WSBaseRequest& operator=(const WSBaseRequest&) = delete;

  // --- the points concrete requests override (configuration and checks call
  // the base first).
  // WSNetWorkConfig::baseURL of the shared settings.
  virtual std::string baseUrl() const;
  virtual std::string apiName() const;
  virtual uint64_t requestMethod() const;
  // True: redirects are followed. False: a redirect reply is the answer (a
  // failing status carrying its "Location").
  virtual bool shouldPerformHTTPRedirection() const;
  virtual std::optional<cloud::WSError> requestLocalCheckHeaderFieldValidity();
  // Empties headerDictionary; overrides then add their fields.
  virtual void requestDefaultHeaderFieldConfiguration();
  virtual std::optional<cloud::WSError> requestLocalCheckParameterValidity();
  // Empties parameterDictionary; overrides then add their parameters.
  virtual void requestParameterConfiguration();
  // A block makes the request a multipart form whose parts it appends.
  virtual ConstructingBodyBlock constructingBodyBlock() const;
  // Bytes sent as the raw body (without a body block).
  virtual std::optional<base::Bytes> requestCustomUploadData() const;
  virtual std::string apiVersion() const;
  // Seconds; 0 or less means the session's 60 s.
  virtual double timeoutInterval() const;
  // The least number of seconds between two starts of this request object.
  virtual double requestTTL() const;
  // Judges the reply and dispatches it; overrides call the base last, which
  // drops the completion block and the delegate. Success: the body, no error,
  // the response. A failure: nothing, the error (a failing status carries the
  // reply inside it), nothing.
  virtual void handlerResponseObjectErrorUrlResponse(const std::optional<base::Bytes>& responseObject,
                                                     const std::optional<cloud::WSError>& error,
                                                     const std::optional<platform::net::HttpResponse>& urlResponse);

  // Clears resultObject, then starts through the shared engine.
  void load();
  void loadWithComplateHandle(CompleteHandle handle);
  // Cancels the running task and drops the block and the delegate, so the
  // caller hears nothing afterwards.
  void cancel();
  void breakCircularReference();

  // apiName resolved (RFC 3986) against baseUrl, or baseUrl itself when
  // apiName is empty; computed on first use and kept.
  std::string requestUrlString();
  void setRequestUrlString(const std::string& urlString);

  // The request's class name, for task names and console lines.
  const std::string& className() const { return className_; }

  // Created empty on first use.
  std::map<std::string, std::string>& headerDictionary();
  void setHeaderDictionary(std::map<std::string, std::string> headers);
  // A JSON object, created empty on first use.
  base::json& parameterDictionary();
  void setParameterDictionary(const base::json& parameters);

  std::weak_ptr<WSRequestDelegate> delegate() const;
  void setDelegate(std::weak_ptr<WSRequestDelegate> delegate);
  CompleteHandle completeHandle() const;
  void setCompleteHandle(CompleteHandle handle);
  std::any resultObject() const;
  void setResultObject(std::any result);
  // The request id while it runs; "" when it did not start.
  std::string taskIdentifier() const;
  void setTaskIdentifier(const std::string& taskIdentifier);

 protected:
  explicit WSBaseRequest(std::string className);

 private:
  const std::string className_;
  std::unique_ptr<std::map<std::string, std::string>> headerDictionary_;
  std::unique_ptr<base::json> parameterDictionary_;

  mutable std::mutex mutex_;  // guards every field below
  std::weak_ptr<WSRequestDelegate> delegate_;
  CompleteHandle completeHandle_;
  std::any resultObject_;
  std::string taskIdentifier_;
  std::optional<std::string> requestUrlString_;
};
