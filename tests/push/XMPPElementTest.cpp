/*
 * Pins down how addresses, XML elements, IQs, presences and the incremental stream parser behave
 * at their edges. Most tests compare compact XML text, which shows names, attribute order,
 * namespaces and escaping in one string. Element tests often write an element out and parse it
 * again, so reader and writer are checked against each other. Parser tests go through ParserRun,
 * which feeds input in pieces and collects the callbacks; the listener test drives a parser from a
 * second thread instead.
 */
#include "push/XMPPElement.h"

#include <gtest/gtest.h>

#include <semaphore>
#include <thread>

#include "push/XMPPIQ.h"
#include "push/XMPPJID.h"
#include "push/XMPPPresence.h"
#include "push/detail/XMPPParser.h"
#include "pushproto/KeyedArchive.h"

namespace {

// Returns null after a recorded failure, so a caller that goes on to use the element asserts it
// first.
std::shared_ptr<XMPPElement> parse(const std::string& xml) {
  auto result = XMPPElement::elementWithXMLString(xml);
  EXPECT_TRUE(result.ok()) << xml << ": " << (result.ok() ? "" : result.error().message);
  return result.ok() ? result.value() : nullptr;
}

TEST(XMPPJIDTest, PreparesEachPartAndRefusesWhatStringprepRejects) {
  struct Case {
    const char* text;
    const char* full;  // nullptr: no address
  };
  const Case cases[] = {
      {"User@Example.COM/Res", "user@example.com/Res"},
      {"example.com", "example.com"},
      {"a@b", "a@b"},
      {"host/with/slashes", "host/with/slashes"},
      {"@example.com", nullptr},
      {"user@example.com/", nullptr},
      {"", nullptr},
      {"us\"er@example.com", nullptr},  // nodeprep forbids quotes
      {"user@exa mple.com", "user@exa mple.com"},
      {"user@\xEF\xBF\xBE", nullptr},  // a non-character in the domain
  };
  for (const auto& c : cases) {
    auto jid = XMPPJID::jidWithString(c.text);
    if (!c.full) {
      EXPECT_FALSE(jid) << c.text;
    } else {
      ASSERT_TRUE(jid) << c.text;
      EXPECT_EQ(jid->full(), c.full) << c.text;
    }
  }
  // XMPP allows at most 1023 bytes for each part of an address, so a node of 1024 is the shortest
  // that is too long.
  EXPECT_FALSE(XMPPJID::jidWithString(std::string(1024, 'a') + "@example.com"));
  auto jid = XMPPJID::jidWithString("u@d/r");
  EXPECT_EQ(jid->bare(), "u@d");
  EXPECT_TRUE(jid->bareJID().isBare());
  // Equality is judged on the prepared form: "U@D" folds to "u@d", and the resource is already the
  // same.
  EXPECT_EQ(XMPPJID::jidWithString("U@D/r"), jid);
}

TEST(XMPPElementTest, WritesCompactXmlWithAttributesInOrderAndEscapedValues) {
  XMPPElement element("iq");
  element.addAttribute("type", "get");
  element.addAttribute("to", "a'b<c>&\"");
  // The expected text has type="set" first, ahead of to, so replacing keeps the attribute's
  // original position.
  element.addAttribute("type", "set");  // replaced in place
  auto child = XMPPElement::elementWithName("ping", "urn:xmpp:ping");
  element.addChild(child);
  EXPECT_EQ(element.compactXMLString(),
            "<iq type=\"set\" to=\"a&apos;b&lt;c&gt;&amp;&quot;\"><ping xmlns=\"urn:xmpp:ping\"/></iq>");
  // The copy is deep: changing the copy or its child must leave both originals without the new
  // attributes.
  auto copy = element.copy();
  copy->addAttribute("id", "1");
  copy->children()[0]->addAttribute("x", "y");
  EXPECT_FALSE(element.attributeStringValueForName("id"));
  EXPECT_FALSE(child->attributeStringValueForName("x"));
}

TEST(XMPPElementTest, ParsedElementKeepsAttributeOrderNamespacesAndText) {
  auto element = parse(
      "<message xmlns='jabber:client' to='a@b' id='7' type='chat' s='1'>"
      "<body>hi &amp; bye</body><x:y xmlns:x='urn:x'/></message>");
  ASSERT_TRUE(element);
  EXPECT_EQ(element->xmlns(), "jabber:client");
  // The message carries to, id, type and s; its xmlns declaration is not counted as an attribute.
  ASSERT_EQ(element->attributes().size(), 4u);
  EXPECT_EQ(element->attributes()[0].first, "to");
  EXPECT_EQ(element->attributes()[3].first, "s");
  EXPECT_EQ(element->elementID(), "7");
  EXPECT_EQ(element->sStr(), "1");
  EXPECT_EQ(element->typeStr(), "chat");
  EXPECT_FALSE(element->fromStr());
  EXPECT_EQ(element->to()->full(), "a@b");
  EXPECT_EQ(element->elementForName("body")->stringValue(), "hi & bye");
  // body declares no namespace of its own and inherits the default one from message.
  EXPECT_EQ(element->elementForName("body")->xmlns(), "jabber:client");
  // A prefixed child is found by its name as written, prefix included, together with the namespace
  // the prefix stands for.
  EXPECT_EQ(element->elementForName("x:y", "urn:x")->name(), "x:y");
  // Written back and read again, it is the same element.
  auto again = parse(element->compactXMLString());
  EXPECT_EQ(again->compactXMLString(), element->compactXMLString());
}

TEST(XMPPElementTest, EscapesInAttributesAndNamespacesReadAsTheirCharacters) {
  struct Case {
    const char* written;  // between the quotes
    const char* read;
  };
  // References must be decoded exactly once. "&amp;#38;" reads as the five characters "&#38;"; a
  // second pass would wrongly turn that into "&".
  const Case cases[] = {
      {"a&amp;b", "a&b"},
      {"a&#38;b", "a&b"},
      {"a&#x26;b", "a&b"},
      {"&amp;#38;", "&#38;"},
      {"&amp;amp;", "&amp;"},
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"x&amp;&amp;y&amp;", "x&&y&"},
  };
  for (const auto& c : cases) {
    std::string written = c.written;
    // Puts the same escaped text in four places: the default namespace, a prefixed namespace, a
    // plain attribute and a prefixed attribute.
    auto element = parse("<iq xmlns='urn:" + written + "' xmlns:p='urn:p" + written + "' id='" + written + "' p:k='" +
                         written + "'><p:q/></iq>");
    ASSERT_TRUE(element) << c.written;
    EXPECT_EQ(element->elementID(), c.read) << c.written;
    // Index 1 is p:k, since the two xmlns declarations are left out of the list and id is at index
    // 0.
    EXPECT_EQ(element->attributes()[1].second, c.read) << c.written;
    EXPECT_EQ(element->xmlns(), std::string("urn:") + c.read) << c.written;
    ASSERT_EQ(element->children().size(), 1u);
    // The child p:q takes its namespace from the prefix declared on the parent, so this checks the
    // decoded prefix binding.
    EXPECT_EQ(element->children()[0]->xmlns(), std::string("urn:p") + c.read) << c.written;
    // Written back and read again, it is the same element.
    auto again = parse(element->compactXMLString());
    ASSERT_TRUE(again) << c.written;
    EXPECT_EQ(again->compactXMLString(), element->compactXMLString()) << c.written;
  }
}

