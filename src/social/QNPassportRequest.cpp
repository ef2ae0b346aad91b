/*
 * Builds, signs and sends one HTTP exchange with a multipart or query-string payload, then sorts
 * the reply into a JSON object, a text, raw bytes or an error. The parameters live in params_,
 * which coding rewrites in place and signing extends, so both must happen before connect() reads
 * them to build the body or the address. The transport's completion reports the response first and
 * then hands the body to handleResponseData, which shows it raw, parses it with the coder kept
 * from the coding step, and ends in requestDidLoad or failedWithError. The static helpers for
 * signing, encoding and parsing touch no request state.
 */
#include "social/QNPassportRequest.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "foundation/NSStringURLCoder.h"
#include "foundation/ServiceRequests.h"
#include "platform/Console.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpTransport.h"
#include "social/PartnerNetwork.h"
#include "social/RPQNEnDecryptUtil.h"

namespace {

using Callback = QNPassportRequestDelegate::Callback;

// Holds only if validUtf8 hands the text back unchanged, so a single byte it alters or drops makes
// the whole text count as invalid.
bool isValidUtf8(std::string_view text) { return platform::graphics::validUtf8(text) == text; }

// The path of an address read as a URL: after the scheme and authority,
// before the query and fragment; "" when it has none.
std::string pathOf(const std::string& address) {
  size_t start = 0;
  if (size_t scheme = address.find("://"); scheme != std::string::npos) {
    start = address.find('/', scheme + 3);
    if (start == std::string::npos) return {};
  }
  size_t end = address.find_first_of("?#", start);
  std::string path = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return QNPassportRequest::urlDecode(path).value_or(path);
}

// Null marks a file part. Coding, signing and the query string all rely on this to pass over bytes
// and images.
const std::string* textOf(const QNPassportParamValue& value) { return std::get_if<std::string>(&value); }

}  // namespace

// Going through set() keeps keys unique here too: {a,1}, {b,2}, {a,3} ends as a=3, b=2, with "a"
// still in first place.
QNPassportParams::QNPassportParams(std::initializer_list<std::pair<std::string, std::string>> texts) {
  for (const auto& [key, value] : texts) set(key, value);
}

void QNPassportParams::set(const std::string& key, QNPassportParamValue value) {
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(key, std::move(value));
}

