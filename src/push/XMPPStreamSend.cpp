// Sending, receipts, keep-alive and modules of XMPPStream.
#include "platform/Dispatch.h"
#include "push/XMPPElementReceipt.h"
#include "push/XMPPModule.h"
#include "push/XMPPStream.h"
#include "push/detail/StreamFlags.h"

using namespace push::detail;

namespace {
constexpr double kWriteTimeout = 10;
}

// --- writing --------------------------------------------------------------------

void XMPPStream::writeText(const std::string& text, long tag) {
  base::Bytes bytes(text.begin(), text.end());
  // Counts bytes when the text is handed over, not when the socket reports them written; a
  // keep-alive space adds 1. The size has to be read here, because the call below moves the buffer
  // away.
  numberOfBytesSent_ += bytes.size();
  if (asyncSocket_) asyncSocket_->writeData(std::move(bytes), kWriteTimeout, tag);
}

void XMPPStream::writeElement(const std::shared_ptr<XMPPElement>& element, long tag) {
  writeText(element->compactXMLString(), tag);
}

// --- sending ----------------------------------------------------------------------

void XMPPStream::sendElement(std::shared_ptr<XMPPElement> element) {
  if (!element) return;
  // The block queued below holds only this weak reference, so an element waiting on the queue does
  // not prolong the stream's life.
  std::weak_ptr<XMPPStream> weak = weak_from_this();
  auto work = [this, element] {
    if (state_ == XMPPStreamStateConnected) sendElementWithTag(element, XMPPStreamTagWriteStream);
  };
  // A caller already on the stream queue gets its element handled before this call returns. From
  // elsewhere the state check runs only when the queued block does, so an element queued while
  // connected is dropped silently if the connection has gone by then.
  if (xmppQueue_->isCurrent()) {
    work();
  } else {
    xmppQueue_->async([weak, work] {
      if (weak.lock()) work();
    });
  }
}

void XMPPStream::sendElementAndGetReceipt(std::shared_ptr<XMPPElement> element,
                                          std::shared_ptr<XMPPElementReceipt>* receipt) {
  if (!receipt) {
    sendElement(std::move(element));
    return;
  }
  // The block writes through the caller's pointer and captures by reference, so it must have
  // finished before this method returns. The caller can read *receipt at once: null when not
  // connected or without an element, otherwise a receipt that may already have failed.
  onQueueSync([&] {
    *receipt = nullptr;
    if (state_ != XMPPStreamStateConnected || !element) return;
    auto made = std::make_shared<XMPPElementReceipt>();
    // Listed before sending, since the send path may drop the element at once and dropReceipt then
    // has to find the receipt here.
    receipts_.push_back(made);
    *receipt = made;
    sendElementWithTag(element, XMPPStreamTagWriteReceipt, made);
  });
}

void XMPPStream::sendElementWithTag(std::shared_ptr<XMPPElement> element, long tag,
                                    std::shared_ptr<XMPPElementReceipt> receipt) {
  // Typed stanzas are routed by kind without a look at the name. A plain Element leaves the switch
  // and is routed by name, so one named "iq" still goes through sendIQWithTag, while one named
  // "ping" has its receipt failed.
  switch (element->kind()) {
    case XMPPElement::Kind::IQ:
      return sendIQWithTag(XMPPIQ::iqFromElement(element), tag, receipt);
    case XMPPElement::Kind::Message:
      return sendMessageWithTag(XMPPMessage::messageFromElement(element), tag, receipt);
    case XMPPElement::Kind::Presence:
      return sendPresenceWithTag(XMPPPresence::presenceFromElement(element), tag, receipt);
    case XMPPElement::Kind::Element:
      break;
  }
  const std::string& name = element->name();
  if (name == "iq") return sendIQWithTag(XMPPIQ::iqFromElement(element), tag, receipt);
  if (name == "message") return sendMessageWithTag(XMPPMessage::messageFromElement(element), tag, receipt);
  if (name == "presence") return sendPresenceWithTag(XMPPPresence::presenceFromElement(element), tag, receipt);
  // Not a stanza: not sent.
  dropReceipt(receipt);
}

void XMPPStream::sendIQWithTag(XMPPIQ iq, long tag, std::shared_ptr<XMPPElementReceipt> receipt) {
  willSendThenContinue(XMPPStreamDelegate::Event::WillSendIQ, iq.element(), tag, std::move(receipt));
}

void XMPPStream::sendMessageWithTag(XMPPMessage message, long tag, std::shared_ptr<XMPPElementReceipt> receipt) {
  willSendThenContinue(XMPPStreamDelegate::Event::WillSendMessage, message.element(), tag, std::move(receipt));
}

void XMPPStream::sendPresenceWithTag(XMPPPresence presence, long tag, std::shared_ptr<XMPPElementReceipt> receipt) {
  willSendThenContinue(XMPPStreamDelegate::Event::WillSendPresence, presence.element(), tag, std::move(receipt));
}

