/*
 * Checks how an HTTP response turns into parsed JSON, a null value or an error. The status is
 * judged first, then an empty or blank body counts as nothing, and only a body with content has
 * its type checked and is parsed. The error domain tells the stages apart: the URL domain for a
 * bad status or type, the Cocoa domain for a body that can't be parsed.
 */
#include "cloud/network/KVJSONResponseSerializer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// An empty content type leaves the header out altogether, which is how the tests build a response
// without one.
platform::net::HttpResponse reply(long status, const std::string& contentType, const std::string& body) {
  platform::net::HttpResponse response;
  response.status = status;
  if (!contentType.empty()) response.headers.emplace_back("Content-Type", contentType);
  response.body = body;
  return response;
}

TEST(KVJSONResponseSerializerTest, ParsesJsonOfEveryAcceptedContentTypeHtmlIncluded) {
  KVJSONResponseSerializer serializer;
  // Letter case and anything after the semicolon are ignored in the comparison. HTML is accepted
  // as a label only; the body still has to be JSON.
  for (const char* type : {"application/json", "text/json", "text/javascript", "text/html", "text/html; charset=UTF-8",
                           "Application/JSON;charset=utf-8"}) {
    SCOPED_TRACE(type);
    base::Result<base::json> parsed = serializer.responseObjectForResponse(reply(200, type, R"({"code":1})"));
    ASSERT_TRUE(parsed.ok()) << parsed.error().toString();
    EXPECT_EQ(parsed.value(), (base::json{{"code", 1}}));
  }
}

TEST(KVJSONResponseSerializerTest, EmptyOrBlankBodiesAreNothingNotAnError) {
  KVJSONResponseSerializer serializer;
  // Without content the type no longer matters: a missing type and text/plain pass here, though
  // both are refused once there is a body. A single space counts as blank.
  for (const auto& [type, body] : std::vector<std::pair<std::string, std::string>>{
           {"application/json", ""}, {"application/json", " "}, {"", ""}, {"text/plain", ""}}) {
    base::Result<base::json> parsed = serializer.responseObjectForResponse(reply(204, type, body));
    ASSERT_TRUE(parsed.ok()) << type << " " << parsed.error().toString();
    EXPECT_TRUE(parsed.value().is_null());
  }
}

TEST(KVJSONResponseSerializerTest, RefusesBadStatusesUnacceptableTypesAndBodiesThatAreNotJson) {
  KVJSONResponseSerializer serializer;
  struct Case {
    platform::net::HttpResponse response;
    std::string domain;
    long code;
  };
  // The order of checks shows in the rows. A 404 with valid JSON still fails on its status, and
  // the 500 reports the status and not its unreadable body. The 302 fails although an empty body
  // alone is no error. Valid JSON labelled text/plain, or not labelled, is refused before parsing.
  const std::vector<Case> cases = {
      {reply(404, "application/json", R"({"code":1})"), platform::net::kURLErrorDomain,
       platform::net::kURLErrorBadServerResponse},
      {reply(500, "text/html", "oops"), platform::net::kURLErrorDomain, platform::net::kURLErrorBadServerResponse},
      {reply(302, "", ""), platform::net::kURLErrorDomain, platform::net::kURLErrorBadServerResponse},
      {reply(200, "text/plain", R"({"code":1})"), platform::net::kURLErrorDomain,
       KVJSONResponseSerializer::kURLErrorCannotDecodeContentData},
      {reply(200, "", R"({"code":1})"), platform::net::kURLErrorDomain,
       KVJSONResponseSerializer::kURLErrorCannotDecodeContentData},
      {reply(200, "application/json", "{\"code\":"), KVJSONResponseSerializer::kCocoaErrorDomain,
       KVJSONResponseSerializer::kPropertyListReadCorruptError},
      {reply(200, "text/html", "<html></html>"), KVJSONResponseSerializer::kCocoaErrorDomain,
       KVJSONResponseSerializer::kPropertyListReadCorruptError},
      // 200 KB nested 100,000 deep: refused before any walk can overflow the stack.
      {reply(200, "application/json",
             R"({"code":200,"data":)" + std::string(100000, '[') + std::string(100000, ']') + "}"),
       KVJSONResponseSerializer::kCocoaErrorDomain, KVJSONResponseSerializer::kPropertyListReadCorruptError},
  };
  for (const Case& c : cases) {
    // The trace is cut to 40 characters because one of the bodies is 200 KB long.
    SCOPED_TRACE(c.response.body.substr(0, 40));
    base::Result<base::json> parsed = serializer.responseObjectForResponse(c.response);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().domain, c.domain);
    EXPECT_EQ(parsed.error().code, c.code);
    EXPECT_FALSE(parsed.error().message.empty());
  }
}

}  // namespace
