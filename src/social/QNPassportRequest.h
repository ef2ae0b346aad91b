#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/Bytes.h"
#include "base/Json.h"
#include "platform/net/CookieStorage.h"
#include "social/PartnerError.h"

namespace platform::graphics {
class Image;
}
namespace platform::net {
class HttpTransport;
struct HttpResponse;
}  // namespace platform::net

class QNPassportRequest;

// A parameter value: a text, or a file part (a byte block or an image, POST
// only). Numbers travel as their text.
using QNPassportParamValue = std::variant<std::string, base::Bytes, std::shared_ptr<const platform::graphics::Image>>;

// Parameters in their own order; a key is held once (setting it again
// replaces the value in place).
class QNPassportParams {
 public:
  using Entry = std::pair<std::string, QNPassportParamValue>;
  QNPassportParams() = default;
  QNPassportParams(std::initializer_list<std::pair<std::string, std::string>> texts);

  void set(const std::string& key, QNPassportParamValue value);
  const QNPassportParamValue* find(const std::string& key) const;
  // The text under `key`; none when absent or a file part.
  std::optional<std::string> text(const std::string& key) const;
  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<Entry> entries_;
};

// The parameter coder's place: no coder is implemented here, so coding stays
// dormant; the interface keeps the slot.
class RPEnDecryptCoder {
 public:
  virtual ~RPEnDecryptCoder() = default;
  virtual std::optional<std::string> encryptString(const std::string& text) = 0;
  virtual std::optional<std::string> decryptString(const std::string& text) = 0;
};

// What a loaded reply became: the JSON object, the reply as text (not JSON,
// not an object, or an empty object), or the raw bytes (not UTF-8).
using QNPassportResult = std::variant<base::json, std::string, base::Bytes>;

// Receives a request's outcome. Every callback is optional: only those that
// implements() names are called, in this order: requestLoading when it
// starts; requestDidReceiveResponse with the reply's status and headers;
// requestDidLoadRawResponse with the body; then at most one of
// requestDidFailWithError and requestDidLoad. A failure raised without a
// request (a missing session) comes with a null request. Main thread.
class QNPassportRequestDelegate {
 public:
  enum class Callback { requestLoading, didReceiveResponse, didFailWithError, didLoad, didLoadRawResponse };

  virtual ~QNPassportRequestDelegate() = default;
  virtual bool implements(Callback callback) const = 0;
  virtual void requestLoading(QNPassportRequest& /*request*/) {}
  virtual void requestDidReceiveResponse(QNPassportRequest& /*request*/,
                                         const platform::net::HttpResponse& /*response*/) {}
  virtual void requestDidFailWithError(QNPassportRequest* /*request*/, const social::PartnerError& /*error*/) {}
  virtual void requestDidLoad(QNPassportRequest& /*request*/, const QNPassportResult& /*result*/) {}
  virtual void requestDidLoadRawResponse(QNPassportRequest& /*request*/, const std::string& /*data*/) {}
};

// One HTTP exchange of the passport client with the partner's services:
// optionally coded and signed with the session security, sent with the
// process's cookies (and any given ones, added to them), the reply's marker
// "&&&START&&&" stripped, its JSON parsed and a non-zero "code" turned into an
// error of "QNPassportErrorDomain" with the reply as user information.
//
// A GET carries its text parameters in the address. A POST carries them in a
// multipart body only (boundary kBoundary, closed, with its content type), so
// no password or code travels in an address. Replies may take 60 s and 1 MB;
// the server's certificate is checked as the platform checks every one.
//
// Make, optionally cryptWithCoderAndSignWithSecurity, then connect once; the
// request keeps itself alive until its outcome is delivered, and holds its
// delegate weakly (a delegate gone hears nothing). Main thread.
class QNPassportRequest : public std::enable_shared_from_this<QNPassportRequest> {
 public:
  static constexpr const char* kBoundary = "805rmcasrtnndzzm8856g75e37g5eu0sh8446ir7380i20h";
  static constexpr const char* kMarker = "&&&START&&&";
  static constexpr double kTimeoutSeconds = 60;
  static constexpr size_t kMaxReplyBytes = size_t{1} << 20;
  static constexpr const char* kErrorDomain = "QNPassportErrorDomain";
  // A reply whose "code" is there but is no whole number.
  static constexpr long kErrorMalformedReply = -101;