// Lets interested delegates see the element before it is written. With none interested, the write
// follows directly on the current thread; otherwise a background block visits them in turn and
// then returns to the stream queue.
void XMPPStream::willSendThenContinue(XMPPStreamDelegate::Event event, std::shared_ptr<XMPPElement> element, long tag,
                                      std::shared_ptr<XMPPElementReceipt> receipt) {
  std::vector<XMPPMulticastDelegate<XMPPStreamDelegate>::Node> answering;
  for (const auto& node : multicastDelegate_.snapshot()) {
    if (node.delegate->respondsTo(event)) answering.push_back(node);
  }
  if (answering.empty()) {
    continueSendElement(std::move(element), tag, std::move(receipt));
    return;
  }
  std::weak_ptr<XMPPStream> weak = weak_from_this();
  auto queue = xmppQueue_;
  // The sync calls below block their thread until the delegate returns. Doing that on the stream
  // queue would stall the stream, and would deadlock if a delegate's queue were itself waiting for
  // the stream queue.
  platform::globalAsync([weak, queue, answering, event, element, tag, receipt] {
    for (const auto& node : answering) {
      // Locked afresh for each delegate and held during its call, so the stream cannot vanish
      // under the callback but may go away between two of them.
      auto self = weak.lock();
      if (!self) return;
      node.queue->sync([&] {
        // The list was taken earlier; a delegate removed since then is skipped instead of being
        // called through a stale pointer.
        if (!self->multicastDelegate_.contains(node.delegate, node.queue)) return;
        switch (event) {
          case XMPPStreamDelegate::Event::WillSendIQ: {
            auto iq = XMPPIQ::iqFromElement(element);
            node.delegate->xmppStreamWillSendIQ(*self, iq);
            break;
          }
          case XMPPStreamDelegate::Event::WillSendMessage: {
            auto message = XMPPMessage::messageFromElement(element);
            node.delegate->xmppStreamWillSendMessage(*self, message);
            break;
          }
          case XMPPStreamDelegate::Event::WillSendPresence: {
            auto presence = XMPPPresence::presenceFromElement(element);
            node.delegate->xmppStreamWillSendPresence(*self, presence);
            break;
          }
        }
      });
    }
    // state_ and the receipt lists are used on the stream queue, so the write goes back there.
    queue->async([weak, element, tag, receipt] {
      if (auto self = weak.lock()) self->continueSendElement(element, tag, receipt);
    });
  });
}

void XMPPStream::continueSendElement(std::shared_ptr<XMPPElement> element, long tag,
                                     std::shared_ptr<XMPPElementReceipt> receipt) {
  // Checked a second time, because the connection may have closed while the delegates were being
  // called.
  if (state_ != XMPPStreamStateConnected) {
    dropReceipt(receipt);
    return;
  }
  writeElement(element, tag);
  // Receipts enter this list in the order their elements are written. Elements without a receipt
  // leave no entry, and neither do those dropped above.
  if (receipt) receiptWrites_.push_back(receipt);
  switch (element->kind()) {
    case XMPPElement::Kind::IQ: {
      auto iq = XMPPIQ::iqFromElement(element);
      // Delegates hear "did send" once the text has been handed to writeText, not once the socket
      // has finished writing it.
      broadcast([iq](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidSendIQ(s, iq); });
      break;
    }
    case XMPPElement::Kind::Message: {
      auto message = XMPPMessage::messageFromElement(element);
      broadcast([message](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidSendMessage(s, message); });
      break;
    }
    case XMPPElement::Kind::Presence: {
      auto presence = XMPPPresence::presenceFromElement(element);
      std::string type = presence.type();
      // Remembers only the presence meant for everyone. One with a "to" address, or with a type
      // such as "subscribe", leaves myPresence_ as it was.
      if ((type == "available" || type == "unavailable") && !element->toStr()) myPresence_ = presence;
      broadcast([presence](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidSendPresence(s, presence); });
      break;
    }
    case XMPPElement::Kind::Element:
      break;
  }
}

void XMPPStream::dropReceipt(const std::shared_ptr<XMPPElementReceipt>& receipt) {
  // A dropped element fails its receipt at once rather than waiting for the
  // disconnection (or taking another element's success).
  if (!receipt) return;
  // Leaves the list before it is failed, so receipts_ keeps no receipt that has been settled here.
  std::erase(receipts_, receipt);
  receipt->signalFailure();
}

// --- keep-alive -------------------------------------------------------------------

