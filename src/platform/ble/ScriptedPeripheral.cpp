/*
 * Puts a script in front of the simulated device's normal answers and keeps a log of what reached
 * it. Each request hook first calls take(), which logs the request and hands out a queued reply if
 * there is one; otherwise the base class answers. Writes are also matched against rules that send
 * notifications. The script may be changed from another thread while requests run, as scriptMutex_
 * guards both script and log.
 */
#include "platform/ble/ScriptedPeripheral.h"

namespace platform::ble {

void ScriptedPeripheral::replyToWrite(const Uuid& characteristic, base::Bytes when,
                                      std::vector<std::pair<Uuid, base::Bytes>> notifications) {
  std::lock_guard lock(scriptMutex_);
  rules_.push_back(Rule{characteristic, std::move(when), std::move(notifications)});
}

void ScriptedPeripheral::scriptNext(Request request, GattReply reply) {
  std::lock_guard lock(scriptMutex_);
  next_[request].push_back(std::move(reply));
}

std::vector<ScriptedPeripheral::Write> ScriptedPeripheral::writes() const {
  std::lock_guard lock(scriptMutex_);
  return writes_;
}

std::vector<std::pair<ScriptedPeripheral::Request, Uuid>> ScriptedPeripheral::requests() const {
  std::lock_guard lock(scriptMutex_);
  return requests_;
}

int ScriptedPeripheral::connectCount() const {
  std::lock_guard lock(scriptMutex_);
  return connects_;
}

int ScriptedPeripheral::disconnectCount() const {
  std::lock_guard lock(scriptMutex_);
  return disconnects_;
}

std::optional<GattReply> ScriptedPeripheral::take(Request request, const Uuid& uuid) {
  std::lock_guard lock(scriptMutex_);
  // Logged before the lookup, so requests() also shows the requests that a scripted reply answers.
  requests_.emplace_back(request, uuid);
  auto it = next_.find(request);
  if (it == next_.end() || it->second.empty()) return std::nullopt;
  // Replies queued for one kind are used up first in, first out, one per request.
  GattReply reply = std::move(it->second.front());
  it->second.pop_front();
  return reply;
}

GattReply ScriptedPeripheral::onDiscoverServices(const std::vector<Uuid>& requested) {
  if (auto r = take(Request::discoverServices, Uuid{})) return *r;
  return SimulatedPeripheral::onDiscoverServices(requested);
}

GattReply ScriptedPeripheral::onDiscoverCharacteristics(const Uuid& service, const std::vector<Uuid>& requested) {
  if (auto r = take(Request::discoverCharacteristics, service)) return *r;
  return SimulatedPeripheral::onDiscoverCharacteristics(service, requested);
}

GattReply ScriptedPeripheral::onRead(const Uuid& characteristic) {
  if (auto r = take(Request::read, characteristic)) return *r;
  return SimulatedPeripheral::onRead(characteristic);
}

GattReply ScriptedPeripheral::onWrite(const Uuid& characteristic, const base::Bytes& value, WriteType type) {
  std::vector<std::pair<Uuid, base::Bytes>> toSend;
  {
    std::lock_guard lock(scriptMutex_);
    // Recorded ahead of the scripted reply, so a write that is made to fail still appears in
    // writes().
    writes_.push_back(Write{characteristic, value, type});
  }
  // A scripted reply ends the write here: the base class does not see the value and no rule fires.
  if (auto r = take(Request::write, characteristic)) return *r;
  {
    std::lock_guard lock(scriptMutex_);
    // All matching rules add their notifications, in the order the rules were added. With one rule
    // for any value and one for 01, writing 01 sends both lists and writing 02 only the first.
    for (const auto& rule : rules_)
      if (rule.characteristic == characteristic && (rule.when.empty() || rule.when == value))
        toSend.insert(toSend.end(), rule.notifications.begin(), rule.notifications.end());
  }
  GattReply reply = SimulatedPeripheral::onWrite(characteristic, value, type);
  // Sent from the copy, after the base class has handled the write and with scriptMutex_ released.
  for (auto& [uuid, bytes] : toSend) notify(uuid, bytes);
  return reply;
}

GattReply ScriptedPeripheral::onNotifyEnable(const Uuid& characteristic, bool enabled) {
  if (auto r = take(Request::notifyEnable, characteristic)) return *r;
  return SimulatedPeripheral::onNotifyEnable(characteristic, enabled);
}

void ScriptedPeripheral::onConnect() {
  std::lock_guard lock(scriptMutex_);
  ++connects_;
}

void ScriptedPeripheral::onDisconnect() {
  std::lock_guard lock(scriptMutex_);
  ++disconnects_;
}

}  // namespace platform::ble
