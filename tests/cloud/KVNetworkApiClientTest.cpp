/*
 * Pins down how a JSON object of parameters turns into request text: it is flattened into sorted,
 * percent-escaped pairs that go into the query or the body depending on the method, or into
 * multipart parts when a file comes along. The request tests compare against literals written out
 * by hand. The last test compares the fast escaper with a slow one defined here, over fixed,
 * random and boundary-placed input.
 */
#include "cloud/network/KVNetworkApiClient.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <random>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cloud/network/detail/FormEncoding.h"

namespace {

using cloud::detail::MultipartFile;

// One entry for each kind of value the flattening treats differently. The keys are out of order on
// purpose of the comparison, since the encoded text has them sorted.
const base::json kParameters = {
    {"b", "2"},      {"a", "x y"},      {"n", 5}, {"f", 1.5}, {"t", true}, {"z", nullptr}, {"nested", {{"k", "v"}}},
    {"arr", {1, 2}}, {"esc", "&=+ /?é"}};
// True becomes 1, null leaves its key without an equals sign, an array repeats its key with
// escaped brackets, and a nested key stands inside them. A space is %20, never a plus; slash and
// question mark stay, and é becomes its two UTF-8 bytes.
constexpr const char* kEncoded =
    "a=x%20y&arr%5B%5D=1&arr%5B%5D=2&b=2&esc=%26%3D%2B%20/?%C3%A9&f=1.5&n=5&nested%5Bk%5D=v&t=1&z";

TEST(KVNetworkApiClientTest, GetHeadAndDeleteCarryTheParametersInTheQuery) {
  for (const char* method : {"GET", "HEAD", "DELETE"}) {
    platform::net::HttpRequest request = KVNetworkApiClient::requestWithMethod(method, "http://h/p", kParameters, {});
    EXPECT_EQ(request.method, method);
    EXPECT_EQ(request.url, std::string("http://h/p?") + kEncoded);
    EXPECT_FALSE(request.body.has_value());
    EXPECT_FALSE(platform::net::headerValue(request.headers, "Content-Type"));
  }
  // A URL that already has a query is extended with an ampersand, not a second question mark.
  EXPECT_EQ(KVNetworkApiClient::requestWithMethod("GET", "http://h/p?x=1", {{"a", "1"}}, {}).url, "http://h/p?x=1&a=1");
  // An empty object and a null both leave the URL as it was, without a dangling question mark.
  EXPECT_EQ(KVNetworkApiClient::requestWithMethod("GET", "http://h/p", base::json::object(), {}).url, "http://h/p");
  EXPECT_EQ(KVNetworkApiClient::requestWithMethod("GET", "http://h/p", nullptr, {}).url, "http://h/p");
}

TEST(KVNetworkApiClientTest, BodiesAreFormEncodedWithTheFormTypeUnlessOneIsGiven) {
  for (const char* method : {"POST", "PUT", "PATCH"}) {
    platform::net::HttpRequest request =
        KVNetworkApiClient::requestWithMethod(method, "http://h/p", kParameters, {{"appname", "x"}});
    EXPECT_EQ(request.url, "http://h/p");
    EXPECT_EQ(request.body, std::string(kEncoded));
    // The caller's header keeps its place and the default type is appended after it.
    ASSERT_EQ(request.headers.size(), 2u);
    EXPECT_EQ(request.headers[0], (std::pair<std::string, std::string>{"appname", "x"}));
    EXPECT_EQ(request.headers[1],
              (std::pair<std::string, std::string>{"Content-Type", "application/x-www-form-urlencoded"}));
  }
  platform::net::HttpRequest typed =
      KVNetworkApiClient::requestWithMethod("POST", "http://h/p", {{"a", 1}}, {{"Content-Type", "application/json"}});
  EXPECT_EQ(platform::net::headerValue(typed.headers, "Content-Type"), "application/json");
  // A count of one shows that the given type replaced the default instead of joining it.
  EXPECT_EQ(typed.headers.size(), 1u);
  // The body is an optional, so this passes only for a body that is present and empty; a GET has
  // none at all.
  EXPECT_EQ(KVNetworkApiClient::requestWithMethod("POST", "http://h/p", nullptr, {}).body, "");
}

TEST(KVNetworkApiClientTest, MultipartFormsCarryEveryFieldThenTheFile) {
  // The explicit length keeps the bytes after the NUL, where a plain literal would end.
  MultipartFile file{"avatar", "me.png", "image/png", std::string("\x89PNG\0\r\n", 7)};
  platform::net::HttpRequest request =
      KVNetworkApiClient::multipartFormRequest("http://h/up", {{"t", "1"}, {"a", "x"}}, file, {{"v", "1.0"}});
  EXPECT_EQ(request.method, "POST");
  std::string type = platform::net::headerValue(request.headers, "Content-Type").value_or("");
  ASSERT_EQ(type.rfind("multipart/form-data; boundary=Boundary+", 0), 0u) << type;
  std::string boundary = type.substr(type.find('=') + 1);
  // "Boundary+" takes 9 of these characters, which leaves 16 that follow it.
  EXPECT_EQ(boundary.size(), 25u);
  // Fields come in key order, so "a" precedes "t" although the call lists them the other way
  // round. Only the final delimiter has two trailing dashes.
  std::string expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx\r\n" + "--" +
                         boundary + "\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\n1\r\n" + "--" + boundary +
                         "\r\nContent-Disposition: form-data; name=\"avatar\"; filename=\"me.png\"\r\n"
                         "Content-Type: image/png\r\n\r\n" +
                         file.data + "\r\n--" + boundary + "--\r\n";
  EXPECT_EQ(request.body, expected);

  // Names cannot end their header or their part.
  MultipartFile hostile{"f\"", "a\r\nX-Injected: 1\".png", "image/png", "data"};
  // A fixed boundary makes the whole body predictable. Only the quote, CR and LF are escaped; the
  // colon and spaces of the file name stay.
  std::string body = cloud::detail::multipartBody("B", base::json::object(), hostile);
  EXPECT_NE(body.find("name=\"f%22\"; filename=\"a%0D%0AX-Injected: 1%22.png\""), std::string::npos) << body;
  // Without a file the form has its fields only.
  std::string fieldsOnly = cloud::detail::multipartBody("B", {{"a", "1"}}, std::nullopt);
  EXPECT_EQ(fieldsOnly, "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--B--\r\n");
}

// The encoder writes escapes in place; the reference is the plain reading,
// one byte at a time, of what stays as it is.
std::string referenceEscape(std::string_view text) {
  std::string out;
  for (char ch : text) {
    // A negative char would be undefined input for isalnum and would print as more than two hex
    // digits.
    auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) != 0 && c < 0x80) {
      out += ch;
    } else if (std::string_view("-._~/?").find(ch) != std::string_view::npos) {
      // The view excludes the literal's terminator, so a NUL byte is not found here and gets
      // escaped.
      out += ch;
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      out += escape;
    }
  }
  return out;
}

