/*
 * Checks how a reference found in a page is turned into a full address, and how the scheme and
 * origin are read from one. The functions take and return plain strings and keep no state; an
 * empty string stands for a scheme or origin that is not there.
 */
#include "platform/web/detail/WebAddress.h"

#include <gtest/gtest.h>

namespace platform::web::detail {
namespace {

// In "../../../g" the base has two folders to climb, so the extra step up is dropped. In
// "g;x=1/../y" the two dots remove the whole segment before them, parameters included. Blanks
// round a reference are cut, and a reference with its own scheme ignores the base.
TEST(WebAddressTest, ResolvesReferencesAsPagesMeanThem) {
  struct Case {
    const char* base;
    const char* reference;
    const char* resolved;
  } cases[] = {
      // RFC 3986 section 5.4's base and a selection of its examples.
      {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "./g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
      {"http://a/b/c/d;p?q", "/g", "http://a/g"},
      {"http://a/b/c/d;p?q", "//g", "http://g"},
      {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
      {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
      {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
      {"http://a/b/c/d;p?q", "..", "http://a/b/"},
      {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "g;x=1/../y", "http://a/b/c/y"},
      // What the pages here use.
      {"http://127.0.0.1:8080/web/mall/", "item-1?dbnewopen", "http://127.0.0.1:8080/web/mall/item-1?dbnewopen"},
      {"http://127.0.0.1:8080/web/helpcenter", "helpcenter/sync", "http://127.0.0.1:8080/web/helpcenter/sync"},
      {"http://h.example", "x.png", "http://h.example/x.png"},
      {"https://h.example/a/b", "bracelet://za.zev.iv.adivor/exit", "bracelet://za.zev.iv.adivor/exit"},
      {"https://h.example/a/b", "  /c  ", "https://h.example/c"},
      {"https://h.example/a/b", "mailto:help@h.example", "mailto:help@h.example"},
      // No base to resolve against: HTML text without a base address.
      {"", "img/a.png", "img/a.png"},
      {"about:blank", "img/a.png", "img/a.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolveAddress(c.base, c.reference), c.resolved) << c.base << " + " << c.reference;
}

TEST(WebAddressTest, SchemesAndOriginsAreReadInLowerCase) {
  EXPECT_EQ(schemeOf("HTTPS://Pages.Example/x"), "https");
  EXPECT_EQ(schemeOf("/relative"), "");
  // The port belongs to the origin; the path and query do not. A mailto address has a scheme but
  // no host, so it has no origin.
  EXPECT_EQ(originOf("HTTPS://Pages.Example:8443/x?y"), "https://pages.example:8443");
  EXPECT_EQ(originOf("mailto:a@b"), "");
}

}  // namespace
}  // namespace platform::web::detail
