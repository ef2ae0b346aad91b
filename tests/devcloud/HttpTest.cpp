/*
 * Checks the form and query coding and how a Request merges its parameters. Fields keeps its pairs
 * in order and may hold a name twice, which the merging relies on.
 */
#include "devcloud/Http.h"

#include <gtest/gtest.h>

namespace devcloud {
namespace {

TEST(HttpTest, DecodesFormsAndQueries) {
  struct Case {
    const char* text;
    Fields fields;
  };
  // Broken escapes such as %zz and %4 stay as they are, an empty part between two ampersands is
  // dropped, and only the first equals sign splits, so b=x=y gives b the value x=y.
  const Case cases[] = {
      {"", {}},
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"flag&a=", {{"flag", ""}, {"a", ""}}},
      {"k%20ey=v+al%2B", {{"k ey", "v al+"}}},
      {"a=%zz&b=%4", {{"a", "%zz"}, {"b", "%4"}}},
      {"a=1&&b=x=y", {{"a", "1"}, {"b", "x=y"}}},
      {"name=Zo%C3%AB", {{"name", "Zo\xC3\xAB"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decodeForm(c.text), c.fields);
  }
}

TEST(HttpTest, EncodingRoundTripsThroughDecoding) {
  Fields fields{{"e mail", "a+b@c.d"}, {"x", "&=?/%\xC3\xAB"}, {"empty", ""}};
  EXPECT_EQ(encodeForm(fields), "e%20mail=a%2Bb%40c.d&x=%26%3D%3F%2F%25%C3%AB&empty=");
  EXPECT_EQ(decodeForm(encodeForm(fields)), fields);
  // With false, a plus stays a plus and only %40 is decoded; in forms a plus means a space.
  EXPECT_EQ(percentDecode("a+b%40", false), "a+b@");
}

TEST(HttpTest, ParamsJoinQueryAndFormBodyOnlyForFormRequests) {
  Request request;
  request.query = {{"t", "1"}, {"a", "query"}};
  request.body = "a=body&b=2";
  // Without a form Content-Type the body is ignored, though it looks like a form.
  EXPECT_EQ(request.params(), request.query);

  // Header name and media type match in any case, and the charset after the semicolon doesn't
  // matter.
  request.headers = {{"content-type", "Application/X-WWW-Form-Urlencoded; charset=utf-8"}};
  EXPECT_EQ(request.params(), (Fields{{"t", "1"}, {"a", "query"}, {"a", "body"}, {"b", "2"}}));
  // Query pairs come before body pairs and param returns the first match, so the query's a wins.
  EXPECT_EQ(request.param("a"), "query");
  EXPECT_EQ(request.param("b"), "2");
  EXPECT_FALSE(request.param("c"));
  EXPECT_EQ(request.paramOr("c"), "");
}

}  // namespace
}  // namespace devcloud
