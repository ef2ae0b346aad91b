// Feeds arbitrary bytes as the data of a discovery reply: judged for every
// shape, read as an update reply (the poller's entries and the cache's list
// of new types) and as the records of each list, whose entries must survive
// the cached list document unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "discovery/KVDiscoveryDataManager.h"
#include "discovery/KVDiscoveryList.h"
#include "discovery/KVDiscoveryNetWorkLogicItem.h"
#include "discovery/KVDiscoveryNetwork.h"
#include "platform/Console.h"
#include "support/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::ConsoleCapture quiet = platform::Console::capture();
  const base::json reply = base::parseJson(bytes);
  if (reply.is_discarded()) return 0;

  for (auto shape : {KVDiscoveryNetwork::Shape::list, KVDiscoveryNetwork::Shape::nonEmptyList,
                     KVDiscoveryNetwork::Shape::dictionary}) {
    const auto outcome = KVDiscoveryNetwork::judge(shape, true, reply);
    check(outcome.message == (outcome.success ? "ok" : "fail"));
  }
  if (reply.is_array()) {
    for (const base::json& element : reply) {
      auto entry = KVDiscoveryNetWorkLogicItem::initWithDictionary(element);
      check(entry.has_value() == (element.is_object() && element.size() == 1));
    }
  }
  check(KVDiscoveryDataManager::kvDiscoveryUpdateList(reply).size() <= (reply.is_array() ? reply.size() : 0));

  for (const char* key : discovery::kListKeys) {
    std::optional<KVDiscoveryList> list = discovery::listFromRecords(reply, key);
    check(list.has_value() == reply.is_array());
    if (!list) continue;
    check(discovery::listKeyOf(*list) == key);
    auto back = discovery::decodeListDocument(discovery::encodeListDocument(*list), key);
    check(back.ok() && back.value() == *list);
  }
  return 0;
}
