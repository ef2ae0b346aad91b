/*
 * Turns received bytes into a container plus the typed action inside it. The container is read
 * first, its code then selects a reader, and its pushAction bytes are deciphered if flagged before
 * that reader parses them. A code without a reader is no error: the container comes back with an
 * empty action.
 */
#include "pushproto/ReceivedPushAction.h"

#include <string>

#include "pushproto/PushCodec.h"
#include "pushproto/QnPushActionCommandResult.h"
#include "pushproto/QnPushActionNotification.h"
#include "pushproto/QnPushActionRegistrationResult.h"
#include "pushproto/QnPushActionSendMessage.h"
#include "pushproto/QnPushActionSubscriptionResult.h"
#include "pushproto/QnPushActionUnRegistrationResult.h"
#include "pushproto/QnPushActionUnSubscriptionResult.h"

namespace pushproto {

namespace {

// One instance per structure gives all readers the same signature, so readerFor can return them as
// plain function pointers.
template <class S>
base::Result<ReceivedAction> readAction(const base::Bytes& bytes) {
  auto action = deserialize<S>(bytes);
  if (!action) {
    base::Error e = action.error();
    // The prefix tells a fault in the nested action from one in the container.
    e.message = std::string(S::kStructName) + " in pushAction: " + e.message;
    return e;
  }
  return ReceivedAction{std::move(action).value()};
}

using ActionReader = base::Result<ReceivedAction> (*)(const base::Bytes&);

// The structure read from pushAction under each code; none for the codes the
// client does not receive (6, and any code outside the table).
ActionReader readerFor(QnPushActionType code) {
  switch (code) {
    case QnPushActionType::Registration:
      return &readAction<QnPushActionRegistrationResult>;
    case QnPushActionType::UnRegistration:
      return &readAction<QnPushActionUnRegistrationResult>;
    case QnPushActionType::Subscription:
      return &readAction<QnPushActionSubscriptionResult>;
    case QnPushActionType::UnSubscription:
      return &readAction<QnPushActionUnSubscriptionResult>;
    case QnPushActionType::SendMessage:
      return &readAction<QnPushActionSendMessage>;
    case QnPushActionType::Notification:
      return &readAction<QnPushActionNotification>;
    case QnPushActionType::Command:
      return &readAction<QnPushActionCommandResult>;
    case QnPushActionType::AckMessage:
      break;
  }
  // AckMessage ends here, and so does a value without an enumerator, such as 7.
  return nullptr;
}

}  // namespace

base::Result<ReceivedPushAction> readReceivedPushAction(const uint8_t* data, size_t size,
                                                        const PushActionDecipher& decipher) {
  auto container = deserialize<QnPushActionContainer>(data, size);
  if (!container) return container.error();
  ReceivedPushAction received{std::move(container).value(), {}};
  const QnPushActionContainer& c = *received.container;
  ActionReader reader = readerFor(c.action());
  // Leaving before the cipher check lets a container of code 6 through even when it is enciphered
  // and no decipher was given.
  if (!reader) return received;

  // An absent pushAction becomes empty bytes, which still go through the decipher and the reader.
  base::Bytes bytes = c.pushAction().value_or(base::Bytes{});
  if (c.encryptAction()) {
    if (!decipher) {
      // The code is readable although the action is not: for a message the text says "code 5".
      return base::Error{QnPushActionContainer::kStructName, 1,
                         "pushAction of code " + std::to_string(static_cast<int32_t>(c.action())) +
                             " is enciphered and no decipher was given"};
    }
    auto plain = decipher(bytes);
    if (!plain) return plain.error();
    bytes = std::move(plain).value();
  }
  auto action = reader(bytes);
  // A failed action discards the container too; the caller gets just the error.
  if (!action) return action.error();
  received.action = std::move(action).value();
  return received;
}

}  // namespace pushproto
