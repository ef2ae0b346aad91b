#pragma once

#include <optional>
#include <string>

#include "base/Json.h"
#include "scalecontrol/KVFamilyMember.h"

class KVFaimilyMemberToServerInfo;

namespace screens::weight::detail {

// What the member editor sends and compares, over the shared editing buffer:
// the buffer filled from the member edited (for the account owner, from the
// profile), whether the buffer differs from that member, and the bodies of
// the add and update requests. Owns no state; the editor holds the buffer.
// Main thread.

// Ids compare as the integers they spell, as the cloud's numeric ids.
bool sameIntegerId(const std::string& a, const std::string& b);

// The member's values, or the profile's but the goal for the owner; nothing
// for an add, where the buffer keeps its unchanged values.
void fillBuffer(KVFaimilyMemberToServerInfo& buffer, const std::optional<KVFamilyMember>& member, bool owner);

// An edit: whether a value differs from the member, heights and goals in
// the single precision they are stored in. An add: whether any was given.
bool bufferChanged(const KVFaimilyMemberToServerInfo& buffer, const std::optional<KVFamilyMember>& member, bool edit);

// The request bodies; texts not given go as "". The update adds the
// member's id and its creation time (0 without a member).
base::json addMemberBody(const KVFaimilyMemberToServerInfo& buffer);
base::json updateMemberBody(const KVFaimilyMemberToServerInfo& buffer, const std::string& memberId,
                            const std::optional<KVFamilyMember>& member);

}  // namespace screens::weight::detail
