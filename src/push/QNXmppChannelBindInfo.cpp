/*
 * Builds the bind element that logs a channel in and signs its contents. Values come from the
 * auth, basic and attribute maps; genBindNode first turns the attribute maps into text, and
 * signedText then reads those same texts, so the element and the signature agree.
 */
#include "push/QNXmppChannelBindInfo.h"

#include "push/RvPushXmppCategoryNSData.h"
#include "push/XMPPElement.h"

QNXmppChannelBindInfo QNXmppChannelBindInfo::initByDefaultInfo() {
  QNXmppChannelBindInfo info;
  info.dictAuthInfo_ = {{"challenge", ""}, {"kick", "1"}, {"method", ""}, {"sid", ""}, {"token", ""}, {"sig", ""}};
  return info;
}

// Joins entries as key:value in the map's own order and cuts the leading comma: a=1 and b=2 become
// "a:1,b:2". An empty map gives an empty text.
std::string QNXmppChannelBindInfo::attributeText(const Map& map) {
  std::string text;
  for (const auto& [key, value] : map) text += "," + key + ":" + value;
  return text.empty() ? text : text.substr(1);
}

std::string QNXmppChannelBindInfo::auth(const std::string& key) const {
  auto it = dictAuthInfo_.find(key);
  return it == dictAuthInfo_.end() ? std::string() : it->second;
}

std::string QNXmppChannelBindInfo::basic(const std::string& key) const {
  if (!dictBasicInfo_) return {};
  auto it = dictBasicInfo_->find(key);
  return it == dictBasicInfo_->end() ? std::string() : it->second;
}

std::shared_ptr<XMPPElement> QNXmppChannelBindInfo::genBindNode() {
  // Without basic info there is nothing to address the bind with, so the caller gets null.
  if (!dictBasicInfo_ || dictBasicInfo_->empty()) return nullptr;
  auto bind = XMPPElement::elementWithName("bind");
  for (const char* key : {"chid", "id", "from", "to"}) bind->addAttribute(key, basic(key));

  mStrClientAttr_ = attributeText(dictClientAttr_);
  mStrCloudAttr_ = attributeText(dictCloudAttr_);
  // Cleared first, so a repeated call with no pf entries does not sign or send the text of an
  // earlier one.
  mStrPFAttr_.reset();
  if (dictPFInfo_ && !dictPFInfo_->empty()) mStrPFAttr_ = attributeText(*dictPFInfo_);

  auto child = [&bind](const char* name, std::string text) {
    auto element = XMPPElement::elementWithName(name);
    element->setStringValue(std::move(text));
    bind->addChild(element);
  };
  child("token", auth("token"));
  child("kick", auth("kick"));
  // Signed here, so the signature covers exactly the texts just computed.
  child("sig", genSignatureUsingPASSMethod());
  child("method", auth("method"));
  child("client_attrs", mStrClientAttr_);
  child("cloud_attrs", mStrCloudAttr_);
  if (mStrPFAttr_) child("pf", *mStrPFAttr_);
  return bind;
}

// The order of the pairs is part of the signature. pf is left out entirely when unset, and sid
// closes the text as a bare value without a key; it is not sent in the element.
std::string QNXmppChannelBindInfo::signedText() const {
  std::string text = kPassMethod;
  auto pair = [&text](const char* key, const std::string& value) {
    text += "&";
    text += key;
    text += "=" + value;
  };
  pair("challenge", auth("challenge"));
  pair("chid", basic("chid"));
  pair("client_attrs", mStrClientAttr_);
  pair("cloud_attrs", mStrCloudAttr_);
  pair("from", basic("from"));
  pair("id", basic("id"));
  pair("kick", auth("kick"));
  if (mStrPFAttr_) pair("pf", *mStrPFAttr_);
  pair("to", basic("to"));
  pair("token", auth("token"));
  text += "&" + auth("sid");
  return text;
}

std::string QNXmppChannelBindInfo::genSignatureUsingPASSMethod() const {
  return RvPushXmppCategoryNSData::base64Encoded(
      RvPushXmppCategoryNSData::sha1Digest(base::bytesFromString(signedText())));
}

// Relies on the attribute texts left by the last genBindNode, and gives none for any other method.
std::optional<std::string> QNXmppChannelBindInfo::genSignature() const {
  if (auth("method") != kSignatureMethod) return std::nullopt;
  return genSignatureUsingPASSMethod();
}