TEST(XMPPElementTest, ArchivesAsItsXmlText) {
  auto element = parse("<presence type='unavailable'><status>away</status></presence>");
  pushproto::KeyedArchive archive;
  element->encodeWithCoder(archive);
  // The key and the plain string value are the stored format; archives already written depend on
  // both.
  auto stored = archive.decodeObjectForKey("xmlString");
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(std::get<std::string>(stored.value()), element->compactXMLString());
  auto restored = XMPPElement::initWithCoder(archive);
  ASSERT_TRUE(restored.ok());
  EXPECT_EQ(restored.value()->compactXMLString(), element->compactXMLString());

  pushproto::KeyedArchive broken;
  // Text that is present but cut off must fail to restore, and so must an archive without the key,
  // tested next.
  broken.encodeObjectForKey(std::string("<presence"), "xmlString");
  EXPECT_FALSE(XMPPElement::initWithCoder(broken).ok());
  EXPECT_FALSE(XMPPElement::initWithCoder(pushproto::KeyedArchive()).ok());
}

TEST(XMPPIQTest, BuildsIqsWithAttributesInTheirOrder) {
  auto to = XMPPJID::jidWithString("s@d/r");
  auto from = XMPPJID::jidWithString("f@d");
  auto child = XMPPElement::elementWithName("q", "urn:q");
  EXPECT_EQ(XMPPIQ::iq().element()->compactXMLString(), "<iq/>");
  EXPECT_EQ(XMPPIQ::iqWithTypeToElementIDChild("get", to, "9", child).element()->compactXMLString(),
            "<iq type=\"get\" to=\"s@d/r\" id=\"9\"><q xmlns=\"urn:q\"/></iq>");
  // The order is chid, type, from, to, id, whatever the order of the arguments. A null child adds
  // nothing.
  EXPECT_EQ(
      XMPPIQ::iqWithTypeChidFromToElementIDChild("set", "5", from, to, "1", nullptr).element()->compactXMLString(),
      "<iq chid=\"5\" type=\"set\" from=\"f@d\" to=\"s@d/r\" id=\"1\"/>");
  // Empty arguments leave their attributes out altogether instead of writing empty values.
  EXPECT_EQ(XMPPIQ::iqWithTypeChidFromToElementIDChild("get", {}, {}, {}, {}, nullptr).element()->compactXMLString(),
            "<iq type=\"get\"/>");
}

