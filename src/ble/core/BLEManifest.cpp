/*
 * Guards the texts and the follow-up task of a running task's settings, which the caller's and the
 * room's threads share. Getters answer copies made under the lock, so a result stays valid when
 * another thread sets a new value.
 */
#include "ble/core/BLEManifest.h"

#include "base/Format.h"

std::string BLEManifest::roomType() const {
  std::lock_guard lock(mutex_);
  return roomType_;
}

void BLEManifest::setRoomType(std::string roomType) {
  std::lock_guard lock(mutex_);
  roomType_ = std::move(roomType);
}

std::string BLEManifest::actionType() const {
  std::lock_guard lock(mutex_);
  return actionType_;
}

void BLEManifest::setActionType(std::string actionType) {
  std::lock_guard lock(mutex_);
  actionType_ = std::move(actionType);
}

std::string BLEManifest::anotifyType() const {
  std::lock_guard lock(mutex_);
  return anotifyType_;
}

void BLEManifest::setAnotifyType(std::string type) {
  std::lock_guard lock(mutex_);
  anotifyType_ = std::move(type);
}

// Takes no lock itself, because the getters lock mutex_ one after the other and it isn't
// recursive. A change made in between can therefore show in part of the text.
std::string BLEManifest::description() const {
  return base::stringWithFormat("[manifest]RoomType:[%@]--ActionType:[%@]--time:[%@]--NotifyType:[%@]", roomType(),
                                actionType(), lastTime(), anotifyType());
}

std::shared_ptr<BLETask> BLEOrderList::next() const {
  std::lock_guard lock(mutex_);
  return next_;
}

void BLEOrderList::setNext(std::shared_ptr<BLETask> next) {
  std::lock_guard lock(mutex_);
  next_ = std::move(next);
}

std::string BLEOrderList::description() const {
  return base::stringWithFormat("[BLEOrderList]: next:[%@] ignoreError:[%d] cleanNotify:[%d]", next() ? "YES" : "NO",
                                ignoreError(), cleanNotifyArray());
}
