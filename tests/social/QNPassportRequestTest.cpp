/*
 * Tests a passport request from its parts up to a whole exchange. The first tests call address
 * coding, signing, body building and reply parsing directly. The exchange tests connect a request
 * to CannedTransport, which keeps the HttpRequest and queues a prepared answer on the main queue.
 * That answer arrives only when runUntilIdle drains the queue, so a test can inspect or change
 * things between connect and the outcome. RecordingDelegate turns callbacks into lines of text, so
 * that one comparison covers both their order and their content.
 */
#include "social/QNPassportRequest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/HttpTransport.h"
#include "social/RPQNEnDecryptUtil.h"
#include "support/partner/PartnerCloud.h"

namespace {

using tarlin::test::cookie;
using namespace std::string_literals;
using platform::net::HttpRequest;
using platform::net::HttpResponse;
using Callback = QNPassportRequestDelegate::Callback;
using Lines = std::vector<std::string>;

const std::string kBoundary = QNPassportRequest::kBoundary;

// Answers every request with a canned reply on the main queue, keeping what was sent.
class CannedTransport : public platform::net::HttpTransport {
 public:
  std::vector<HttpRequest> sent;
  HttpResponse reply{"", 200, {}, ""};
  // When set, this wins over the reply: the completion gets an empty HttpResponse together with
  // the error.
  std::optional<base::Error> failure;

  std::shared_ptr<platform::net::HttpTask> dataTask(HttpRequest request, Completion completion) override {
    sent.push_back(request);
    // Reply and failure are copied when the task is made, so changing the members for the next
    // request does not touch one already under way.
    auto answer = [reply = reply, failure = failure, completion](uint64_t) {
      // Going through the queue keeps the completion from running inside the call that starts the
      // answer, which is what leaves a request in flight until the queue is drained.
      platform::mainQueue().async([=] { completion(failure ? HttpResponse{} : reply, failure); });
    };
    return std::make_shared<platform::net::HttpTask>(sent.size(), std::move(request), answer, [](uint64_t) {});
  }
};

// Writes each callback it implements as a line.
class RecordingDelegate : public QNPassportRequestDelegate {
 public:
  explicit RecordingDelegate(std::set<Callback> callbacks = {Callback::requestLoading, Callback::didReceiveResponse,
                                                             Callback::didFailWithError, Callback::didLoad,
                                                             Callback::didLoadRawResponse})
      : callbacks_(std::move(callbacks)) {}
  // The callbacks below do not consult this set. One that is called without having been declared
  // therefore still adds a line and fails the comparison.
  bool implements(Callback callback) const override { return callbacks_.count(callback) != 0; }
  void requestLoading(QNPassportRequest&) override { lines.push_back("loading"); }
  void requestDidReceiveResponse(QNPassportRequest&, const HttpResponse& response) override {
    lines.push_back("response " + std::to_string(response.status));
  }
  void requestDidFailWithError(QNPassportRequest*, const social::PartnerError& error) override {
    lines.push_back("fail " + error.domain() + " " + std::to_string(error.code()));
  }
  void requestDidLoad(QNPassportRequest&, const QNPassportResult& result) override {
    // The result is a variant, so at most one of these three checks matches.
    if (auto* object = std::get_if<base::json>(&result)) lines.push_back("load object " + object->dump());
    if (auto* text = std::get_if<std::string>(&result)) lines.push_back("load text " + *text);
    if (auto* bytes = std::get_if<base::Bytes>(&result)) lines.push_back("load bytes " + std::to_string(bytes->size()));
  }
  void requestDidLoadRawResponse(QNPassportRequest&, const std::string& data) override {
    lines.push_back("raw " + data);
  }
  Lines lines;