  static std::shared_ptr<QNPassportRequest> requestWithParamsHttpMethodCookiesDelegateRequestURL(
      QNPassportParams params, std::string httpMethod, std::vector<platform::net::HTTPCookie> cookies,
      std::weak_ptr<QNPassportRequestDelegate> delegate, std::string requestURL);

  // Codes the text parameters (but "signature") with the coder, when there
  // is one, then signs them with `security` when it is a non-empty text,
  // under "signature".
  void cryptWithCoderAndSignWithSecurity(std::shared_ptr<RPEnDecryptCoder> coder,
                                         const std::optional<std::string>& security);
  // Sends over the passport session (social::PartnerNetwork) unless a
  // transport was set.
  void connect();
  void setTransport(std::shared_ptr<platform::net::HttpTransport> transport) { transport_ = std::move(transport); }

  const std::string& url() const { return url_; }
  const std::string& httpMethod() const { return httpMethod_; }
  const std::vector<platform::net::HTTPCookie>& httpCookies() const { return httpCookies_; }
  const QNPassportParams& params() const { return params_; }
  const std::shared_ptr<RPEnDecryptCoder>& cryptCoder() const { return cryptCoder_; }
  std::shared_ptr<QNPassportRequestDelegate> delegate() const { return delegate_.lock(); }

  // The signature: Base64 SHA-1 over the pieces joined with "&": the method
  // in upper case, the address's decoded path (both when given), "key=value"
  // for each text parameter sorted by key (byte order, values unescaped),
  // and the security last. None without a security (console line "security
  // is not nullable").
  static std::optional<std::string> generateSignatureWithMethodRequestUrlParamsSecurity(
      const std::optional<std::string>& method, const std::optional<std::string>& requestUrl,
      const QNPassportParams& params, const std::optional<std::string>& security);
  // The address with "?" (or "&" when it has a query) and the text
  // parameters as "key=value", values percent-encoded; file parts are left
  // out (for a GET with the console line "can not use GET to upload a file").
  static std::string serializeURLParamsHttpMethod(const std::string& url, const QNPassportParams& params,
                                                  const std::string& httpMethod);
  // UTF-8 bytes with letters, digits and "-._~" kept, every other byte as
  // "%XX" in upper case.
  static std::string urlEncode(std::string_view text);
  // Every "%XX" to its byte ("+" and a "%" without two hex digits stay);
  // none when the result is not UTF-8.
  static std::optional<std::string> urlDecode(std::string_view text);
  // The decoded value of one query parameter of `url`; none when absent.
  static std::optional<std::string> getParamValueFromUrlParamName(const std::string& url, const std::string& name);

  // The multipart body; `hasFile` tells whether a file part is in it.
  std::string generatePostBody(bool* hasFile) const;
  static void appendUTF8BodyDataString(std::string& body, std::string_view text) { body.append(text); }

  struct Parsed {
    std::optional<QNPassportResult> result;  // none: nothing came of it (an error, or bytes not UTF-8)
    std::optional<social::PartnerError> error;
  };
  // The reply's bytes as parsed: UTF-8 text (decoded by the coder when there
  // is one) with everything up to the first marker dropped, then JSON; a
  // non-empty object with a non-zero "code" is an error with that code (a
  // "code" that is no whole number: kErrorMalformedReply); any other object
  // is the result; what is not a non-empty JSON object is the text itself.
  static Parsed parseJsonResponseError(const std::string& data, RPEnDecryptCoder* coder);
  static social::PartnerError formErrorUserInfo(long code, const base::json& userInfo);

  // Reply handling, called by the transport's completion.
  void handleResponseData(const std::string& data);
  void failedWithError(const social::PartnerError& error);

  // Private to the factory.
  QNPassportRequest(QNPassportParams params, std::string httpMethod, std::vector<platform::net::HTTPCookie> cookies,
                    std::weak_ptr<QNPassportRequestDelegate> delegate, std::string requestURL);

 private:
  void connectionDidReceiveResponse(const platform::net::HttpResponse& response);
  void connectionDidFailWithError(const base::Error& error);
  bool delegateImplements(QNPassportRequestDelegate::Callback callback) const;

  std::string url_;
  std::string httpMethod_;
  std::vector<platform::net::HTTPCookie> httpCookies_;
  QNPassportParams params_;
  std::shared_ptr<RPEnDecryptCoder> cryptCoder_;
  std::weak_ptr<QNPassportRequestDelegate> delegate_;
  std::shared_ptr<platform::net::HttpTransport> transport_;
  bool connected_ = false;
};
