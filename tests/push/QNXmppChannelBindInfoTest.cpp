/*
 * Checks the bind element a record builds, and the signature inside it, against texts written out
 * by hand and hashed here. A record is filled with basic, auth, client, cloud and platform maps,
 * and genBindNode() turns them into an element whose sig child covers their values. The cases deal
 * with the order of attributes, children and signed values, with empty maps and missing entries,
 * with repeated generation, and with the method names genSignature() accepts.
 */
#include "push/QNXmppChannelBindInfo.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <string>
#include <vector>

#include "base/Base64.h"
#include "push/XMPPElement.h"

namespace {

// The expected signature of a signed text, computed apart from the record.
std::string signatureOf(const std::string& text) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return base::base64Encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// A record filled as the push channel fills it.
QNXmppChannelBindInfo channelRecord() {
  auto info = QNXmppChannelBindInfo::initByDefaultInfo();
  info.setDictBasicInfo(QNXmppChannelBindInfo::Map{
      {"chid", "5"}, {"from", "100000001@push.test/res-1"}, {"id", "1700000000000"}, {"to", "push.test"}});
  // The map is taken out, extended and set back, so whatever entries the defaults put there are
  // kept.
  auto auth = info.dictAuthInfo();
  auth["method"] = "QNPUSH-PASS";
  auth["sid"] = "the-secret";
  auth["token"] = "tok-1";
  auth["challenge"] = "ch-9";
  info.setDictAuthInfo(auth);
  info.setDictClientAttr({{"sdk_ver", "1"}});
  info.setDictCloudAttr({{"appid", "app"}, {"app_ver", "2.1"}, {"locale", "en"}});
  return info;
}

std::vector<std::string> childNames(const XMPPElement& element) {
  std::vector<std::string> names;
  for (const auto& child : element.children()) names.push_back(child->name());
  return names;
}

std::string childText(const XMPPElement& element, const std::string& name) {
  auto child = element.elementForName(name);
  // The marker tells a missing child from an empty one, which gives "".
  return child ? child->stringValue() : "<none>";
}

TEST(QNXmppChannelBindInfoTest, ChannelRecordGivesTheElementInOrderAndSignsTheValuesInKeyOrder) {
  auto info = channelRecord();
  auto bind = info.genBindNode();
  ASSERT_TRUE(bind);
  EXPECT_EQ(bind->name(), "bind");
  EXPECT_EQ(bind->xmlns(), "");
  std::vector<std::pair<std::string, std::string>> attributes = {
      {"chid", "5"}, {"id", "1700000000000"}, {"from", "100000001@push.test/res-1"}, {"to", "push.test"}};
  // The order counts here: id comes before from, although the map the values came from sorts from
  // before id.
  EXPECT_EQ(bind->attributes(), attributes);
  EXPECT_EQ(childNames(*bind),
            (std::vector<std::string>{"token", "kick", "sig", "method", "client_attrs", "cloud_attrs"}));
  EXPECT_EQ(childText(*bind, "token"), "tok-1");
  EXPECT_EQ(childText(*bind, "kick"), "1");
  EXPECT_EQ(childText(*bind, "method"), "QNPUSH-PASS");
  EXPECT_EQ(childText(*bind, "client_attrs"), "sdk_ver:1");
  // Entries follow key order, not the order they were given in: "app_ver" precedes "appid" because
  // '_' sorts before 'i'.
  EXPECT_EQ(childText(*bind, "cloud_attrs"), "app_ver:2.1,appid:app,locale:en");

  // The method's value leads and the secret closes the text, both without a key. Between them the
  // values of all the maps stand as key=value, sorted by key across the maps. No platform map is
  // set, so there is no pf part.
  const std::string expected =
      "QNPUSH-PASS&challenge=ch-9&chid=5&client_attrs=sdk_ver:1&cloud_attrs=app_ver:2.1,appid:app,locale:en"
      "&from=100000001@push.test/res-1&id=1700000000000&kick=1&to=push.test&token=tok-1&the-secret";
  EXPECT_EQ(childText(*bind, "sig"), signatureOf(expected));
  // A SHA-1 digest has 20 bytes; Base64 writes them as seven groups of four characters, the last
  // one padded, which makes 28.
  EXPECT_EQ(childText(*bind, "sig").size(), 28u);
  EXPECT_EQ(info.genSignatureUsingPASSMethod(), signatureOf(expected));

  // Neither the secret nor the challenge travels.
  std::string xml = bind->compactXMLString();
  EXPECT_EQ(xml.find("the-secret"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("ch-9"), std::string::npos) << xml;
}

TEST(QNXmppChannelBindInfoTest, SignatureRulesForEmptyMapsAndThePlatformText) {
  struct Case {
    const char* name;
    QNXmppChannelBindInfo::Map client;
    QNXmppChannelBindInfo::Map cloud;
    std::optional<QNXmppChannelBindInfo::Map> pf;
    std::string signedText;
    std::optional<std::string> pfChild;
  };
  // The signed text is cut where the cases differ: the attribute maps sort between chid and from,
  // and pf sorts between kick and to, so its part goes between tail and end.
  const std::string head = "QNPUSH-PASS&challenge=c&chid=7";
  const std::string tail = "&from=u@d/r&id=1&kick=1";
  const std::string end = "&to=d&token=t&s";
  // Empty client and cloud maps are still signed, as "client_attrs=" and "cloud_attrs=", while an
  // empty platform map counts as none and leaves pf out altogether. In the last case the value
  // "a,b:c&d" enters the text with its separators as they are.
  const Case cases[] = {
      {"empty maps", {}, {}, std::nullopt, head + "&client_attrs=&cloud_attrs=" + tail + end, std::nullopt},
      {"empty platform map",
       {},
       {},
       QNXmppChannelBindInfo::Map{},
       head + "&client_attrs=&cloud_attrs=" + tail + end,
       std::nullopt},
      {"one platform entry",
       {},
       {},
       QNXmppChannelBindInfo::Map{{"p", "q"}},
       head + "&client_attrs=&cloud_attrs=" + tail + "&pf=p:q" + end,
       "p:q"},
      {"two entries, one comma",
       {{"a", "1"}, {"b", "2"}},
       {{"x", "y"}},
       QNXmppChannelBindInfo::Map{{"m", "n"}, {"o", "p"}},
       head + "&client_attrs=a:1,b:2&cloud_attrs=x:y" + tail + "&pf=m:n,o:p" + end,
       "m:n,o:p"},
      {"values unescaped",
       {{"k", "a,b:c&d"}},
       {},
       std::nullopt,
       head + "&client_attrs=k:a,b:c&d&cloud_attrs=" + tail + end,
       std::nullopt},
  };
  for (const auto& c : cases) {
    auto info = QNXmppChannelBindInfo::initByDefaultInfo();
    info.setDictBasicInfo(QNXmppChannelBindInfo::Map{{"chid", "7"}, {"from", "u@d/r"}, {"id", "1"}, {"to", "d"}});
    auto auth = info.dictAuthInfo();
    auth["challenge"] = "c";
    auth["sid"] = "s";
    auth["token"] = "t";
    info.setDictAuthInfo(auth);
    info.setDictClientAttr(c.client);
    info.setDictCloudAttr(c.cloud);
    info.setDictPFInfo(c.pf);
    auto bind = info.genBindNode();
    ASSERT_TRUE(bind) << c.name;
    EXPECT_EQ(childText(*bind, "sig"), signatureOf(c.signedText)) << c.name;
    EXPECT_EQ(info.mStrPFAttr(), c.pfChild) << c.name;
    EXPECT_EQ(childText(*bind, "pf"), c.pfChild.value_or("<none>")) << c.name;
    if (c.pfChild) EXPECT_EQ(childNames(*bind).back(), "pf") << c.name;
  }
}

TEST(QNXmppChannelBindInfoTest, DefaultsEmptyBasicMapAndRegeneration) {
  auto info = QNXmppChannelBindInfo::initByDefaultInfo();
  EXPECT_EQ(info.genBindNode(), nullptr) << "no basic map";
  info.setDictBasicInfo(QNXmppChannelBindInfo::Map{});
  EXPECT_EQ(info.genBindNode(), nullptr) << "empty basic map";

  // One entry is enough for an element; what is absent is written empty, apart from kick, which
  // defaults to "1".
  info.setDictBasicInfo(QNXmppChannelBindInfo::Map{{"chid", "5"}});
  auto bind = info.genBindNode();
  ASSERT_TRUE(bind);
  EXPECT_EQ(childText(*bind, "kick"), "1");
  EXPECT_EQ(childText(*bind, "method"), "");
  EXPECT_EQ(childText(*bind, "token"), "");
  EXPECT_EQ(bind->attributeStringValueForName("to"), "") << "missing basic entries are written empty";

  // A new challenge or secret changes the signature and nothing else.
  info.setDictPFInfo(QNXmppChannelBindInfo::Map{{"p", "q"}});
  auto first = info.genBindNode();
  for (const char* key : {"challenge", "sid"}) {
    auto auth = info.dictAuthInfo();
    auth[key] = std::string("new ") + key;
    info.setDictAuthInfo(auth);
    auto again = info.genBindNode();
    EXPECT_NE(childText(*again, "sig"), childText(*first, "sig")) << key;
    // Copies are blanked, not the originals: this element is the next pass's reference, and with
    // an emptied sig the check for a changed signature would pass whatever the record did.
    auto a = first->copy();
    auto b = again->copy();
    a->elementForName("sig")->setStringValue("");
    b->elementForName("sig")->setStringValue("");
    EXPECT_EQ(a->compactXMLString(), b->compactXMLString()) << key;
    // Each pass compares with the one before, so the second sees only the new sid, not the
    // challenge changed earlier.
    first = again;
  }
  // A platform map removed again drops its text and child.
  info.setDictPFInfo(std::nullopt);
  EXPECT_EQ(childText(*info.genBindNode(), "pf"), "<none>");
  EXPECT_EQ(info.mStrPFAttr(), std::nullopt);
}

// The method name must match exactly, case included. For QNPUSH-PASS genSignature() gives nothing,
// although the bind element built for that method does carry a signature.
TEST(QNXmppChannelBindInfoTest, GenSignatureSignsOnlyForItsMethod) {
  auto info = channelRecord();
  info.genBindNode();
  EXPECT_EQ(info.genSignature(), std::nullopt) << "QNPUSH-PASS";
  auto auth = info.dictAuthInfo();
  auth["method"] = "RAVONI-PASS";
  info.setDictAuthInfo(auth);
  EXPECT_EQ(info.genSignature(), info.genSignatureUsingPASSMethod());
  auth["method"] = "ravoni-pass";
  info.setDictAuthInfo(auth);
  EXPECT_EQ(info.genSignature(), std::nullopt);
}

}  // namespace
