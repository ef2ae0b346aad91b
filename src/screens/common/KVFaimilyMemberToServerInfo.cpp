/*
 * Holds the one shared buffer of a member's edits: the setters fill it, isChanged compares each
 * field with its unchanged value, and clearToServerInfo resets it, without which old values still
 * count as changes.
 */
#include "screens/common/KVFaimilyMemberToServerInfo.h"

#include "base/SharedInstance.h"

std::shared_ptr<KVFaimilyMemberToServerInfo> KVFaimilyMemberToServerInfo::sharedInstance() {
  static auto* slot = new base::SharedInstance<KVFaimilyMemberToServerInfo>();
  return slot->get();
}

bool KVFaimilyMemberToServerInfo::isChanged() const {
  // Exact comparison: a set value is never −1 by rounding.
  return nickName_ || photoUrlStr_ || birthDay_ || gender_ != kUnchangedCode || career_ != kUnchangedCode ||
         height_ != kUnchangedNumber || weightGoal_ != kUnchangedNumber;
}

void KVFaimilyMemberToServerInfo::clearToServerInfo() { *this = KVFaimilyMemberToServerInfo(); }
