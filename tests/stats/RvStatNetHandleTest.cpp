#include "stats/RvStatNetHandle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(RvStatNetHandleTest, LooksUpTheHostPartOfTheUrlOnly) {
  struct Case {
    std::string url;
    std::string host;
  };
  const Case cases[] = {
      {"http://localhost", "localhost"},
      {"https://api.example.com/v1/a?b=c", "api.example.com"},
      {"HTTPS://Api.Example.com:8443/x", "Api.Example.com"},
      {"http://user:pass@example.com:80#top", "example.com"},
      {"https://example.com?x=1", "example.com"},
      {"example.com/path", "example.com"},
      {"http://[::1]:80/", ""},
      {"http://", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RvStatNetHandle::hostOfURL(c.url), c.host) << c.url;
}

TEST(RvStatNetHandleTest, AnswersTheFirstIpv4AddressOrNone) {
  for (const char* url :
       {"http://localhost", "https://localhost/v1/path?x=1", "http://127.0.0.1:8080/a", "https://127.0.0.1"}) {
    EXPECT_EQ(RvStatNetHandle::getIPAddressByHostName(url), "127.0.0.1") << url;
  }
  EXPECT_EQ(RvStatNetHandle::getIPAddressByHostName("http://10.1.2.3/x"), "10.1.2.3");
  for (const char* url : {"http://", "https://[::1]/", "", "http:///path"}) {
    EXPECT_EQ(RvStatNetHandle::getIPAddressByHostName(url), std::nullopt) << url;
  }
}

}  // namespace
