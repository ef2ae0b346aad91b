#pragma once

// Reading what arrives on the long connection: the container first, then its
// `pushAction` as the structure that the action code names.

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>

#include "base/Bytes.h"
#include "base/Result.h"
#include "pushproto/QnPushActionContainer.h"

class QnPushActionRegistrationResult;
class QnPushActionUnRegistrationResult;
class QnPushActionSubscriptionResult;
class QnPushActionUnSubscriptionResult;
class QnPushActionSendMessage;
class QnPushActionNotification;
class QnPushActionCommandResult;

namespace pushproto {

// The inner action, by code: 1 registration reply, 2 unregistration reply,
// 3 subscription reply, 4 unsubscription reply, 5 delivered message,
// 9 notification, 10 command answer. Any other code (6 included) has nothing
// to read: monostate, and the container is ignored by its reader.
using ReceivedAction =
    std::variant<std::monostate, std::shared_ptr<QnPushActionRegistrationResult>,
                 std::shared_ptr<QnPushActionUnRegistrationResult>, std::shared_ptr<QnPushActionSubscriptionResult>,
                 std::shared_ptr<QnPushActionUnSubscriptionResult>, std::shared_ptr<QnPushActionSendMessage>,
                 std::shared_ptr<QnPushActionNotification>, std::shared_ptr<QnPushActionCommandResult>>;

struct ReceivedPushAction {
  std::shared_ptr<QnPushActionContainer> container;
  ReceivedAction action;
};

// Turns an enciphered `pushAction` into the plain serialised action.
using PushActionDecipher = std::function<base::Result<base::Bytes>(const base::Bytes&)>;

// Reads a received container and its inner action. Errors: the library's
// protocol or transport error for the container or the action (an absent
// `pushAction` under a code that has a structure is an end-of-data error), the
// decipher's error, or an enciphered action with no decipher given. On error
// nothing read reaches the caller.
[[nodiscard]] base::Result<ReceivedPushAction> readReceivedPushAction(const uint8_t* data, size_t size,
                                                                      const PushActionDecipher& decipher = {});

}  // namespace pushproto
