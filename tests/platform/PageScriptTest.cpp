/*
 * Runs short scripts against a parsed page and checks the text or the error that comes back. An
 * evaluation takes the script, a document that may be null, and the page facts that answer for the
 * user agent and ready state. Success carries an optional string, empty for null and undefined;
 * failure carries a message. Scripts in one test share the document, so a change to its attributes
 * is visible to later ones.
 */
#include "platform/web/detail/PageScript.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/web/WebDocument.h"

namespace platform::web::detail {
namespace {

constexpr const char* kMallPage =
    "<html><head><title>积分商城</title>"
    "<meta id=\"duiba-share-url\" content=\"https://m/s|https://m/t.png|积分商城|好礼\"></head>"
    "<body class=\"mall\"><p id=\"total\">120 <b>points</b></p></body></html>";

class PageScriptTest : public ::testing::Test {
 protected:
  // A failed script also yields an empty optional, but it fails the test first, so it cannot pass
  // for a script that answered null.
  std::optional<std::string> run(const std::string& script) {
    auto answer = PageScript::evaluate(script, document.get(), facts);
    EXPECT_TRUE(answer.ok()) << script << ": " << (answer.ok() ? "" : answer.error().message);
    return answer.ok() ? answer.value() : std::nullopt;
  }
  // Takes the document as an argument, unlike run(). A script that unexpectedly succeeds gives an
  // empty message, so the callers' checks on the text fail too.
  std::string failure(const std::string& script, WebDocument* in) {
    auto answer = PageScript::evaluate(script, in, facts);
    EXPECT_FALSE(answer.ok()) << script;
    return answer.ok() ? "" : answer.error().message;
  }

  // GoogleTest builds a new fixture for each test, so attributes changed in one test do not reach
  // another.
  std::shared_ptr<WebDocument> document = WebDocument::parse(kMallPage, "https://mall.example/").value();
  PageFacts facts{"TarlinWebEngine/1.0", "complete"};
};

TEST_F(PageScriptTest, TheScriptsTheApplicationRunsReadThePage) {
  EXPECT_EQ(run("document.title"), "积分商城");
  EXPECT_EQ(run("document.getElementById('duiba-share-url').getAttribute('content');"),
            "https://m/s|https://m/t.png|积分商城|好礼");
  EXPECT_EQ(run("navigator.userAgent"), "TarlinWebEngine/1.0");
  EXPECT_EQ(run("document.readyState"), "complete");
  EXPECT_EQ(run("window.document.title === document.title"), "true");
  // The text of the nested element is joined in: "120 " and "points".
  EXPECT_EQ(run("document.getElementById('total').textContent"), "120 points");
  // The page writes the tag in lower case; HTML elements report it in upper case.
  EXPECT_EQ(run("document.getElementById('total').tagName"), "P");
  EXPECT_EQ(run("document.body.getAttribute('class')"), "mall");
  EXPECT_EQ(run("document.documentElement.tagName"), "HTML");
}

TEST_F(PageScriptTest, ValuesAreAnsweredAsJavaScriptPrintsThem) {
  EXPECT_EQ(run("1 + 1"), "2");
  EXPECT_EQ(run("0.5 * 3"), "1.5");
  EXPECT_EQ(run("typeof document.getElementById"), "function");
  // The parentheses make this an object; bare braces would be read as a block with a label and
  // answer 1.
  EXPECT_EQ(run("({a: 1})"), "[object Object]");
  EXPECT_EQ(run("'a' + 'b'"), "ab");
  EXPECT_EQ(run("undefined"), std::nullopt);
  EXPECT_EQ(run("null"), std::nullopt);
  EXPECT_EQ(run("document.getElementById('nothing')"), std::nullopt);
  EXPECT_EQ(run("document.body.getAttribute('nothing')"), std::nullopt);
}

TEST_F(PageScriptTest, AttributesSetByAScriptStayWithThePage) {
  // The orientation script of the authorisation dialog.
  EXPECT_EQ(run("document.body.setAttribute('orientation', 90);"), std::nullopt);
  // The attribute was set from the number 90 and is kept as text.
  EXPECT_EQ(run("document.body.getAttribute('orientation')"), "90") << "a later script sees it";
  EXPECT_EQ(run("document.body.hasAttribute('ORIENTATION')"), "true") << "names without regard to case";
  run("document.body.removeAttribute('orientation');");
  EXPECT_EQ(run("document.body.hasAttribute('orientation')"), "false");
  run("document.body.removeAttribute('class');");
  EXPECT_EQ(run("document.body.getAttribute('class')"), std::nullopt) << "the page's own attribute too";
}

TEST_F(PageScriptTest, AScriptThatFailsAnswersAnError) {
  // The lookup answers null, and calling a method on null is what raises the TypeError.
  EXPECT_NE(failure("document.getElementById('missing').getAttribute('content');", document.get()).find("TypeError"),
            std::string::npos);
  EXPECT_NE(failure("this is no script", document.get()).find("SyntaxError"), std::string::npos);
  EXPECT_NE(failure("throw new Error('stop here')", document.get()).find("stop here"), std::string::npos);
  // Borrows the method and calls it on a plain object, so it must check its receiver before using
  // it as an element.
  EXPECT_NE(failure("document.body.getAttribute.call({}, 'x')", document.get()).find("TypeError"), std::string::npos)
      << "an element method on no element";
  // A script that fills its heap ends with an error, not the process.
  EXPECT_FALSE(failure("var a = []; for (;;) a.push(new Array(1000).join('x') + a.length);", document.get()).empty());
}

TEST_F(PageScriptTest, WithoutADocumentThePageIsEmpty) {
  auto answer =
      PageScript::evaluate("document.title + '|' + document.getElementById('x') + '|' + document.body", nullptr, facts);
  ASSERT_TRUE(answer.ok());
  // Joined into a string, the two nulls print as "null"; answered alone, each would be an empty
  // optional. The title is an empty string, so nothing stands before the first bar.
  EXPECT_EQ(answer.value(), "|null|null");
}

}  // namespace
}  // namespace platform::web::detail
