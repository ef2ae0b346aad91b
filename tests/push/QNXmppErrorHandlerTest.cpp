/*
 * Feeds XML fragments through the real parser into the error handler and checks the numeric code
 * and the retry advice that come out. A fragment becomes an XMPPElement, then an optional error
 * value, and the three predicates and the default handling are asked about that same value. The
 * cases cover errors, kick notices, elements without an error, and errors whose domain is not the
 * handler's own. The handler is reached through static functions, so no fixture is needed.
 */
#include "push/QNXmppErrorHandler.h"

#include <gtest/gtest.h>

#include <string>

#include "push/XMPPElement.h"

namespace {

using Handler = QNXmppErrorHandler;

// A fragment that does not parse records a failure with its text and yields null, so the test goes
// on. Null is also a legal handler input that gives no error.
std::shared_ptr<XMPPElement> parse(const std::string& xml) {
  auto parsed = XMPPElement::elementWithXMLString(xml);
  EXPECT_TRUE(parsed.ok()) << xml;
  return parsed.ok() ? parsed.value() : nullptr;
}

TEST(QNXmppErrorHandlerTest, ClassifiesErrorElementsByTypeAndReason) {
  // rebind, wait and stop are the expected answers of the three predicates below, in that order.
  // At most one of them is true in a row.
  struct Case {
    const char* xml;
    long code;
    bool rebind, wait, stop;
  };
  // An unlisted reason falls back to the general code of its type: auth with 'blocked' gives
  // 500100, wait with 'not-listed' gives 500200. A missing or unknown type gives 500000, which
  // advises waiting. Matching respects case, so 'Auth' ends at 500000 and 'Blocked' under cancel
  // at 500400. The same reason can differ by type: 'token-expired' asks for a rebind under auth
  // but not under cancel. In the last two rows the error sits one level down and is judged in
  // place of its wrapper.
  const Case cases[] = {
      {"<error type='auth'/>", 500100, true, false, false},
      {"<error type='auth' reason=''/>", 500100, true, false, false},
      {"<error type='auth' reason='not-bind'/>", 500101, false, false, false},
      {"<error type='auth' reason='invalid-from'/>", 500102, false, false, false},
      {"<error type='auth' reason='invalid-sig'/>", 500103, false, false, false},
      {"<error type='auth' reason='token-expired'/>", 500104, true, false, false},
      {"<error type='auth' reason='invalid-token'/>", 500105, true, false, false},
      {"<error type='auth' reason='forbidden'/>", 500106, false, false, false},
      {"<error type='auth' reason='blocked'/>", 500100, true, false, false},
      {"<error type='wait'/>", 500200, false, true, false},
      {"<error type='wait' reason='server-timeout'/>", 500201, false, true, false},
      {"<error type='wait' reason='internal-error'/>", 500202, false, true, false},
      {"<error type='wait' reason='not-listed'/>", 500200, false, true, false},
      {"<error type='modify' reason='invalid-chid'/>", 500301, false, false, false},
      {"<error type='modify' reason='invalid-from'/>", 500302, false, false, false},
      {"<error type='modify' reason='invalid-to'/>", 500305, false, false, false},
      {"<error type='modify' reason='fail-decrypt'/>", 500307, true, false, false},
      {"<error type='modify' reason='user-not-existed'/>", 500308, false, false, false},
      {"<error type='cancel'/>", 500400, false, false, false},
      {"<error type='cancel' reason='multi-login'/>", 500401, false, false, false},
      {"<error type='cancel' reason='blocked'/>", 500402, false, false, true},
      {"<error type='cancel' reason='Blocked'/>", 500400, false, false, false},
      {"<error type='cancel' reason='token-expired'/>", 500406, false, false, false},
      {"<error type='client' reason='unknown'/>", 500501, false, false, false},
      {"<error type='client' reason='not-supported'/>", 500502, false, false, false},
      {"<error type='Auth' reason='invalid-sig'/>", 500000, false, true, false},
      {"<error type='other' reason='blocked'/>", 500000, false, true, false},
      {"<error reason='blocked'/>", 500000, false, true, false},
      {"<bind><error type='auth' reason='invalid-sig'/></bind>", 500103, false, false, false},
      {"<stream:error xmlns:stream='http://etherx.jabber.org/streams'><error type='cancel' reason='blocked'/>"
       "</stream:error>",
       500402, false, false, true},
  };
  for (const auto& c : cases) {
    auto error = Handler::parseErrorFromElement(parse(c.xml));
    // The lines below dereference the optional, so an empty one has to end the test here.
    ASSERT_TRUE(error) << c.xml;
    EXPECT_EQ(error->domain, "com.ravoni.delvan.error.xmpp");
    EXPECT_EQ(error->code, c.code) << c.xml;
    EXPECT_EQ(Handler::shouldRebindAfterError(error), c.rebind) << c.xml;
    EXPECT_EQ(Handler::shouldWaitAndRetryAfterError(error), c.wait) << c.xml;
    EXPECT_EQ(Handler::shouldNotRetryAfterError(error), c.stop) << c.xml;
    EXPECT_EQ(Handler::handleErrorByDefault(error), c.code);
  }
}

TEST(QNXmppErrorHandlerTest, UserInfoCarriesReasonOnlyWhenPresentAndTheText) {
  // Two error children make the order matter: taking the last one would give 500200 instead of
  // 500103.
  auto error =
      Handler::parseErrorFromElement(parse("<bind><error type='auth' reason='invalid-sig'>bad sig</error>"
                                           "<error type='wait'/></bind>"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 500103) << "the first error child";
  EXPECT_EQ(error->userInfo,
            (std::map<std::string, std::string>{{"reason", "invalid-sig"}, {"description", "bad sig"}}));

  // Without text the description is still there as an empty string, while a missing reason
  // attribute leaves no key at all.
  error = Handler::parseErrorFromElement(parse("<error type='auth'/>"));
  EXPECT_EQ(error->userInfo, (std::map<std::string, std::string>{{"description", ""}}));

  // 1 << 20 is 1,048,576 characters. The element is built by hand, so this size reaches the
  // handler without passing the XML parser. Such a reason matches no listed one and falls back to
  // 500200, and the description must come back uncut.
  std::string huge(1 << 20, 'x');
  auto element = XMPPElement::elementWithName("error");
  element->addAttribute("type", "wait");
  element->addAttribute("reason", huge);
  element->setStringValue(huge);
  error = Handler::parseErrorFromElement(element);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 500200);
  EXPECT_EQ(error->userInfo["description"].size(), huge.size());
}

TEST(QNXmppErrorHandlerTest, KickNoticesAndElementsWithoutAnError) {
  auto kick =
      Handler::parseKickAsErrorFromElement(parse("<bind><kick type='cancel' reason='multi-login'>other</kick></bind>"));
  ASSERT_TRUE(kick);
  // Kicks share the code table of errors: cancel with multi-login is 500401 for both.
  EXPECT_EQ(kick->code, 500401);
  EXPECT_EQ(kick->userInfo.at("description"), "other");
  EXPECT_EQ(Handler::parseKickAsErrorFromElement(parse("<kick type='cancel'/>")), std::nullopt)
      << "the element itself is never the kick";
  EXPECT_EQ(Handler::parseKickAsErrorFromElement(nullptr), std::nullopt);

  // Only direct children are searched, so the error below query is not found, and Error with a
  // capital is a different name.
  for (const char* xml :
       {"<bind result='ok'/>", "<iq><query><error type='auth'/></query></iq>", "<Error type='auth'/>"}) {
    auto element = parse(xml);
    EXPECT_EQ(Handler::parseErrorFromElement(element), std::nullopt) << xml;
    EXPECT_FALSE(Handler::hasErrorInElement(element)) << xml;
  }
  EXPECT_TRUE(Handler::hasErrorInElement(parse("<bind><error/></bind>")));
  // The two functions differ here: parseErrorFromElement does take a bare error element as the
  // error, so this check cannot stand in for a parse.
  EXPECT_FALSE(Handler::hasErrorInElement(parse("<error/>"))) << "only a child counts";
  EXPECT_EQ(Handler::parseErrorFromElement(nullptr), std::nullopt);
}

TEST(QNXmppErrorHandlerTest, NoErrorOrAForeignDomainDecidesNothing) {
  // Under the handler's own domain these codes would stop, wait and rebind: 500402, 500000 and
  // 500100. All answers must still be no, so the domain has to be compared as well as the code.
  // The last value also shows that building from a base::Error keeps its domain.
  const std::optional<QNXmppError> values[] = {
      std::nullopt,
      QNXmppError("XMPPStreamErrorDomain", 500402),
      QNXmppError("XMPPStreamErrorDomain", 500000),
      QNXmppError(base::Error{"XMPPStreamErrorDomain", 500100, "socket closed"}),
  };
  for (const auto& value : values) {
    EXPECT_FALSE(Handler::shouldRebindAfterError(value));
    EXPECT_FALSE(Handler::shouldWaitAndRetryAfterError(value));
    EXPECT_FALSE(Handler::shouldNotRetryAfterError(value));
    EXPECT_EQ(Handler::handleErrorByDefault(value), std::nullopt);
  }
}

}  // namespace
