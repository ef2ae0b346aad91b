// Channel bind, password and token authentication of XMPPStream.
#include "base/NotificationCenter.h"
#include "push/XMPPStream.h"
#include "push/detail/StreamFlags.h"

using namespace push::detail;

namespace {
// Sends the client's authentication elements and turns the server's answers into stream state and
// delegate events. Each sender checks its preconditions and writes inside onQueueSync, so state_
// and myJID_ are read on the stream's queue, and its return value says only that an element was
// written. The outcome comes later, when parserDidReadElement passes an answer to handleBinding in
// the Binding state or to handleAuth1 in the Authenticating state. Both handlers put the state
// back to Connected before they tell the delegates.
constexpr const char* kBindNamespace = "urn:ietf:params:xml:ns:xmpp-bind";
constexpr const char* kAuthNamespace = "jabber:iq:auth";
}  // namespace

// The stream keeps no stream features, so no mechanism is ever offered.
bool XMPPStream::supportsAnonymousAuthentication() const { return false; }
bool XMPPStream::supportsPlainAuthentication() const { return false; }
bool XMPPStream::supportsDigestMD5Authentication() const { return false; }
bool XMPPStream::supportsXFacebookPlatformAuthentication() const { return false; }
bool XMPPStream::supportsDeprecatedPlainAuthentication() const { return false; }
bool XMPPStream::supportsDeprecatedDigestAuthentication() const { return false; }

// Writes the caller's element as it is and leaves the state at Binding, so the next element that
// is not an error goes to handleBinding. The error argument is not filled; false is the only sign
// of a wrong state, a missing JID or a null element.
bool XMPPStream::authenticateBind(std::shared_ptr<XMPPElement> bind, base::Error* /*error*/) {
  bool written = false;
  onQueueSync([&] {
    if (state_ != XMPPStreamStateBinding || !myJID_ || !bind) return;
    writeElement(bind, XMPPStreamTagWriteStream);
    written = true;
  });
  return written;
}

bool XMPPStream::authenticateEasyWithTokenSidSignaDictAttrs(
    const std::string& token, const std::string& sid, const std::string& signa,
    const std::optional<std::vector<std::pair<std::string, std::string>>>& dictAttrs, base::Error* /*error*/) {
  bool written = false;
  onQueueSync([&] {
    // All three credentials must be non-empty. One missing value means nothing is written and the
    // call returns false without filling the error.
    if (state_ != XMPPStreamStateConnected || !myJID_ || token.empty() || sid.empty() || signa.empty()) return;
    auto response = XMPPElement::elementWithName("response");
    response->addAttribute("usr", myJID_->user());
    response->addAttribute("res", myJID_->resource());
    response->addAttribute("t", token);
    // An empty map sends no "res_attrs".
    if (dictAttrs && !dictAttrs->empty()) {
      std::string joined;
      // Each pair is added with a leading comma, which substr(1) then cuts off: {a:1, b:2} builds
      // ",a:1,b:2" and sends "a:1,b:2". The cut needs at least one character, which the check for
      // an empty map guarantees.
      for (const auto& [key, value] : *dictAttrs) joined += "," + key + ":" + value;
      response->addAttribute("res_attrs", joined.substr(1));
    }
    response->setStringValue(signa);
    writeElement(response, XMPPStreamTagWriteStream);
    written = true;
  });
  return written;
}

// Checks the state, then the JID, then the secure flag, and reports the first failure through
// error if the caller gave one. Nothing is written and the state does not change unless all three
// pass.
bool XMPPStream::authenticateWithPassword(const std::string& password, base::Error* error) {
  bool written = false;
  onQueueSync([&] {
    auto fail = [&](long code, const char* message) {
      if (error) *error = streamError(code, message);
    };
    if (state_ != XMPPStreamStateConnected)
      return fail(XMPPStreamErrorWrongState, "Please wait until the stream is connected.");
    if (!myJID_) {
      return fail(XMPPStreamErrorMissingProperty, "You must set myJID before calling authenticateWithPassword:error:.");
    }
    // The password would cross the connection in clear text.
    if (!(flags_ & kFlagSecure)) {
      return fail(XMPPStreamErrorUnsupported, "The password form is refused on a stream that is not secure.");
    }
    auto query = XMPPElement::elementWithName("query", kAuthNamespace);
    auto username = XMPPElement::elementWithName("username");
    username->setStringValue(myJID_->user());
    auto resource = XMPPElement::elementWithName("resource");
    // A JID without a resource gets a fresh UUID for this request only; myJID_ itself is not
    // changed.
    resource->setStringValue(myJID_->resource().empty() ? generateUUID() : myJID_->resource());
    auto secret = XMPPElement::elementWithName("password");
    secret->setStringValue(password);
    query->addChild(username);
    query->addChild(resource);
    query->addChild(secret);
    auto iq = XMPPElement::elementWithName("iq");
    iq->addAttribute("type", "set");
    iq->addChild(query);
    writeElement(iq, XMPPStreamTagWriteStream);
    // From here on parserDidReadElement hands the next element that is not an error to
    // handleAuth1, whatever its name. The write and this change share one queue block, so no
    // answer can be handled between them.
    state_ = XMPPStreamStateAuthenticating;
    written = true;
  });
  return written;
}

// Always returns false and writes nothing. The queue is needed only to read state_, which decides
// whether the caller hears of a wrong state or of the missing support.
bool XMPPStream::authenticateAnonymously(base::Error* error) {
  onQueueSync([&] {
    if (!error) return;
    *error = state_ != XMPPStreamStateConnected
                 ? streamError(XMPPStreamErrorWrongState, "Please wait until the stream is connected.")
                 : streamError(XMPPStreamErrorUnsupported, "The server does not support anonymous authentication.");
  });
  return false;
}

bool XMPPStream::authenticateWithFacebookAccessToken(const std::string& /*accessToken*/, base::Error* error) {
  if (error) {
    *error = streamError(XMPPStreamErrorUnsupported, "The server does not support X-FACEBOOK-PLATFORM authentication.");
  }
  return false;
}

// Completes the bind for whatever element arrives, since parserDidReadElement has already diverted
// errors. Without a usable jid inside a bind child, myJID_ stays as it was and no notification is
// posted, but the stream still becomes Connected.
void XMPPStream::handleBinding(const std::shared_ptr<XMPPElement>& response) {
  if (auto bind = response->elementForName("bind", kBindNamespace)) {
    if (auto jid = bind->elementForName("jid")) {
      // A server address that fails preparation is not taken.
      if (auto parsed = XMPPJID::jidWithString(jid->stringValue())) {
        myJID_ = parsed;
        base::NotificationCenter::defaultCenter().postNotificationName(kXMPPStreamDidChangeMyJIDNotification);
      }
    }
  }
  state_ = XMPPStreamStateConnected;
  broadcast([](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidAuthenticate(s); });
}

void XMPPStream::handleAuth1(const std::shared_ptr<XMPPElement>& response) {
  if (response->typeStr().value_or("") != "error") {
    // parserDidReadRoot reads this flag: on a header that arrives while it is set, the keep-alive
    // timer is not set up again and the delegates get no second did-connect event.
    // cleanUpConnection clears it.
    flags_ |= kFlagAuthenticated;
    state_ = XMPPStreamStateConnected;
    broadcast([](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidAuthenticate(s); });
    return;
  }
  // A refusal leaves the connection open and the state at Connected, so authenticateWithPassword
  // can be called again on the same stream.
  state_ = XMPPStreamStateConnected;
  broadcast([response](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidNotAuthenticate(s, response); });
}
