#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

class XMPPElement;

// The record behind one channel's signed "bind" element: its owner fills the
// maps, the record writes the element and signs it. Attribute maps are
// written as "key:value" pairs joined by "," in key order, keys and values
// unchanged (no escaping), which is also what the signature covers.
//
// The signature is SHA-1 over the values with the secret ("sid") appended,
// Base64-encoded: the service's own scheme, not an HMAC. The secret and the
// server's "challenge" never go into the element.
//
// No locking: filled, changed and turned into an element on one queue at a time.
class QNXmppChannelBindInfo {
 public:
  using Map = std::map<std::string, std::string>;

  static constexpr const char* kPassMethod = "QNPUSH-PASS";
  // The one method value for which genSignature signs.
  static constexpr const char* kSignatureMethod = "RAVONI-PASS";

  // "challenge" "", "kick" "1", "method" "", "sid" "", "token" "", "sig" ""
  // (never read); empty client and service-side maps; no basic or platform map.
  static QNXmppChannelBindInfo initByDefaultInfo();

  const std::optional<Map>& dictBasicInfo() const { return dictBasicInfo_; }
  void setDictBasicInfo(std::optional<Map> value) { dictBasicInfo_ = std::move(value); }
  const Map& dictAuthInfo() const { return dictAuthInfo_; }
  void setDictAuthInfo(Map value) { dictAuthInfo_ = std::move(value); }
  const Map& dictClientAttr() const { return dictClientAttr_; }
  void setDictClientAttr(Map value) { dictClientAttr_ = std::move(value); }
  const Map& dictCloudAttr() const { return dictCloudAttr_; }
  void setDictCloudAttr(Map value) { dictCloudAttr_ = std::move(value); }
  const std::optional<Map>& dictPFInfo() const { return dictPFInfo_; }
  void setDictPFInfo(std::optional<Map> value) { dictPFInfo_ = std::move(value); }

  // The attribute texts of the last bind generation.
  const std::string& mStrClientAttr() const { return mStrClientAttr_; }
  const std::string& mStrCloudAttr() const { return mStrCloudAttr_; }
  const std::optional<std::string>& mStrPFAttr() const { return mStrPFAttr_; }

  // The "bind" element: attributes "chid", "id", "from", "to" from the basic
  // map, then the children "token", "kick", "sig", "method", "client_attrs",
  // "cloud_attrs" and, with a non-empty platform map, "pf". Null when the
  // basic map is missing or empty. Recomputes the attribute texts first.
  std::shared_ptr<XMPPElement> genBindNode();
  // The Base64 signature over the maps and the texts of the last generation.
  std::string genSignatureUsingPASSMethod() const;
  // The same when "method" is kSignatureMethod; none for any other method.
  std::optional<std::string> genSignature() const;

  // "key:value" pairs joined by ","; "" for an empty map.
  static std::string attributeText(const Map& map);

 private:
  // The text the signature covers: the method tag, the values in key order
  // as "&key=value", then "&" and the secret.
  std::string signedText() const;
  std::string auth(const std::string& key) const;
  std::string basic(const std::string& key) const;

  std::optional<Map> dictBasicInfo_;
  Map dictAuthInfo_;
  Map dictClientAttr_;
  Map dictCloudAttr_;
  std::optional<Map> dictPFInfo_;
  std::string mStrClientAttr_;
  std::string mStrCloudAttr_;
  std::optional<std::string> mStrPFAttr_;
};
