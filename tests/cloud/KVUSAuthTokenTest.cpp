/*
 * Checks how the result of an e-mail login is read. redirectQueryOf turns a redirect location into
 * a dictionary of decoded texts, the kind of input from which KVUSAuthToken::initWithDictionary
 * takes its fields, and integerValueOf turns text into numbers. None of the three steps may throw
 * on odd input: what is missing or unreadable becomes empty text or zero.
 */
#include "cloud/email/KVUSAuthToken.h"

#include <gtest/gtest.h>

#include <climits>

#include <nlohmann/json.hpp>

#include "cloud/email/KVUSRequestTask.h"

namespace {

// Opens the redirect query reader of the requests to a table of locations.
struct QueryReader : KVUSRequestTask {
  using KVUSRequestTask::integerValueOf;
  using KVUSRequestTask::redirectQueryOf;
};

// The token takes texts as they are: "a%2B" stays encoded, because decoding belongs to the query
// reader and doing it twice would damage a token containing a percent sign.
TEST(KVUSAuthTokenTest, TakesTheFiveFieldsAndLeavesMissingOnesEmpty) {
  auto full = KVUSAuthToken::initWithDictionary(
      {{"access", "a%2B"}, {"region", "us-west-2"}, {"expiration", "1772409600"}, {"state", "S"}, {"sub", "u1"}});
  EXPECT_EQ(full->access(), "a%2B");
  EXPECT_EQ(full->region(), "us-west-2");
  EXPECT_EQ(full->expiration(), 1772409600);
  EXPECT_EQ(full->state(), "S");
  EXPECT_EQ(full->sub(), "u1");

  auto sparse = KVUSAuthToken::initWithDictionary({{"access", "x"}, {"expiration", "soon"}});
  EXPECT_EQ(sparse->access(), "x");
  EXPECT_EQ(sparse->expiration(), 0);
  EXPECT_EQ(sparse->region(), "");
  // Something other than an object gives a token with empty fields, not a null pointer.
  EXPECT_EQ(KVUSAuthToken::initWithDictionary(base::json::array())->access(), "");
  EXPECT_EQ(KVUSAuthToken::initWithDictionary({{"expiration", 12.5}, {"sub", 7}})->sub(), "7");
}

// Read as a URL query: each pair split at its first "=", then percent-decoded,
// so a padded base64 token arrives whole.
TEST(KVUSAuthTokenTest, TheRedirectQueryIsReadAsAUrlQuery) {
  struct Case {
    std::string location;
    base::json query;
  };
  // A plus sign stays a plus, since base64 uses it. The last of two equal names wins, a name
  // without "=" gets empty text, empty pairs are skipped, the fragment is cut off, and a broken
  // escape is left as written.
  for (const Case& c : {
           Case{"https://x.example/ok", base::json::object()},
           Case{"https://x.example/ok?", base::json::object()},
           Case{"https://x.example/ok?access=abc==&sub=1", {{"access", "abc=="}, {"sub", "1"}}},
           Case{"https://x.example/ok?access=a%2Bb%2F%3D%3D&state=x%26y", {{"access", "a+b/=="}, {"state", "x&y"}}},
           Case{"https://x.example/ok?access=a%20b&sub=1#frag", {{"access", "a b"}, {"sub", "1"}}},
           Case{"https://x.example/ok?access=a+b", {{"access", "a+b"}}},
           Case{"https://x.example/ok?a=1&a=2", {{"a", "2"}}},
           Case{"https://x.example/ok?flag&&k=v=w", {{"flag", ""}, {"k", "v=w"}}},
           Case{"https://x.example/ok?%73ub=7&error=1", {{"sub", "7"}, {"error", "1"}}},
           Case{"https://x.example/ok?bad=%zz", {{"bad", "%zz"}}},
       }) {
    EXPECT_EQ(QueryReader::redirectQueryOf(c.location), c.query) << c.location;
  }
}

// Leading blanks and a sign are accepted and reading stops at the first other character, so " -7x"
// is -7. Values beyond 64 bits stop at the nearest limit instead of wrapping.
TEST(KVUSAuthTokenTest, CodesAreReadAsThePlatformReadsIntegers) {
  struct Case {
    std::string text;
    long long value;
  };
  for (const Case& c : {Case{"401", 401}, Case{" -7x", -7}, Case{"+3", 3}, Case{"abc", 0}, Case{"", 0},
                        Case{"99999999999999999999", LLONG_MAX}, Case{"-99999999999999999999", LLONG_MIN}}) {
    EXPECT_EQ(QueryReader::integerValueOf(c.text), c.value) << c.text;
  }
}

}  // namespace