TEST(XMPPIQTest, ReadsTypeAndChildrenWhateverTheirCase) {
  auto element = parse("<iq type='GET'><Error/><query xmlns='q'/><ERROR code='1'/></iq>");
  auto iq = XMPPIQ::iqFromElement(element);
  EXPECT_EQ(iq.element(), element);  // re-typed in place, not copied
  EXPECT_EQ(element->kind(), XMPPElement::Kind::IQ);
  EXPECT_EQ(iq.type(), "get");
  EXPECT_TRUE(iq.isGetIQ());
  EXPECT_TRUE(iq.requiresResponse());
  // The search passes over error children in any letter case, so query is found although Error
  // stands before it.
  EXPECT_EQ(iq.childElement()->name(), "query");
  // With two error children the first one in document order is returned, under its name as
  // written.
  EXPECT_EQ(iq.childErrorElement()->name(), "Error");

  struct Case {
    const char* type;
    bool needsAnswer;
  };
  // Only get and set call for a response; results, errors and an empty type do not.
  for (const Case& c : {Case{"set", true}, Case{"result", false}, Case{"error", false}, Case{"", false}}) {
    EXPECT_EQ(XMPPIQ(c.type).requiresResponse(), c.needsAnswer) << c.type;
  }
  // An IQ whose only child is an error has no child element in this sense.
  EXPECT_FALSE(XMPPIQ::iqFromElement(parse("<iq><error/></iq>")).childElement());
}

TEST(XMPPPresenceTest, TypeIsAvailableWhenAbsent) {
  EXPECT_EQ(XMPPPresence().type(), "available");
  // A given type is read in lower case, so callers can compare it with plain lower-case words.
  EXPECT_EQ(XMPPPresence("UNAVAILABLE").type(), "unavailable");
}

// The stream's reader: every fault ends in one error and nothing after it.
struct ParserRun {
  // Kept as text taken at the time of the callback, so later changes to an element cannot alter
  // the record.
  std::vector<std::string> roots, elements;
  int ends = 0;
  std::vector<base::Error> errors;

  // Each call uses a new parser that ends with the call, so the callbacks' pointer to this run
  // stays valid. The chunk must not be zero, or the loop would not advance.
  void feed(const std::string& input, size_t chunk) {
    push::detail::XMPPParser::Listener listener;
    listener.onRoot = [this](auto root) { roots.push_back(root->compactXMLString()); };
    listener.onElement = [this](auto element) { elements.push_back(element->compactXMLString()); };
    listener.onEnd = [this] { ++ends; };
    listener.onError = [this](base::Error error) { errors.push_back(error); };
    push::detail::XMPPParser parser(std::move(listener));
    for (size_t i = 0; i < input.size(); i += chunk) {
      auto part = input.substr(i, chunk);
      parser.parseData(reinterpret_cast<const uint8_t*>(part.data()), part.size());
    }
  }
};

TEST(XMPPParserTest, ReportsRootTopLevelElementsAndEndWhateverTheChunking) {
  const std::string input =
      "<stream:stream xmlns:stream='qn' xmlns='qn' challenge='c1' version='1.0'> "
      "<iq type='get' id='1'><ping xmlns='urn:xmpp:ping'/></iq>"
      "<message><body>a<b>b</b></body></message> </stream:stream>";
  // One byte at a time splits every tag, name and value; seven cuts at uneven places; the last
  // size delivers everything at once.
  for (size_t chunk : {size_t{1}, size_t{7}, input.size()}) {
    ParserRun run;
    run.feed(input, chunk);
    ASSERT_EQ(run.roots.size(), 1u) << chunk;
    // The root is reported from its start tag, so it is written as an empty element with its
    // attributes and namespaces.
    EXPECT_EQ(run.roots[0], "<stream:stream xmlns:stream=\"qn\" xmlns=\"qn\" challenge=\"c1\" version=\"1.0\"/>");
    // Only direct children of the root count: ping and body arrive inside their parents, and the
    // blanks between stanzas produce nothing.
    ASSERT_EQ(run.elements.size(), 2u) << chunk;
    EXPECT_EQ(run.elements[0], "<iq type=\"get\" id=\"1\"><ping xmlns=\"urn:xmpp:ping\"/></iq>");
    EXPECT_EQ(run.ends, 1);
    EXPECT_TRUE(run.errors.empty());
  }
}