// The pointer leads into entries_, so it must not be kept across a set() that adds a key, which
// may move the entries.
const QNPassportParamValue* QNPassportParams::find(const std::string& key) const {
  for (const auto& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

std::optional<std::string> QNPassportParams::text(const std::string& key) const {
  const QNPassportParamValue* value = find(key);
  const std::string* text = value != nullptr ? textOf(*value) : nullptr;
  return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

QNPassportRequest::QNPassportRequest(QNPassportParams params, std::string httpMethod,
                                     std::vector<platform::net::HTTPCookie> cookies,
                                     std::weak_ptr<QNPassportRequestDelegate> delegate, std::string requestURL)
    : url_(std::move(requestURL)),
      httpMethod_(std::move(httpMethod)),
      httpCookies_(std::move(cookies)),
      params_(std::move(params)),
      delegate_(std::move(delegate)) {}

// Ownership by a shared_ptr is a precondition of connect(), which calls shared_from_this(); a
// request built on the stack would throw there.
std::shared_ptr<QNPassportRequest> QNPassportRequest::requestWithParamsHttpMethodCookiesDelegateRequestURL(
    QNPassportParams params, std::string httpMethod, std::vector<platform::net::HTTPCookie> cookies,
    std::weak_ptr<QNPassportRequestDelegate> delegate, std::string requestURL) {
  return std::make_shared<QNPassportRequest>(std::move(params), std::move(httpMethod), std::move(cookies),
                                             std::move(delegate), std::move(requestURL));
}

void QNPassportRequest::cryptWithCoderAndSignWithSecurity(std::shared_ptr<RPEnDecryptCoder> coder,
                                                          const std::optional<std::string>& security) {
  if (coder) {
    cryptCoder_ = coder;
    // The loop walks a copy because set() overwrites the live entry, while `text` points at the
    // value being coded.
    const std::vector<QNPassportParams::Entry> snapshot = params_.entries();
    for (const auto& [key, value] : snapshot) {
      const std::string* text = textOf(value);
      if (key == "signature" || text == nullptr) continue;
      std::optional<std::string> coded = coder->encryptString(*text);
      if (coded && !coded->empty()) params_.set(key, *coded);
    }
  }
  // Signing comes after coding, so the signature covers the values in the form they are sent.
  // Changing a parameter after this point would leave "signature" out of step with the payload.
  if (security && !security->empty()) {
    std::optional<std::string> signature =
        generateSignatureWithMethodRequestUrlParamsSecurity(httpMethod_, url_, params_, security);
    if (signature && !signature->empty()) params_.set("signature", *signature);
  }
}

std::optional<std::string> QNPassportRequest::generateSignatureWithMethodRequestUrlParamsSecurity(
    const std::optional<std::string>& method, const std::optional<std::string>& requestUrl,
    const QNPassportParams& params, const std::optional<std::string>& security) {
  if (!security || security->empty()) {
    platform::Console::write("security is not nullable");
    return std::nullopt;
  }
  std::vector<std::string> pieces;
  if (method && !method->empty()) {
    std::string upper = *method;
    // The unsigned char parameter matters: toupper is undefined for the negative values a plain
    // char can hold.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    pieces.push_back(upper);
  }
  if (requestUrl && !requestUrl->empty()) pieces.push_back(pathOf(*requestUrl));
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& [key, value] : params.entries()) {
    if (const std::string* text = textOf(value)) texts.emplace_back(key, *text);
  }
  // Keys are unique in QNPassportParams, so comparing keys alone gives one definite order,
  // whatever order the parameters were set in.
  std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, value] : texts) pieces.push_back(key + "=" + value);
  pieces.push_back(*security);
  std::string joined;
  for (size_t i = 0; i < pieces.size(); ++i) joined += (i == 0 ? "" : "&") + pieces[i];
  return RPQNEnDecryptUtil::buildSHA1AndBase64(joined);
}

std::string QNPassportRequest::serializeURLParamsHttpMethod(const std::string& url, const QNPassportParams& params,
                                                            const std::string& httpMethod) {
  const char* separator = url.find('?') != std::string::npos ? "&" : "?";
  std::string pairs;
  for (const auto& [key, value] : params.entries()) {
    const std::string* text = textOf(value);
    if (text == nullptr) {
      if (httpMethod == "GET") platform::Console::write("can not use GET to upload a file");
      continue;
    }
    if (!pairs.empty()) pairs += "&";
    pairs += key + "=" + urlEncode(*text);
  }
  return url + separator + pairs;
}

std::string QNPassportRequest::urlEncode(std::string_view text) {
  return NSStringURLCoder::encodeToPercentEscapeString(std::string(text));
}

std::optional<std::string> QNPassportRequest::urlDecode(std::string_view text) {
  return foundation::percentDecodeLenient(text);
}

