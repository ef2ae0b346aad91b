/*
 * Pins the text rules of the service helpers: percent coding for form bodies and queries, lenient
 * decoding, the retry decision for transport errors, and the merging of JSON objects. The tests
 * are independent of one another and mostly run a table through one function. Form and query
 * coding differ on the tilde, which a form turns into %7E and a query leaves alone, so their
 * expected texts cannot be exchanged.
 */
#include "foundation/ServiceRequests.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/net/HttpTypes.h"

namespace {

TEST(ServiceRequestsTest, FormCodingKeepsOnlyLettersDigitsAndThreeMarks) {
  struct Case {
    const char* text;
    const char* coded;
  };
  // Coding works on bytes, not characters: 汉 becomes its three UTF-8 bytes, and bytes that form no
  // valid UTF-8 are still coded one by one.
  const Case cases[] = {
      {"aZ09-._", "aZ09-._"},
      {"~ +&=", "%7E%20%2B%26%3D"},
      {"汉", "%E6%B1%89"},
      {"\x80\xFF", "%80%FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(foundation::formEncode(c.text), c.coded) << c.text;
}

TEST(ServiceRequestsTest, FormBodyCodesNamesAndValuesOfEveryKind) {
  const base::json form = {{"a b", "x~y"}, {"n", 12}, {"none", nullptr}, {"list", {1, "two"}}};
  // Fields come out sorted by name, not in the order written above. Null leaves an empty value,
  // and a list is dumped as compact JSON before it is coded.
  EXPECT_EQ(foundation::formBody(form), "a%20b=x%7Ey&list=%5B1%2C%22two%22%5D&n=12&none=");
  EXPECT_EQ(foundation::formBody(base::json::array({1, 2})), "");
  // A nested text that is not UTF-8 is replaced rather than thrown.
  const base::json broken = {{"k", {std::string("\xFF")}}};
  EXPECT_EQ(foundation::formBody(broken), "k=%5B%22%EF%BF%BD%22%5D");
}

TEST(ServiceRequestsTest, AppendsQueryWithOrWithoutCoding) {
  struct Case {
    base::json params;
    bool encode;
    const char* url;
  };
  const Case cases[] = {
      {{{"a", "1 2"}, {"b", 7}}, true, "https://host/p?a=1%202&b=7"},
      {{{"a", "1 2"}, {"c", "/~"}}, false, "https://host/p?a=1 2&c=/~"},
      {{{"c", "/~"}}, true, "https://host/p?c=%2F~"},
      {"not an object", true, "https://host/p"},
  };
  for (const Case& c : cases) {
    std::string url = "https://host/p";
    foundation::appendQuery(url, c.params, c.encode);
    EXPECT_EQ(url, c.url) << c.params.dump();
  }
}

TEST(ServiceRequestsTest, LenientDecodingLeavesMalformedEscapesAndRefusesBadUtf8) {
  struct Case {
    const char* text;
    std::optional<std::string> decoded;
  };
  // A plus stays a plus, and a percent sign without two hex digits after it is kept as text.
  // Escapes that decode to broken UTF-8, such as two bytes of a three-byte character, refuse the
  // whole text.
  const Case cases[] = {
      {"a%20b+c", "a b+c"}, {"%E6%B1%89", "汉"},   {"100%", "100%"},
      {"%zz%4", "%zz%4"},   {"%FF", std::nullopt}, {"%E6%B1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(foundation::percentDecodeLenient(c.text), c.decoded) << c.text;
}

TEST(ServiceRequestsTest, RetriesOnlyTimeOutsAndBrokenConnections) {
  using namespace platform::net;
  struct Case {
    const char* domain;
    long code;
    bool retried;
  };
  // The last row carries a retried code under another domain: domain and code must both match.
  const Case cases[] = {
      {kURLErrorDomain, kURLErrorTimedOut, true},
      {kURLErrorDomain, kURLErrorCannotConnectToHost, true},
      {kURLErrorDomain, kURLErrorNetworkConnectionLost, true},
      {kURLErrorDomain, kURLErrorCannotFindHost, false},
      {kURLErrorDomain, kURLErrorServerCertificateUntrusted, false},
      {kURLErrorDomain, kURLErrorCancelled, false},
      {"other", kURLErrorTimedOut, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(foundation::isRetriedTransportError({c.domain, c.code, "failed"}), c.retried)
        << c.domain << " " << c.code;
  }
}

TEST(ServiceRequestsTest, MergeReplacesEqualKeysAndMakesAnObjectOfAnythingElse) {
  base::json output = {{"kept", 1}, {"replaced", 2}};
  foundation::mergeEntries(output, {{"replaced", "new"}, {"added", true}});
  EXPECT_EQ(output, (base::json{{"kept", 1}, {"replaced", "new"}, {"added", true}}));

  base::json notObject = base::json::array({1});
  // The array is discarded, not wrapped: [1] becomes {"a":1}.
  foundation::mergeEntries(notObject, {{"a", 1}});
  EXPECT_EQ(notObject, (base::json{{"a", 1}}));
  foundation::mergeEntries(notObject, base::json::array({"x"}));
  EXPECT_EQ(notObject, (base::json{{"a", 1}})) << "entries that are no object add nothing";
}

}  // namespace