 private:
  std::set<Callback> callbacks_;
};

// A coder that marks what it codes; "keep" codes to nothing, so the value stays.
class MarkingCoder : public RPEnDecryptCoder {
 public:
  std::optional<std::string> encryptString(const std::string& text) override {
    return text == "keep" ? std::nullopt : std::optional<std::string>("<" + text + ">");
  }
  // Drops everything up to and including the first bar: "coded|x" becomes "x". Without a bar, find
  // gives npos, adding 1 wraps to 0, and the text stays whole. It does not undo encryptString.
  std::optional<std::string> decryptString(const std::string& text) override { return text.substr(text.find('|') + 1); }
};

// Hashes with the same helper the request is expected to match, so the signing tests pin down the
// text that gets signed; the digest itself is checked in PassportDigestsTest.cpp.
std::string signatureOver(const std::string& text) { return RPQNEnDecryptUtil::buildSHA1AndBase64(text).value(); }

TEST(QNPassportRequestTest, SerializesTextParametersIntoTheAddress) {
  struct Case {
    std::string url;
    QNPassportParams params;
    std::string address;
  };
  // An address without a query gets a "?" even when there is nothing to add, and one that has a
  // query is continued with "&". Parameters keep the order they were given in, here "k" before
  // "a", unlike in the signature. Escaping works on UTF-8 bytes, writes a space as %20 and leaves
  // only unreserved characters such as "-._~" as they are.
  const Case cases[] = {
      {"https://h/p?x=1", {{"k", "v w"}}, "https://h/p?x=1&k=v%20w"},
      {"https://h/p", {}, "https://h/p?"},
      {"https://h/p", {{"k", "a&b=c"}, {"a", "1"}}, "https://h/p?k=a%26b%3Dc&a=1"},
      {"https://h/p", {{"n", "\xc3\xa9-._~"}}, "https://h/p?n=%C3%A9-._~"},
      {"https://h/p",
       {{"all", "!*'();:@&=+$,/?%#[]"}},
       "https://h/p?all=%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QNPassportRequest::serializeURLParamsHttpMethod(c.url, c.params, "GET"), c.address) << c.url;
  }
  // File parts never go into an address; a GET says why.
  QNPassportParams files{{"a", "1"}};
  files.set("file", base::Bytes{1, 2});
  auto console = platform::Console::capture();
  EXPECT_EQ(QNPassportRequest::serializeURLParamsHttpMethod("https://h/p", files, "POST"), "https://h/p?a=1");
  // The console is looked at between the two calls, so the line found afterwards can only come
  // from the GET.
  EXPECT_TRUE(console.lines().empty());
  EXPECT_EQ(QNPassportRequest::serializeURLParamsHttpMethod("https://h/p", files, "GET"), "https://h/p?a=1");
  EXPECT_EQ(console.lines(), Lines{"can not use GET to upload a file"});
}

TEST(QNPassportRequestTest, DecodesEscapesIntoUtf8Only) {
  struct Case {
    std::string text;
    std::optional<std::string> decoded;
  };
  // A plus sign stays a plus, and a broken escape such as "%4" or "%zz" stays as written. An
  // escape that is well formed but yields bytes that are not UTF-8, such as a lone %C3, makes the
  // whole answer empty.
  const Case cases[] = {
      {"a%20b+c", "a b+c"}, {"%C3%A9", "\xc3\xa9"}, {"%e4%BD%a0", "\xe4\xbd\xa0"}, {"100%", "100%"}, {"%4", "%4"},
      {"%zz", "%zz"},       {"%C3", std::nullopt},  {"%FF", std::nullopt},         {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(QNPassportRequest::urlDecode(c.text), c.decoded) << c.text;
  EXPECT_EQ(QNPassportRequest::urlDecode(QNPassportRequest::urlEncode("\x01 \xe4\xbd\xa0&=")), "\x01 \xe4\xbd\xa0&=");

  // Pairs must be split before they are decoded: "x%26y" decoded first would break at its
  // ampersand and give only "x". The fragment must be cut off first too, or the last pair would be
  // named "bare#code" and "bare" would not be found. A name without "=" has an empty value, while
  // an absent name has none.
  const std::string url = "https://h/p?a=1&code=x%26y&empty=&bare#code=frag";
  EXPECT_EQ(QNPassportRequest::getParamValueFromUrlParamName(url, "code"), "x&y");
  EXPECT_EQ(QNPassportRequest::getParamValueFromUrlParamName(url, "empty"), "");
  EXPECT_EQ(QNPassportRequest::getParamValueFromUrlParamName(url, "bare"), "");
  EXPECT_EQ(QNPassportRequest::getParamValueFromUrlParamName(url, "frag"), std::nullopt);
  EXPECT_EQ(QNPassportRequest::getParamValueFromUrlParamName("https://h/p", "a"), std::nullopt);
}

TEST(QNPassportRequestTest, SignsTheMethodPathSortedParametersAndSecurity) {
  struct Case {
    std::optional<std::string> method;
    std::optional<std::string> url;
    QNPassportParams params;
    std::string signedText;
  };
  // The pieces are the upper-cased method, the decoded path, the parameters and the security,
  // joined by "&". The address's own query and fragment are left out, so x=9 does not appear.
  // Parameters are sorted by byte value, which puts "Zed" before "a", and are signed unescaped. A
  // method or address that is missing or empty drops out with its ampersand, so the last case
  // signs just "S".
  const Case cases[] = {
      {"GET",
       "https://open.h/user/profile?x=9#f",
       {{"token", "T"}, {"clientId", "C"}},
       "GET&/user/profile&clientId=C&token=T&S"},
      {std::nullopt, std::nullopt, {{"nonce", "0"}}, "nonce=0&S"},
      {"post", "https://h/p", {{"b", "2"}, {"a", "1"}, {"Zed", "3"}}, "POST&/p&Zed=3&a=1&b=2&S"},
      // No path: an empty piece, so two ampersands in a row.
      {"GET", "https://h", {{"k", "v"}}, "GET&&k=v&S"},
      {"GET", "https://h/a%20b", {{"k", "a&b=c"}}, "GET&/a b&k=a&b=c&S"},
      {"", "", {}, "S"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QNPassportRequest::generateSignatureWithMethodRequestUrlParamsSecurity(c.method, c.url, c.params, "S"),
              signatureOver(c.signedText))
        << c.signedText;
  }
  auto console = platform::Console::capture();
  // Without a security there is no signature at all, not one made over the remaining pieces.
  EXPECT_EQ(QNPassportRequest::generateSignatureWithMethodRequestUrlParamsSecurity("GET", "https://h/p", {}, ""),
            std::nullopt);
  EXPECT_EQ(console.lines(), Lines{"security is not nullable"});
}

TEST(QNPassportRequestTest, CodesThenSignsTheParametersInPlace) {
  auto request = QNPassportRequest::requestWithParamsHttpMethodCookiesDelegateRequestURL(
      {{"a", "1"}, {"signature", "old"}, {"b", "keep"}}, "GET", {}, {}, "https://h/p");
  // Coding has to come before signing, since the signature covers the coded values: the text holds
  // a=<1>, not a=1.
  request->cryptWithCoderAndSignWithSecurity(std::make_shared<MarkingCoder>(), "S");
  EXPECT_EQ(request->params().text("a"), "<1>");
  EXPECT_EQ(request->params().text("b"), "keep") << "a coder answering nothing leaves the plain value";
  // The signature already present is not coded, or it would read "<old>" here. It still takes part
  // in the signed text with its old value, and the new signature then replaces it.
  EXPECT_EQ(request->params().text("signature"), signatureOver("GET&/p&a=<1>&b=keep&signature=old&S"));

  auto unsigned_ = QNPassportRequest::requestWithParamsHttpMethodCookiesDelegateRequestURL({{"a", "1"}}, "GET", {}, {},
                                                                                           "https://h/p");
  // With neither a coder nor a security the parameters stay as they were, and no empty signature
  // is added.
  unsigned_->cryptWithCoderAndSignWithSecurity(nullptr, std::nullopt);
  EXPECT_EQ(unsigned_->params().find("signature"), nullptr);
  EXPECT_FALSE(unsigned_->cryptCoder());
}

TEST(QNPassportRequestTest, BuildsTheExactMultipartBody) {
  auto make = [](QNPassportParams params) {
    return QNPassportRequest::requestWithParamsHttpMethodCookiesDelegateRequestURL(std::move(params), "POST", {}, {},
                                                                                   "https://h/p");
  };
  // Starts out true so that the false expected below proves the method writes the flag.
  bool hasFile = true;
  EXPECT_EQ(make({{"a", "1"}, {"b", "two"}})->generatePostBody(&hasFile),
            "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--" + kBoundary +
                "\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\ntwo\r\n--" + kBoundary + "--\r\n");
  EXPECT_FALSE(hasFile);
  // With no parts, only the closing delimiter remains.
  EXPECT_EQ(make({})->generatePostBody(&hasFile), "--" + kBoundary + "--\r\n");

  auto image = std::make_shared<const platform::graphics::Image>(
      platform::graphics::Image::filled(platform::graphics::Color::white(), {2, 2}).value());
  // The photo is set before "b", yet the body lists the text fields first and then the files, each
  // group in the order it was set.
  QNPassportParams files{{"a", "1"}};
  files.set("photo", image);
  files.set("b", "2");
  files.set("blob", base::Bytes{'x', 0, 'y'});
  const std::string png = image->pngData().value();
  // An image is sent as PNG and plain bytes as content/unknown. The s suffix on the piece holding
  // the blob matters: without it the expected text would end at the NUL and lose the "y".
  EXPECT_EQ(make(files)->generatePostBody(&hasFile),
            "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--" + kBoundary +
                "\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n2\r\n--" + kBoundary +
                "\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"file\"\r\n"
                "Content-Type: image/png\r\nContent-Transfer-Encoding: binary\r\n\r\n" +
                png + "\r\n--" + kBoundary +
                "\r\nContent-Disposition: form-data; name=\"blob\"; filename=\"file\"\r\n"
                "Content-Type: content/unknown\r\nContent-Transfer-Encoding: binary\r\n\r\nx\0y"s +
                "\r\n--" + kBoundary + "--\r\n");
  EXPECT_TRUE(hasFile);
}

TEST(QNPassportRequestTest, ParsesEachKindOfReply) {
  struct Case {
    std::string name;
    std::string data;
    std::string outcome;
  };
  const std::string marker = QNPassportRequest::kMarker;
  // Only what follows the first marker is parsed, so with two markers the second one spoils the
  // JSON and the rest comes back as text. A non-empty object is a success if its code is absent or
  // 0. Another whole number is an error with that code, and 2.0 counts as 2. A code that is text,
  // a fraction, a boolean, null or out of range gives -101. Arrays, empty objects and anything
  // that is not JSON come back as text.
  const Case cases[] = {
      {"marked success", marker + R"({"code":0,"a":1})", R"(object {"a":1,"code":0})"},
      {"marked failure", marker + R"({"code":70016,"qs":"q"})", "error 70016 {\"code\":70016,\"qs\":\"q\"}"},
      {"text before the marker", "while(1);" + marker + R"({"a":"b"})", R"(object {"a":"b"})"},
      {"no code", R"({"a":1})", R"(object {"a":1})"},
      {"whole float code", R"({"code":2.0})", "error 2 {\"code\":2.0}"},
      {"code as text", R"({"code":"70016"})", "error -101"},
      {"fractional code", R"({"code":1.5})", "error -101"},
      {"negative code", R"({"code":-3,"desc":"closed"})", "error -3 {\"code\":-3,\"desc\":\"closed\"}"},
      {"code 1e300", R"({"code":1e300})", "error -101"},
      {"code true", R"({"code":true})", "error -101"},
      {"code null", R"({"code":null})", "error -101"},
      {"plain text", "hello", "text hello"},
      {"empty", "", "text "},
      {"array", marker + "[1,2]", "text [1,2]"},
      {"empty object", "{}", "text {}"},
      {"two markers", marker + marker + R"({"a":1})", "text " + marker + R"({"a":1})"},
      {"not UTF-8", "{\"a\":\"\xff\"}", "nothing"},
      {"too deep", std::string(200, '[') + std::string(200, ']'),
       "text " + std::string(200, '[') + std::string(200, ']')},
  };
  for (const Case& c : cases) {
    QNPassportRequest::Parsed parsed = QNPassportRequest::parseJsonResponseError(c.data, nullptr);
    // Stays if the parser gives neither a result nor an error, as it does for data that is not
    // UTF-8.
    std::string outcome = "nothing";
    if (parsed.error) {
      outcome = "error " + std::to_string(parsed.error->code());
      EXPECT_EQ(parsed.error->domain(), "QNPassportErrorDomain") << c.name;
      // For a malformed reply only the code is compared; other errors must carry the whole reply
      // object as their user info.
      if (parsed.error->code() != QNPassportRequest::kErrorMalformedReply)
        outcome += " " + parsed.error->userInfo().dump();
    } else if (parsed.result) {
      // The dump lists members sorted by key, which is why "a" comes before "code" although the
      // reply had them the other way round.
      if (auto* object = std::get_if<base::json>(&*parsed.result)) outcome = "object " + object->dump();
      if (auto* text = std::get_if<std::string>(&*parsed.result)) outcome = "text " + *text;
    }
    EXPECT_EQ(outcome, c.outcome) << c.name;
  }
  MarkingCoder coder;
  auto decoded = QNPassportRequest::parseJsonResponseError("coded|" + marker + R"({"a":1})", &coder);
  ASSERT_TRUE(decoded.result);
  EXPECT_EQ(std::get<base::json>(*decoded.result), (base::json{{"a", 1}}));
}

class QNPassportRequestExchangeTest : public ::testing::Test {
 protected:
  // One request with `delegate`, sent and run to its end.
  void send(const std::shared_ptr<QNPassportRequestDelegate>& delegate, const std::string& method = "GET",
            QNPassportParams params = {{"user", "u1"}, {"pwd", "secret pass"}},
            std::vector<platform::net::HTTPCookie> cookies = {}) {
    auto request = QNPassportRequest::requestWithParamsHttpMethodCookiesDelegateRequestURL(
        std::move(params), method, std::move(cookies), delegate, "https://account.h/pass/step");
    // Must come before connect, which is what hands the request to the transport.
    request->setTransport(transport);
    request->connect();
    // Drains the main queue, so the delegate has heard everything by the time send returns.
    platform::runUntilIdle();
  }

  // Each test gets its own fixture object and with it a fresh transport, so positions in sent
  // start from 0.
  std::shared_ptr<CannedTransport> transport = std::make_shared<CannedTransport>();
};

TEST_F(QNPassportRequestExchangeTest, TellsTheDelegateInOrderWhatItImplements) {
  struct Case {
    std::string name;
    std::set<Callback> callbacks;
    std::string body;
    std::optional<base::Error> failure;
    Lines lines;
  };
  const std::set<Callback> all = {Callback::requestLoading, Callback::didReceiveResponse, Callback::didFailWithError,
                                  Callback::didLoad, Callback::didLoadRawResponse};
  const base::Error offline{"NSURLErrorDomain", -1009, "offline"};
  // The raw data comes before the verdict and is delivered for a refused reply too. A transport
  // failure skips both the response and the raw data. A body that is not UTF-8 is no failure: it
  // loads as bytes. The last two cases show that an outcome whose callback is not implemented is
  // passed over, not turned into another callback.
  const Case cases[] = {
      {"loaded",
       all,
       R"({"a":1})",
       std::nullopt,
       {"loading", "response 200", R"(raw {"a":1})", R"(load object {"a":1})"}},
      {"refused",
       all,
       R"({"code":20003})",
       std::nullopt,
       {"loading", "response 200", R"(raw {"code":20003})", "fail QNPassportErrorDomain 20003"}},
      {"not UTF-8", all, "\xfe", std::nullopt, {"loading", "response 200", "raw \xfe", "load bytes 1"}},
      {"offline", all, "", offline, {"loading", "fail NSURLErrorDomain -1009"}},
      {"raw only", {Callback::didLoadRawResponse}, R"({"code":20003})", std::nullopt, {R"(raw {"code":20003})"}},
      {"failures only", {Callback::didFailWithError}, R"({"a":1})", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    // Set before send, because the transport copies the reply and the failure when the request
    // reaches it.
    transport->reply.body = c.body;
    transport->failure = c.failure;
    auto delegate = std::make_shared<RecordingDelegate>(c.callbacks);
    send(delegate);
    EXPECT_EQ(delegate->lines, c.lines) << c.name;
  }
}

TEST_F(QNPassportRequestExchangeTest, APostCarriesItsFieldsInTheBodyAlone) {
  auto delegate = std::make_shared<RecordingDelegate>();
  send(delegate, "POST");
  ASSERT_EQ(transport->sent.size(), 1u);
  // Refers into the transport's vector. The next send appends to that vector and may move its
  // elements, so this reference must not be used after it.
  const HttpRequest& post = transport->sent[0];
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.url, "https://account.h/pass/step") << "no password in the address";
  EXPECT_EQ(platform::net::headerValue(post.headers, "Content-Type"), "multipart/form-data; boundary=" + kBoundary);
  // The value sits in the body unescaped, whereas the GET below writes the same space as %20.
  EXPECT_NE(post.body.value_or("").find("name=\"pwd\"\r\n\r\nsecret pass\r\n"), std::string::npos);
  EXPECT_EQ(post.timeoutSeconds, 60);

  send(delegate, "GET");
  const HttpRequest& get = transport->sent[1];
  EXPECT_EQ(get.url, "https://account.h/pass/step?user=u1&pwd=secret%20pass");
  EXPECT_FALSE(get.body);
  EXPECT_FALSE(platform::net::headerValue(get.headers, "Cookie")) << "the transport adds the jar's itself";
}

TEST_F(QNPassportRequestExchangeTest, GivenCookiesGoWithTheJarsNotInTheirPlace) {
  auto& jar = platform::net::CookieStorage::sharedHTTPCookieStorage();
  jar.setCookie(cookie("deviceId", "D", ".h"));
  // This cookie's domain does not match account.h, so it must be missing from the header checked
  // below.
  jar.setCookie(cookie("other", "O", ".elsewhere"));
  send(std::make_shared<RecordingDelegate>(), "GET", {}, {cookie("serviceToken", "T", ".h")});
  // Cookies given to the request lead to a Cookie header, which then has to hold the jar's
  // matching ones as well; here the jar's come first.
  EXPECT_EQ(platform::net::headerValue(transport->sent.at(0).headers, "Cookie"), "deviceId=D; serviceToken=T");
}

TEST_F(QNPassportRequestExchangeTest, KeepsItselfUntilTheOutcomeAndTellsNoDelegateThatIsGone) {
  auto delegate = std::make_shared<RecordingDelegate>();
  // Watches the request without keeping it alive, so expired() tells whether anyone else still
  // holds it.
  std::weak_ptr<QNPassportRequest> weak;
  {
    auto request = QNPassportRequest::requestWithParamsHttpMethodCookiesDelegateRequestURL({}, "GET", {}, delegate,
                                                                                           "https://account.h/p");
    request->setTransport(transport);
    request->connect();
    weak = request;
  }
  // The test's own pointer went with the block above, so something on the request's side must keep
  // it alive until the answer arrives.
  EXPECT_FALSE(weak.expired()) << "in flight";
  platform::runUntilIdle();
  // That hold has to end with the outcome, or each finished request would stay in memory.
  EXPECT_TRUE(weak.expired());
  // Loading, response, raw data and load: the default reply has an empty body, which counts as
  // empty text and not as a failure.
  EXPECT_EQ(delegate->lines.size(), 4u);

  auto gone = std::make_shared<RecordingDelegate>();
  auto request = QNPassportRequest::requestWithParamsHttpMethodCookiesDelegateRequestURL({}, "GET", {}, gone,
                                                                                         "https://account.h/p");
  request->setTransport(transport);
  request->connect();
  // Lets go of the delegate between connect and the answer, so the outcome arrives with the test
  // no longer holding it.
  gone.reset();
  platform::runUntilIdle();  // nothing to tell, nothing broken
  // One request from each half of the test; losing the delegate causes no second attempt.
  EXPECT_EQ(transport->sent.size(), 2u);
}

}  // namespace