void XMPPStream::setupKeepAliveTimer() {
  // Zero matches no timer id, so this alone stops a running timer: its next tick sees the mismatch
  // and does not reschedule.
  keepAliveTimer_ = 0;
  if (state_ != XMPPStreamStateConnected || keepAliveInterval_ <= 0) return;
  // Each start takes a new number. If timer 1 is replaced by timer 2, a late tick of 1 compares 1
  // with 2 and ends.
  uint64_t id = ++keepAliveTimerSerial_;
  keepAliveTimer_ = id;
  // Checking four times per interval limits the overshoot. With an interval of 120 the ticks come
  // 30 apart, so a space goes out roughly 120 to 150 seconds after the last traffic.
  double period = keepAliveInterval_ / 4;
  std::weak_ptr<XMPPStream> weak = weak_from_this();
  auto tick = std::make_shared<std::function<void()>>();
  // The function refers to itself only weakly; a strong reference stored inside it would form a
  // cycle that is never freed.
  std::weak_ptr<std::function<void()>> weakTick = tick;
  *tick = [weak, id, period, tick = weakTick] {
    auto self = weak.lock();
    if (!self || self->keepAliveTimer_ != id) return;
    self->keepAlive();
    if (auto next = tick.lock()) self->xmppQueue_->after(period, *next);
  };
  // The timer's closure keeps itself alive through the queue.
  xmppQueue_->after(period, [tick] { (*tick)(); });
  // Holds the function for the later ticks, which lock their weak reference to it. The first
  // scheduled closure's own reference lasts only until it has run.
  keepAliveTick_ = tick;
}

void XMPPStream::keepAlive() {
  if (state_ != XMPPStreamStateConnected) return;
  double now = nowSeconds();
  double idle = now - lastSendReceiveTime_;
  // A negative idle time means the recorded time lies ahead of now. Waiting for the clock to catch
  // up could silence the keep-alive for long, so a space is sent and the time is reset.
  if (idle < 0 || idle >= keepAliveInterval_) {
    // XMPP allows whitespace between stanzas, so a single space keeps the connection active
    // without being a stanza.
    writeText(" ", XMPPStreamTagWriteStream);
    // Set without waiting for the write to be reported, so the next tick, a quarter interval
    // later, does not send another space.
    lastSendReceiveTime_ = now;
  }
}

// --- modules ------------------------------------------------------------------------

void XMPPStream::registerModule(std::shared_ptr<XMPPModule> module) {
  if (!module) return;
  onQueueAsync([this, module] {
    registeredModules_.push_back(module);
    // Delegates remembered under this module's class name are attached before the stream's
    // delegates are told of the module.
    if (auto it = autoDelegateDict_.find(module->moduleClassName()); it != autoDelegateDict_.end()) {
      for (const auto& node : it->second.snapshot()) module->addDelegate(node.delegate, node.queue);
    }
    broadcast([module](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidRegisterModule(s, module); });
  });
}

void XMPPStream::unregisterModule(std::shared_ptr<XMPPModule> module) {
  if (!module) return;
  onQueueSync([&] {
    // Runs in the reverse order of registration: announce, detach the remembered delegates, then
    // remove from the list.
    broadcast([module](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamWillUnregisterModule(s, module); });
    if (auto it = autoDelegateDict_.find(module->moduleClassName()); it != autoDelegateDict_.end()) {
      for (const auto& node : it->second.snapshot()) module->removeDelegate(node.delegate, node.queue);
    }
    std::erase(registeredModules_, module);
  });
}

void XMPPStream::autoAddDelegateDelegateQueueToModulesOfClass(XMPPModuleDelegate* delegate,
                                                              std::shared_ptr<platform::DispatchQueue> queue,
                                                              const std::string& className) {
  if (!delegate || className.empty()) return;
  onQueueAsync([this, delegate, queue, className] {
    for (const auto& module : registeredModules_) {
      if (module->isKindOfModuleClass(className)) module->addDelegate(delegate, queue);
    }
    // Remembered even when no registered module matched, so that registerModule can attach the
    // delegate to modules arriving later.
    autoDelegateDict_[className].addDelegate(delegate, queue);
  });
}

void XMPPStream::removeAutoDelegateDelegateQueueFromModulesOfClass(
    XMPPModuleDelegate* delegate, const std::shared_ptr<platform::DispatchQueue>& queue,
    const std::optional<std::string>& className) {
  if (!delegate) return;
  onQueueSync([&] {
    // Generic because it serves two types, the modules and the remembered multicast lists. Without
    // a queue, the delegate is removed by pointer alone.
    auto remove = [&](auto& target) {
      if (queue) {
        target.removeDelegate(delegate, queue);
      } else {
        target.removeDelegate(delegate);
      }
    };
    for (const auto& module : registeredModules_) {
      if (!className || module->isKindOfModuleClass(*className)) remove(*module);
    }
    // The remembered entries must go too, or the next module registered under that name would get
    // the delegate again.
    for (auto& [name, multicast] : autoDelegateDict_) {
      if (!className || name == *className) remove(multicast);
    }
  });
}

void XMPPStream::enumerateModulesWithBlock(
    const std::function<void(const std::shared_ptr<XMPPModule>&, size_t, bool&)>& block) {
  if (!block) return;
  onQueueSync([&] {
    // Walks a copy, so the block may register or unregister modules without disturbing the loop;
    // indexes refer to this copy.
    auto modules = registeredModules_;
    bool stop = false;
    for (size_t i = 0; i < modules.size() && !stop; ++i) block(modules[i], i, stop);
  });
}