TEST(XMPPParserTest, RefusesBadInputWithOneErrorAndStops) {
  const std::string header = "<stream:stream xmlns:stream='qn' xmlns='qn' challenge='c'>";
  struct Case {
    const char* name;
    std::string input;
    long code;
  };
  // Each a is ten characters and b is three of them, so &b; would grow to 30. The expected code is
  // the one for document types, not the one for malformed XML.
  const std::string billion =
      "<?xml version='1.0'?><!DOCTYPE s [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;'>]>"
      "<stream:stream xmlns:stream='qn'>&b;";
  // The codes tell the refusals apart: 1 for XML that is not well formed, 2 for a document type, 3
  // for nesting too deep, 4 for an element too large.
  const Case cases[] = {
      {"mismatched end tag", header + "<iq></message>", 1},
      {"undeclared entity", header + "<message>&nope;</message>", 1},
      {"document type with entities", billion, 2},
      {"deep nesting",
       header +
           [] {
             std::string deep;
             // The tags are left open, so the depth keeps growing to 100 levels below the root.
             for (int i = 0; i < 100; ++i) deep += "<a>";
             return deep;
           }(),
       3},
      {"huge element", header + "<message>" + std::string(push::detail::XMPPParser::kMaxElementBytes + 10, 'x'), 4},
      {"garbage", "\x01\x02 not xml", 1},
  };
  for (const auto& c : cases) {
    ParserRun run;
    // The two trailing messages would be valid stanzas on their own; they are there to prove that
    // nothing is reported after the error.
    run.feed(c.input + "<message/><message/>", 4096);
    ASSERT_EQ(run.errors.size(), 1u) << c.name;
    EXPECT_EQ(run.errors[0].domain, push::detail::kXMPPParserErrorDomain) << c.name;
    EXPECT_EQ(run.errors[0].code, c.code) << c.name << ": " << run.errors[0].message;
    EXPECT_TRUE(run.elements.empty()) << c.name;
  }
}

// The stream clears the listener on its own queue when a connection ends,
// while the parser may be reporting on the parser's queue: the report under
// way keeps its callback alive, and later ones go nowhere.
TEST(XMPPParserTest, TheListenerMayBeClearedOnAnotherThreadWhileAReportRuns) {
  const std::string header = "<stream:stream xmlns:stream='qn' xmlns='qn' challenge='c'>";
  struct Case {
    const char* name;
    std::string input;
  };
  const Case cases[] = {{"an element", header + "<message id='1'/><message id='2'/>"},
                        {"an error", header + "<iq></message>"}};
  for (const Case& c : cases) {
    // entered tells the test that a callback is running; release holds that callback open until
    // the listener has been cleared.
    std::binary_semaphore entered{0}, release{0};
    // Written on the parsing thread and read here only after join, so they need no lock.
    int reports = 0;
    std::string seen;
    // Reads what it captured after the clear: freed with the callback, it
    // would be read from freed memory.
    auto report = [name = std::string(c.name), &entered, &release, &reports, &seen] {
      // A second report returns at once. If it waited for release again, the thread would never
      // end and the test would hang instead of failing.
      if (++reports > 1) return;
      entered.release();
      release.acquire();
      seen = name;
    };
    push::detail::XMPPParser::Listener listener;
    listener.onElement = [report](std::shared_ptr<XMPPElement>) { report(); };
    listener.onError = [report](base::Error) { report(); };
    push::detail::XMPPParser parser(std::move(listener));
    std::thread parsing([&] { parser.parseData(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size()); });
    // The order matters: wait until the callback is inside, clear the listener, and only then let
    // the callback go on to read name.
    entered.acquire();
    parser.clearListener();
    release.release();
    parsing.join();
    EXPECT_EQ(seen, c.name);
    // In the first case the message with id 2 is parsed after the clear and must not be counted.
    EXPECT_EQ(reports, 1) << c.name << ": the second element went nowhere";
  }
}

TEST(XMPPParserTest, InputCutAnywhereIsNeitherAnErrorNorAnElement) {
  // The stream is deliberately left open after one complete iq.
  const std::string whole = "<s:s xmlns:s='qn'><iq type='result' id='1'><q xmlns='x'>t</q></iq>";
  // The full text is not tried, since it would report the iq. The longest cut lacks just the final
  // ">", and cut 0 feeds nothing at all.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    ParserRun run;
    run.feed(whole.substr(0, cut), 3);
    EXPECT_TRUE(run.errors.empty()) << cut;
    EXPECT_TRUE(run.elements.empty()) << cut;
  }
}

}  // namespace