// Flattening is borrowed from the code under test, so this checks only escaping and joining;
// kEncoded covers the flattening.
std::string referenceQuery(const base::json& parameters) {
  std::string query;
  for (const cloud::detail::QueryPair& pair : cloud::detail::queryPairs(parameters)) {
    if (!query.empty()) query += '&';
    query += referenceEscape(pair.field);
    if (pair.value) query += "=" + referenceEscape(*pair.value);
  }
  return query;
}

TEST(KVNetworkApiClientTest, FormEscapingMatchesTheByteByByteReading) {
  const std::string cases[] = {"",
                               "aZ09-._~/?",
                               ":#[]@!$&'()*+,;= %",
                               "健👍",
                               "\t\r\n",
                               std::string("\0\x7F\x80\xFF", 4),
                               "{\"value\":\"QUJD+/==\"}"};
  for (const std::string& text : cases) EXPECT_EQ(cloud::detail::percentEscape(text), referenceEscape(text)) << text;

  // Every byte value, in texts of any length and in nested parameters.
  std::mt19937 random(2112);
  auto text = [&random](size_t size) {
    std::string out(size, ' ');
    for (char& c : out) c = static_cast<char>(random());
    return out;
  };
  for (int k = 0; k < 200; ++k) {
    std::string t = text(random() % 300);
    EXPECT_EQ(cloud::detail::percentEscape(t), referenceEscape(t));
  }
  for (int k = 0; k < 30; ++k) {
    // A random key may equal another one without harm, because both encoders receive the same
    // object.
    base::json parameters = {{text(4), text(random() % 50)},
                             {"n", static_cast<int64_t>(random())},
                             {"list", {text(3), 1.25, nullptr}},
                             {text(2), {{text(3), text(60)}, {"b", true}}},
                             {"null", nullptr}};
    EXPECT_EQ(cloud::detail::queryString(parameters), referenceQuery(parameters));
  }
  // Mostly letters and digits, as base64 is: runs copied a word at a time,
  // broken by one other byte at every position.
  // Beside the ranges' ends ("/:", "@[", "`{") too.
  const std::string others = std::string("+=/-._~?\"{} %\x7F\x80\xFF\0@[`:", 21);
  // Sizes 0 to 39 with each position replaced once give 780 strings, so the odd byte falls at the
  // start, middle and leftover end of a run.
  for (size_t size = 0; size < 40; ++size) {
    std::string run(size, 'a');
    for (char& c : run) c = "AZaz09Qm5"[random() % 9];
    ASSERT_EQ(cloud::detail::percentEscape(run), referenceEscape(run));
    for (size_t at = 0; at < size; ++at) {
      std::string t = run;
      t[at] = others[random() % others.size()];
      ASSERT_EQ(cloud::detail::percentEscape(t), referenceEscape(t)) << size << " " << at;
    }
  }
  std::string records = text(1 << 17);
  EXPECT_EQ(cloud::detail::queryString({{"data_json", records}}), "data_json=" + referenceEscape(records));
  // Base64 records of several pieces, escapes at and beside the pieces' ends.
  std::string base64(3 * 4096 + 13, 'Q');
  for (char& c : base64) c = "AZaz09Qm5"[random() % 9];
  const size_t escapes[] = {0, 4087, 4095, 4096, 8191, 8192, base64.size() - 1};
  // The remainder picks the character: 4095 gives a plus, 4096 an equals sign, 8192 a slash. The
  // slash stays one byte while the other two grow to three, so the output shifts unevenly against
  // the input.
  for (size_t at : escapes) base64[at] = "+=/"[at % 3];
  EXPECT_EQ(cloud::detail::queryString({{"data_json", base64}, {"t", "1"}}),
            "data_json=" + referenceEscape(base64) + "&t=1");
}

}  // namespace