std::optional<std::string> QNPassportRequest::getParamValueFromUrlParamName(const std::string& url,
                                                                            const std::string& name) {
  size_t query = url.find('?');
  if (query == std::string::npos) return std::nullopt;
  std::string_view rest(url);
  rest = rest.substr(query + 1);
  // Without a "#", find returns npos and substr keeps the whole rest; the cut at "&" below works
  // the same way.
  rest = rest.substr(0, rest.find('#'));
  while (!rest.empty()) {
    size_t end = rest.find('&');
    std::string_view pair = rest.substr(0, end);
    size_t equals = pair.find('=');
    if (pair.substr(0, equals) == name) {
      if (equals == std::string_view::npos) return std::string();
      return urlDecode(pair.substr(equals + 1));
    }
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  return std::nullopt;
}

// Text fields are written first and file parts are held back until after them, whatever their
// order in params_. After each text field the body ends with an open boundary line, so the next
// part can start at once with its headers.
std::string QNPassportRequest::generatePostBody(bool* hasFile) const {
  const std::string boundary = kBoundary;
  std::string body;
  appendUTF8BodyDataString(body, "--" + boundary + "\r\n");
  // Pointers are enough here: the method is const and params_ does not change while they are in
  // use.
  std::vector<const QNPassportParams::Entry*> files;
  for (const auto& entry : params_.entries()) {
    const std::string* text = textOf(entry.second);
    if (text == nullptr) {
      files.push_back(&entry);
      continue;
    }
    appendUTF8BodyDataString(body,
                             "Content-Disposition: form-data; name=\"" + entry.first + "\"\r\n\r\n" + *text + "\r\n");
    appendUTF8BodyDataString(body, "--" + boundary + "\r\n");
  }
  if (hasFile != nullptr) *hasFile = !files.empty();
  if (files.empty()) {
    // The fields travel in the body alone, so it is closed as a whole form.
    body.replace(body.size() - 2, 2, "--\r\n");
    return body;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& [key, value] = *files[i];
    appendUTF8BodyDataString(body, "Content-Disposition: form-data; name=\"" + key + "\"; filename=\"file\"\r\n");
    if (const auto* image = std::get_if<std::shared_ptr<const platform::graphics::Image>>(&value)) {
      appendUTF8BodyDataString(body, "Content-Type: image/png\r\nContent-Transfer-Encoding: binary\r\n\r\n");
      // A null image, or one that yields no PNG data, still gets its headers and an empty content,
      // so the form stays well formed.
      if (*image) body += (*image)->pngData().valueOr("");
    } else {
      // Texts were sorted out above and images just now, so bytes are the one alternative left and
      // std::get cannot throw.
      const auto& bytes = std::get<base::Bytes>(value);
      appendUTF8BodyDataString(body, "Content-Type: content/unknown\r\nContent-Transfer-Encoding: binary\r\n\r\n");
      body.append(bytes.begin(), bytes.end());
    }
    // Between files the boundary line stays open for the next part; after the last one the
    // trailing "--" closes the form.
    appendUTF8BodyDataString(body,
                             i + 1 < files.size() ? "\r\n--" + boundary + "\r\n" : "\r\n--" + boundary + "--\r\n");
  }
  return body;
}

bool QNPassportRequest::delegateImplements(Callback callback) const {
  auto delegate = delegate_.lock();
  return delegate && delegate->implements(callback);
}

// A second call does nothing, so a request object serves one exchange and a repeat needs a new
// one.
void QNPassportRequest::connect() {
  if (connected_) return;
  connected_ = true;
  // Taken before the first callback, so a delegate that drops its own reference in requestLoading
  // does not destroy the request midway. The completion's copy then keeps it alive until the reply
  // is in.
  auto self = shared_from_this();
  if (delegateImplements(Callback::requestLoading)) delegate_.lock()->requestLoading(*this);

  platform::net::HttpRequest request;
  request.method = httpMethod_;
  request.timeoutSeconds = kTimeoutSeconds;
  request.maxBodyBytes = kMaxReplyBytes;
  // The comparison is exact: only "POST" in upper case gets a body, and any other method sends its
  // text parameters in the address.
  if (httpMethod_ == "POST") {
    request.url = url_;
    bool hasFile = false;
    request.body = generatePostBody(&hasFile);
    request.headers.emplace_back("Content-Type", std::string("multipart/form-data; boundary=") + kBoundary);
  } else {
    request.url = serializeURLParamsHttpMethod(url_, params_, httpMethod_);
  }
  if (!httpCookies_.empty()) {
    // Added to the jar's cookies for the address, not in their place.
    std::vector<platform::net::HTTPCookie> cookies =
        platform::net::CookieStorage::sharedHTTPCookieStorage().cookiesForURL(request.url);
    cookies.insert(cookies.end(), httpCookies_.begin(), httpCookies_.end());
    request.headers.emplace_back("Cookie", platform::net::CookieStorage::cookieHeaderForCookies(cookies));
  }
  std::shared_ptr<platform::net::HttpTransport> transport =
      transport_ ? transport_ : social::PartnerNetwork::passportTransport();
  transport
      ->dataTask(std::move(request),
                 [self](const platform::net::HttpResponse& response, const std::optional<base::Error>& error) {
                   // A transport error goes straight to the failure callback, with no response or
                   // raw body reported. Otherwise the HTTP status is passed on but not examined
                   // here, so the body is parsed whatever the status.
                   if (error) {
                     self->connectionDidFailWithError(*error);
                     return;
                   }
                   self->connectionDidReceiveResponse(response);
                   self->handleResponseData(response.body);
                 })
      ->resume();
}

void QNPassportRequest::connectionDidReceiveResponse(const platform::net::HttpResponse& response) {
  if (delegateImplements(Callback::didReceiveResponse)) delegate_.lock()->requestDidReceiveResponse(*this, response);
}

void QNPassportRequest::connectionDidFailWithError(const base::Error& error) {
  failedWithError(social::PartnerError::fromError(error));
}

void QNPassportRequest::failedWithError(const social::PartnerError& error) {
  if (delegateImplements(Callback::didFailWithError)) delegate_.lock()->requestDidFailWithError(this, error);
}

void QNPassportRequest::handleResponseData(const std::string& data) {
  if (delegateImplements(Callback::didLoadRawResponse)) delegate_.lock()->requestDidLoadRawResponse(*this, data);
  // The raw body has been delivered by now, so a delegate that wants neither outcome spares the
  // parsing.
  if (!delegateImplements(Callback::didLoad) && !delegateImplements(Callback::didFailWithError)) return;
  Parsed parsed = parseJsonResponseError(data, cryptCoder_.get());
  if (parsed.error) {
    failedWithError(*parsed.error);
    return;
  }
  // Asked again because a delegate may implement didFailWithError alone: a good reply is then
  // parsed to look for an error and dropped here.
  if (!delegateImplements(Callback::didLoad)) return;
  if (parsed.result) {
    delegate_.lock()->requestDidLoad(*this, *parsed.result);
  } else {
    // Neither an error nor a result means the body was not valid UTF-8, so its bytes are passed on
    // untouched.
    delegate_.lock()->requestDidLoad(*this, base::Bytes(data.begin(), data.end()));
  }
}

// With no coder, "&&&START&&&{"code":0,"a":1}" loses its 11-character marker and yields the
// object, the same reply with "code":7 yields an error of code 7, and "{}" yields the text "{}".
QNPassportRequest::Parsed QNPassportRequest::parseJsonResponseError(const std::string& data, RPEnDecryptCoder* coder) {
  Parsed parsed;
  // The check is on the bytes as received, before the coder sees them; leaving both members empty
  // tells handleResponseData to deliver raw bytes.
  if (!isValidUtf8(data)) return parsed;
  std::string text = data;
  if (coder != nullptr) text = coder->decryptString(text).value_or("");
  if (size_t marker = text.find(kMarker); marker != std::string::npos) {
    text.erase(0, marker + std::string_view(kMarker).size());
  }
  base::json reply = base::parseJson(text);
  if (reply.is_object() && !reply.empty()) {
    auto code = reply.find("code");
    if (code != reply.end()) {
      std::optional<long> whole = social::replyCodeOf(*code);
      if (!whole) {
        // The description is added to a copy of the reply, so the error still carries the fields
        // the server sent.
        base::json info = reply;
        info[social::PartnerError::kLocalizedDescriptionKey] = "the reply's code is not a whole number";
        parsed.error = social::PartnerError(kErrorDomain, kErrorMalformedReply, info);
        return parsed;
      }
      if (*whole != 0) {
        parsed.error = formErrorUserInfo(*whole, reply);
        return parsed;
      }
    }
    parsed.result = std::move(reply);
    return parsed;
  }
  // Holds the decoded text after the marker was cut, not the body as received. Being a
  // std::string, it selects the text alternative of the variant rather than being converted to
  // JSON.
  parsed.result = text;
  return parsed;
}

social::PartnerError QNPassportRequest::formErrorUserInfo(long code, const base::json& userInfo) {
  return social::PartnerError(kErrorDomain, code, userInfo);
}
