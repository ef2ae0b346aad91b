/*
 * Drives KVProfileNetworkTask against a cloud fixture and checks what its requests leave behind. A
 * networked test calls a task method through run, which drains the dispatch queues and hands back
 * the Outcome that the completion filled. Fetched data travels from the answer into KVUserInfo and
 * the registered band stores, here a recorder; the registry's reply to a bind list then decides
 * what the band, scale and watch are told. Uploads go the other way, from the change records to
 * the cloud, and a record is emptied only after its own upload succeeded. The Pure tests call
 * static helpers and send no request.
 */
#include "cloud/user/KVProfileNetworkTask.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "cloud/user/KVProfileStores.h"
#include "devcloud/BandDataService.h"
#include "devcloud/Envelope.h"
#include "devcloud/ProfileService.h"
#include "foundation/KVAppCommon.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "support/MakersCloudFixture.h"

namespace {

using tarlin::test::MakersCloudTest;

// What a completion reported. The fields hold the last call only, so calls is needed to notice a
// completion that ran twice or not at all.
struct Outcome {
  int calls = 0;
  bool success = false;
  std::optional<std::string> message;
  base::json data;
  // Starts at -1, a value none of the tests expects, so a completion that never ran cannot pass
  // for the codes 0, 1 or 7.
  int64_t code = -1;
};

// The band's stores as a list of what they were asked to do, with a change
// record and a registry of their own.
struct RecordingBandStores : KVProfileBandStores {
  // One entry per save, so an empty list proves that an answer without usable settings left the
  // stored ones alone.
  std::vector<KVProfileDeviceInfo> deviceInfos;
  int defaultAlarmSaves = 0;
  std::vector<base::json> bindLists;
  // The registry's reply, set by a test before the request. It is independent of the list the
  // cloud sends, which lets a test pair any list with any set of bound devices.
  KVBoundDevices bound;
  std::vector<std::tuple<std::string, std::string, std::optional<base::Date>>> identities;
  std::vector<bool> watchFlags;
  // Stands for the band settings still waiting for upload. Tests fill it directly, and it becomes
  // empty only when the task calls removeSysServiceBandDict.
  std::map<std::string, std::string> changes;
  // Comes back as the fitfwversion field of a feedback, so the two literals have to change
  // together.
  std::string firmware = "6.16.8.10";

  void saveDeviceInfo(const KVProfileDeviceInfo& info) override { deviceInfos.push_back(info); }
  void addDefaultAlarmClocksAndSave() override { ++defaultAlarmSaves; }
  // Records the list but does not read it: the reply is whatever the test put into bound.
  // Identities, scale updates and watch flags therefore follow bound and not the JSON.
  KVBoundDevices updateServerBindList(const base::json& list) override {
    bindLists.push_back(list);
    return bound;
  }
  void updateBandIdentity(const std::string& id, const std::string& mac, std::optional<base::Date> last) override {
    identities.emplace_back(id, mac, last);
  }
  void updateWatchHasBind(bool bound) override { watchFlags.push_back(bound); }
  std::map<std::string, std::string> getSysServiceBandDict() override { return changes; }
  // Clearing the map makes the next getSysServiceBandDict return nothing, as after a successful
  // upload.
  void removeSysServiceBandDict() override { changes.clear(); }
  std::string prettyBandFirmwareVersion() override { return firmware; }
};

// The scale is not part of the band stores; it has a receiver registered on its own, so a test can
// also run without one.
struct RecordingScale : KVBoundScaleReceiver {
  std::vector<std::tuple<bool, std::string, std::string, std::optional<base::Date>>> updates;
  void updateScaleInfo(bool bound, const std::string& mac, const std::string& id,
                       std::optional<base::Date> last) override {
    updates.emplace_back(bound, mac, id, last);
  }
};

// Signs a user in and installs the two services that the requests talk to. Each test gets a fresh
// recorder, so counts and lists start from zero.
class KVProfileNetworkTaskTest : public MakersCloudTest {
 protected:
  // The base set-up comes first because signIn and both services need the cloud. The stores are
  // registered last but before any test body runs, so no request can reach stores left by an
  // earlier test.
  void SetUp() override {
    MakersCloudTest::SetUp();
    login = signIn();
    userId = login.appToken.userId;
    band = devcloud::BandDataService::install(cloud);
    // The profile service is given the band service because the profile answer also carries the
    // bound devices: a binding set on band shows up in the list that getProfileWithCompeletion
    // delivers.
    profile = devcloud::ProfileService::install(cloud, band);
    stores = std::make_shared<RecordingBandStores>();
    KVProfileBandStores::registerStores(stores);
  }

  // The outcome is captured by value as a shared_ptr, so it stays alive for as long as the
  // completion does, even if the completion is called after run has returned.
  static KVBaseNetworkTask::Completion record(std::shared_ptr<Outcome> outcome) {
    return [outcome](bool success, const std::optional<std::string>& message, const base::json& data, int64_t code) {
      ++outcome->calls;
      outcome->success = success;
      outcome->message = message;
      outcome->data = data;
      outcome->code = code;
    };
  }

  // Calls one task method and waits for its result. The task is a temporary that is destroyed
  // before runUntilIdle starts, so a request still pending then must be able to finish without the
  // object that began it.
  template <typename Call>
  std::shared_ptr<Outcome> run(Call call) {
    auto outcome = std::make_shared<Outcome>();
    call(KVProfileNetworkTask(), record(outcome));
    // Without this drain the outcome would be read before the queued answer has been delivered.
    platform::runUntilIdle();
    return outcome;
  }

  // Replaces the handler of one path by an envelope with code 7, which the task reports as a
  // failure with that code and message. cloud.restoreHandler brings the normal behaviour back
  // within the same test.
  void failPath(const std::string& method, const std::string& path) {
    cloud.setHandler(method, path,
                     [](const devcloud::Request&) { return devcloud::envelopeReply(7, "try later", nullptr); });
  }

  std::string userId;
  devcloud::IdLogin login;
  std::shared_ptr<devcloud::BandDataService> band;
  std::shared_ptr<devcloud::ProfileService> profile;
  std::shared_ptr<RecordingBandStores> stores;
};

// Each dot-separated part is one base-1000 digit: 2.1.5 gives 2 * 1000000 + 1 * 1000 + 5 =
// 2001005. The number of parts sets the scale, so "3.0" is 3000 and "1" is just 1.
TEST(KVProfileNetworkTaskPure, VersionCodesNeverOverflow) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // A part counts up to its first non-digit, so "2b" is 2, while "x", "-2" and an empty part are
  // 0. Seven parts still fit into 64 bits; a value that would not fit stops at kMax. In the last
  // case the first part is exactly kMax and the multiplication by 1000 is what overflows.
  const std::pair<const char*, int64_t> cases[] = {
      {"2.1.5", 2001005},
      {"3.0", 3000},
      {"10.2.3", 10002003},
      {"1", 1},
      {"", 0},
      {"1..2", 1000002},
      {"1.2b.x", 1002000},
      {"1.-2", 1000},
      {"1.2.3.4.5.6.7", 1002003004005006007},
      {"1.2.3.4.5.6.7.8.9", kMax},
      {"99999999999999999999", kMax},
      {"9223372036854775807.1", kMax},
  };
  for (const auto& [version, code] : cases) EXPECT_EQ(KVProfileNetworkTask::versionCodeOf(version), code) << version;
  // Only the first of the two versions enters the code: 4.7.1 gives 4007001, and 88 plays no part
  // in it.
  KVAppCommon::setBundleVersions("4.7.1", "88");
  EXPECT_EQ(KVProfileNetworkTask::getVersionCode(), 4007001);
}

// Every member is checked for its own type, and one that does not fit is left unset without
// spoiling the others.
TEST(KVProfileNetworkTaskPure, DeviceSettingsTakeOnlyWellFormedMembers) {
  // The alarm list arrives as percent-encoded JSON inside a string, so it is decoded twice: first
  // the escapes, then the array [{"index":0},{"index":1},3], from which only the objects are
  // taken.
  KVProfileDeviceInfo full = KVProfileNetworkTask::deviceInfoFromDict(base::json::parse(R"({
      "goalStepsCount": 12000, "way": "HAND", "inComingCallNotifyTime": "5",
      "alarm_clock": "%5B%7B%22index%22%3A0%7D%2C%7B%22index%22%3A1%7D%2C3%5D"})"));
  EXPECT_EQ(full.goalStepsCount, 12000);
  EXPECT_EQ(full.way, "HAND");
  EXPECT_EQ(full.inComingCallNotifyTime, "5");
  EXPECT_EQ(full.alarmClocks, (std::vector<base::json>{{{"index", 0}}, {{"index", 1}}}));  // 3 is no alarm

  // One case for each way to fail: a broken escape, text that is no JSON, JSON that is an object
  // and not an array, a number in place of text, and empty text. Each has to end in an empty list
  // and not in an exception.
  const char* badAlarms[] = {R"({"alarm_clock": "%zz"})", R"({"alarm_clock": "not json"})",
                             R"({"alarm_clock": "%7B%7D"})", R"({"alarm_clock": 12})", R"({"alarm_clock": ""})"};
  for (const char* text : badAlarms) {
    EXPECT_TRUE(KVProfileNetworkTask::deviceInfoFromDict(base::json::parse(text)).alarmClocks.empty()) << text;
  }
  // Types are not converted: the text "12000" is no step goal and the number 5 is no notify time.
  // Unset differs from zero here, since the fields are optional.
  KVProfileDeviceInfo wrong = KVProfileNetworkTask::deviceInfoFromDict(
      base::json::parse(R"({"goalStepsCount": "12000", "way": null, "inComingCallNotifyTime": 5})"));
  EXPECT_FALSE(wrong.goalStepsCount);
  EXPECT_FALSE(wrong.way);
  EXPECT_FALSE(wrong.inComingCallNotifyTime);
}

// Masking has to reach into nested arrays as well as top-level members. The search runs over the
// dumped text, so an identifier surviving at any depth would be found.
TEST(KVProfileNetworkTaskPure, DeviceIdentifiersAreMaskedForLogs) {
  base::json masked = KVProfileNetworkTask::maskedForLog(base::json::parse(R"({
      "bindinfo": [{"deviceid": "D-123", "mac": "AABBCCDDEEFF", "device_type": 0}], "imei": "phone-9",
      "userid": "2000000001"})"));
  const std::string text = masked.dump();
  EXPECT_EQ(text.find("2000000001"), std::string::npos);
  EXPECT_EQ(text.find("D-123"), std::string::npos);
  EXPECT_EQ(text.find("AABBCCDDEEFF"), std::string::npos);
  EXPECT_EQ(text.find("phone-9"), std::string::npos);
  // Members that identify nobody keep their value and type, so the log line remains useful.
  EXPECT_EQ(masked["bindinfo"][0]["device_type"], 0);
}

// Follows one complete answer to all its destinations: the user's fields, the band settings, the
// bind list and, through the registry's reply, the band identity and the watch flag.
TEST_F(KVProfileNetworkTaskTest, TheProfileAnswerFillsTheProfileTheBandStoresAndTheRegistry) {
  profile->setUserInfo(userId, base::json::parse(R"({"nick_name": "Mira", "icon_url": "http://x/i.jpg",
      "birthday": "1990-05", "city": "Hangzhou", "country": "CN", "create_time": 1500000000,
      "last_login_time": 1700000000, "gender": 1, "careerType": 2, "weight": 55.5, "height": 166})"));
  profile->setDeviceInfo(userId, base::json::parse(R"({"goalStepsCount": 12000, "way": "NECKLACE",
      "alarm_clock": "%5B%7B%22index%22%3A0%7D%5D", "inComingCallNotifyTime": "8"})"));
  band->setBinding("band-1", {userId, 0, 6, "AABBCCDDEEFF", "V1", 1700000100, "7"});
  // This record and not the binding above is the source of the identity checked below; both carry
  // the same values because a real registry would derive one from the other.
  stores->bound.band = KVBoundDeviceRecord{1, "AABBCCDDEEFF", "band-1", base::Date{1700000100}};

  auto outcome = run([](KVProfileNetworkTask task, auto done) { task.getProfileWithCompeletion(done); });
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_TRUE(outcome->success);
  auto request = cloud.lastRequest("/v1/user/users/devices.json");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->param("devicetype"), "0");

  auto user = KVUserInfo::defaultUserInfo();
  EXPECT_EQ(user->getUserNickName(), "Mira");
  EXPECT_EQ(user->getUserIconURL(), "http://x/i.jpg");
  EXPECT_EQ(user->getUserBrithday(), "1990-05");
  EXPECT_EQ(user->getUserCity(), "Hangzhou");
  EXPECT_EQ(user->getUserGender(), 1);
  EXPECT_EQ(user->getUserCareer(), 2);
  EXPECT_EQ(user->getUserWeight(), 55.5);
  EXPECT_EQ(user->getUserHeight(), 166);
  EXPECT_EQ(user->getUserCreateTime(), 1500000000);
  EXPECT_EQ(user->getUserLastLoginTime(), 1700000000);
  // Local updateUser calls enter a change record that the next upload sends. Values from the
  // server must bypass it, or every fetch would cause an upload of the same data.
  EXPECT_TRUE(user->getSysServiceUsersDict().empty());  // taken from the server, not to be sent back

  ASSERT_EQ(stores->deviceInfos.size(), 1u);
  EXPECT_EQ(stores->deviceInfos[0].goalStepsCount, 12000);
  EXPECT_EQ(stores->deviceInfos[0].way, "NECKLACE");
  EXPECT_EQ(stores->deviceInfos[0].alarmClocks.size(), 1u);
  // Default alarms are only for a user without stored settings; adding them here would interfere
  // with the alarm just received.
  EXPECT_EQ(stores->defaultAlarmSaves, 0);
  ASSERT_EQ(stores->bindLists.size(), 1u);
  ASSERT_EQ(stores->bindLists[0].size(), 1u);
  EXPECT_EQ(stores->bindLists[0][0]["deviceid"], "band-1");
  EXPECT_EQ(stores->bindLists[0][0]["mac"], "AABBCCDDEEFF");
  EXPECT_EQ(stores->bindLists[0][0]["binding_status"], 1);
  ASSERT_EQ(stores->identities.size(), 1u);
  EXPECT_EQ(stores->identities[0], std::make_tuple(std::string("band-1"), std::string("AABBCCDDEEFF"),
                                                   std::optional<base::Date>(base::Date{1700000100})));
  // The watch flag is written even though no watch is bound, so that a flag from an earlier
  // binding is cleared.
  EXPECT_EQ(stores->watchFlags, std::vector<bool>{false});
}

TEST_F(KVProfileNetworkTaskTest, WithoutDeviceSettingsTheBandOnlyGetsItsDefaultAlarms) {
  auto user = KVUserInfo::defaultUserInfo();
  user->updateUserGender(1);
  user->updateUserCareer(1);
  user->updateUserNickName("Local");
  // Only height has the right type. The other members are null, text for a number or a number for
  // text, and each must leave the local value as it was.
  profile->setUserInfo(userId, base::json::parse(R"({"nick_name": null, "gender": "1", "weight": "heavy",
      "height": 180, "city": 7})"));
  auto outcome = run([](KVProfileNetworkTask task, auto done) { task.getProfileWithCompeletion(done); });
  EXPECT_TRUE(outcome->success);
  EXPECT_TRUE(stores->deviceInfos.empty());
  EXPECT_EQ(stores->defaultAlarmSaves, 1);
  EXPECT_EQ(user->getUserNickName(), "Local");
  EXPECT_EQ(user->getUserGender(), 1);  // a text is no gender; missing careerType keeps 1 too
  EXPECT_EQ(user->getUserCareer(), 1);
  EXPECT_EQ(user->getUserHeight(), 180);
  EXPECT_EQ(user->getUserWeight(), 60);  // nothing stored
}

// The envelope is successful in every case, so the call succeeds whatever the payload looks like;
// the shape of each section alone decides whether it is used.
TEST_F(KVProfileNetworkTaskTest, MalformedAnswersTakeOnlyWhatIsValid) {
  const char* answers[] = {
      R"(null)",
      R"([1, 2])",
      R"({"userinfo": {}, "bindinfo": {"deviceid": "x"}})",
      R"({"userinfo": [], "deviceinfo": "x", "bindinfo": null})",
  };
  KVUserInfo::defaultUserInfo()->updateUserNickName("Kept");
  for (const char* answer : answers) {
    cloud.setHandler("GET", "/v1/user/users/devices.json", [answer](const devcloud::Request&) {
      return devcloud::envelopeReply(1, "ok", base::json::parse(answer));
    });
    auto outcome = run([](KVProfileNetworkTask task, auto done) { task.getProfileWithCompeletion(done); });
    EXPECT_TRUE(outcome->success) << answer;
  }
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->getUserNickName(), "Kept");
  EXPECT_TRUE(stores->bindLists.empty());
  EXPECT_TRUE(stores->deviceInfos.empty());
  // null and [1, 2] are no objects and stop before the settings. The other two are objects whose
  // settings are missing or mere text, which counts as having none, so each adds the default
  // alarms once.
  EXPECT_EQ(stores->defaultAlarmSaves, 2);  // the two objects without settings
}

// The default alarms must not be added here: a failure does not tell that the user has no
// settings. Both change records also survive, so local edits can still be uploaded later.
TEST_F(KVProfileNetworkTaskTest, AFailedFetchChangesNoStore) {
  KVUserInfo::defaultUserInfo()->updateUserNickName("Kept");
  stores->changes = {{"way", "HAND"}};
  failPath("GET", "/v1/user/users/devices.json");
  auto outcome = run([](KVProfileNetworkTask task, auto done) { task.getProfileWithCompeletion(done); });
  EXPECT_FALSE(outcome->success);
  EXPECT_EQ(outcome->code, 7);
  EXPECT_EQ(outcome->message, "try later");
  EXPECT_EQ(stores->defaultAlarmSaves, 0);
  EXPECT_TRUE(stores->bindLists.empty());
  EXPECT_FALSE(KVUserInfo::defaultUserInfo()->getSysServiceUsersDict().empty());
  EXPECT_EQ(stores->changes.size(), 1u);
}

TEST_F(KVProfileNetworkTaskTest, TheBoundListReachesTheRegistryAndABoundScaleItsReceiver) {
  band->setBinding("scale-1", {userId, 1, 1, "112233445566", "", 1700000200, ""});
  stores->bound.scale = KVBoundDeviceRecord{1, "112233445566", "scale-1", base::Date{1700000200}};
  // A watch needs no address to count as bound: the flag below turns true although mac is empty
  // and no date is known.
  stores->bound.watch = KVBoundDeviceRecord{1, "", "watch-1", std::nullopt};
  // No scale receiver has been registered in this test yet, and the request still has to succeed
  // with the list handed to the registry.
  auto outcome = run([](KVProfileNetworkTask task, auto done) { task.getUserBindedDeviceListWithCompeletion(done); });
  EXPECT_TRUE(outcome->success);
  EXPECT_EQ(cloud.lastRequest("/v1/device/binds.json")->param("device_type"), "0");
  ASSERT_EQ(stores->bindLists.size(), 1u);
  EXPECT_EQ(stores->bindLists[0][0]["device_type"], 1);
  EXPECT_TRUE(stores->identities.empty());  // no band record: the band store stays
  EXPECT_EQ(stores->watchFlags, std::vector<bool>{true});

  auto scale = std::make_shared<RecordingScale>();
  KVBoundScaleReceiver::registerReceiver(scale);
  run([](KVProfileNetworkTask task, auto done) { task.getUserBindedDeviceListWithCompeletion(done); });
  // Just one update, from the second fetch: the one before the registration is not delivered
  // afterwards.
  ASSERT_EQ(scale->updates.size(), 1u);
  EXPECT_EQ(scale->updates[0], std::make_tuple(true, std::string("112233445566"), std::string("scale-1"),
                                               std::optional<base::Date>(base::Date{1700000200})));

  // A band record without an address clears the band identity.
  stores->bound.band = KVBoundDeviceRecord{1, "", "band-2", base::Date{5}};
  // An empty array is still a list, so it goes to the registry and its reply is acted upon.
  KVProfileNetworkTask::parseBindedRecordWithArr(base::json::array());
  EXPECT_EQ(stores->identities.back(), std::make_tuple(std::string(), std::string(), std::optional<base::Date>()));
  KVProfileNetworkTask::parseBindedRecordWithArr(base::json::object());  // no list: nothing
  // Two fetches and the empty array make three; the object was not passed on.
  EXPECT_EQ(stores->bindLists.size(), 3u);
}

// The band record has a full address, so the missing identity shows that this fetch ignores the
// band on purpose. It differs in that from getUserBindedDeviceListWithCompeletion, which updates
// band, scale and watch.
TEST_F(KVProfileNetworkTaskTest, TheWatchFetchTakesTheListAndSetsOnlyTheWatchFlag) {
  stores->bound.band = KVBoundDeviceRecord{1, "AABBCCDDEEFF", "band-1", std::nullopt};
  auto outcome = run([](KVProfileNetworkTask task, auto done) { task.getUserWatchBindInfoWithCompeletion(done); });
  EXPECT_TRUE(outcome->success);
  EXPECT_EQ(stores->bindLists.size(), 1u);
  EXPECT_TRUE(stores->identities.empty());
  EXPECT_EQ(stores->watchFlags, std::vector<bool>{false});
  EXPECT_EQ(stores->defaultAlarmSaves, 0);
}

// With empty change records the completion still has to run, once and with success, or a caller
// would wait forever. The combined call reports the message of its last step, the band settings,
// while the profile call reports its own.
TEST_F(KVProfileNetworkTaskTest, NothingToUploadAnswersAtOnce) {
  auto outcome = run([](KVProfileNetworkTask task, auto done) { task.updateInfoWithCompeletion(done); });
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_TRUE(outcome->success);
  EXPECT_EQ(outcome->message, "没有设备信息上传");
  EXPECT_EQ(outcome->code, 1);
  auto profileOnly = run([](KVProfileNetworkTask task, auto done) { task.updateProfileWithCompeletion(done); });
  EXPECT_EQ(profileOnly->message, "没有个人信息上传");
  EXPECT_TRUE(requestsTo("/v1/user/users.json").empty());
  EXPECT_TRUE(requestsTo("/v1/user/devices.json").empty());
}

// Runs both halves of the combined upload. Each half clears its own change record after its
// success.
TEST_F(KVProfileNetworkTaskTest, TheProfileThenTheBandSettingsAreUploadedAndTheirRecordsEmptied) {
  auto user = KVUserInfo::defaultUserInfo();
  user->updateUserNickName("Nova");
  user->updateUserIcon("old.jpg");
  const std::string folder = platform::Files::documentsDirectory() + "/" + userId;
  std::filesystem::create_directories(folder);
  // The picture is read from icon.jpg in the user's own folder below the documents directory, so
  // the file has to exist before the upload starts.
  std::ofstream(folder + "/icon.jpg", std::ios::binary) << "JPEGBYTES";
  stores->changes = {{"goalStepsCount", "12000"}, {"way", "HAND"}};

  auto outcome = run([](KVProfileNetworkTask task, auto done) { task.updateInfoWithCompeletion(done); });
  EXPECT_TRUE(outcome->success);
  EXPECT_EQ(outcome->code, 1);
  auto uploads = profile->profileUploads(userId);
  ASSERT_EQ(uploads.size(), 1u);
  std::vector<std::string> names;
  for (const auto& [name, value] : uploads[0].fields) names.push_back(name);
  EXPECT_NE(std::find(names.begin(), names.end(), "nick_name"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "devicetype"), names.end());
  // The icon is in the change record too, but it must travel as the file part and not also as a
  // text field holding a local name.
  EXPECT_EQ(std::find(names.begin(), names.end(), "icon"), names.end());
  EXPECT_EQ(uploads[0].fileName, "icon.jpg");
  EXPECT_EQ(profile->avatar(userId), "JPEGBYTES");
  // The address the cloud answers serves the avatar.
  EXPECT_EQ(user->getUserIconURL(), cloud.baseUrl() + "/avatars/" + userId + ".jpg");
  devcloud::Request avatar;
  avatar.method = "GET";
  avatar.path = "/avatars/" + userId + ".jpg";
  const devcloud::Reply served = cloud.defaultReply(avatar);
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, "JPEGBYTES");
  // One extra digit in front of the user id must give 404, so the cloud has to match the whole
  // name and not merely its end.
  avatar.path = "/avatars/0" + userId + ".jpg";
  EXPECT_EQ(cloud.defaultReply(avatar).status, 404);
  EXPECT_TRUE(user->getSysServiceUsersDict().empty());

  auto device = cloud.lastRequest("/v1/user/devices.json");
  ASSERT_TRUE(device);
  EXPECT_EQ(device->param("devicetype"), "0");
  // Change records hold text, so the goal is sent as "12000"; the cloud stores it as the number
  // 12000, the type that deviceInfoFromDict accepts when it is fetched again.
  EXPECT_EQ(base::json::parse(device->paramOr("params")),
            base::json::parse(R"({"goalStepsCount": "12000", "way": "HAND"})"));
  EXPECT_EQ(profile->deviceInfo(userId), base::json::parse(R"({"goalStepsCount": 12000, "way": "HAND"})"));
  EXPECT_TRUE(stores->changes.empty());
}

// The two uploads run in sequence and each keeps its record on failure. After a partial success,
// the next attempt therefore has only the failed part left to send.
TEST_F(KVProfileNetworkTaskTest, AFailedUploadKeepsItsChangeRecords) {
  auto user = KVUserInfo::defaultUserInfo();
  user->updateUserNickName("Nova");
  stores->changes = {{"way", "HAND"}};
  failPath("POST", "/v1/user/users.json");
  auto profileFails = run([](KVProfileNetworkTask task, auto done) { task.updateInfoWithCompeletion(done); });
  EXPECT_FALSE(profileFails->success);
  EXPECT_EQ(profileFails->code, 7);
  EXPECT_FALSE(user->getSysServiceUsersDict().empty());
  EXPECT_EQ(stores->changes.size(), 1u);
  // A failed profile upload ends the chain: the band settings are not even requested.
  EXPECT_TRUE(requestsTo("/v1/user/devices.json").empty());

  cloud.restoreHandler("POST", "/v1/user/users.json");
  failPath("POST", "/v1/user/devices.json");
  auto deviceFails = run([](KVProfileNetworkTask task, auto done) { task.updateInfoWithCompeletion(done); });
  EXPECT_FALSE(deviceFails->success);
  // This time the profile went through, so its record is gone while the band's record stays for
  // another try.
  EXPECT_TRUE(user->getSysServiceUsersDict().empty());
  EXPECT_EQ(stores->changes.size(), 1u);
}

// Sends three feedbacks: with the log archive, with the archive but a failing cloud, and without a
// log. The archive is a temporary file that has to disappear whether or not the upload worked.
TEST_F(KVProfileNetworkTaskTest, FeedbackSendsTheLogArchiveOnlyWhenAskedAndDeletesIt) {
  KVLogger::startServiceWithFileSwitchs(platform::Files::documentsDirectory() + "/tarlin.log", 7);
  KVLogger::log("a line for the archive");
  KVUserInfo::defaultUserInfo()->updateUserNickName("Nova");
  // The name is built from the user id and the day, so the expected text holds only while the test
  // clock stands on 2 March 2026.
  const std::string archive = platform::Files::documentsDirectory() + "/iOS_" + userId + "_2026-03-02.zip";

  auto sent = run([](KVProfileNetworkTask task, auto done) {
    task.sendFeedbackWithQuestionContacLogFileCheckedCallback("It stopped", "me@example.com", true, done);
  });
  platform::runUntilIdle();
  EXPECT_TRUE(sent->success);
  EXPECT_EQ(sent->message, "反馈成功");
  // Success is reported with code 0 here, while the upload calls report 1.
  EXPECT_EQ(sent->code, 0);
  auto feedback = profile->feedback(userId);
  ASSERT_EQ(feedback.size(), 1u);
  ASSERT_TRUE(feedback[0].file);
  EXPECT_EQ(feedback[0].file->substr(0, 2), "PK");  // the cloud's copy is the ZIP
  EXPECT_EQ(feedback[0].fileName, "iOS_" + userId + "_2026-03-02.zip");
  std::map<std::string, std::string> fields(feedback[0].fields.begin(), feedback[0].fields.end());
  EXPECT_EQ(fields["content"], "It stopped");
  EXPECT_EQ(fields["contact"], "me@example.com");
  EXPECT_EQ(fields["fitfwversion"], "6.16.8.10");
  EXPECT_EQ(fields["shoesfwversion"], "");
  EXPECT_EQ(fields["phonemodel"], "iPhone");
  EXPECT_EQ(fields["phonesystem"], "iOS");
  EXPECT_EQ(fields["nick_name"], "Nova");  // the change record, read and kept
  EXPECT_EQ(fields["log_file_name"], "iOS_" + userId + "_2026-03-02.zip");
  EXPECT_FALSE(std::filesystem::exists(archive));
  // Feedback only borrows the profile changes. Emptying the record here would lose the edit, since
  // this request does not replace the profile upload.
  EXPECT_FALSE(KVUserInfo::defaultUserInfo()->getSysServiceUsersDict().empty());

  failPath("POST", "/v1/user/log.json");
  auto failed = run([](KVProfileNetworkTask task, auto done) {
    task.sendFeedbackWithQuestionContacLogFileCheckedCallback("Again", "", true, done);
  });
  platform::runUntilIdle();
  EXPECT_FALSE(failed->success);
  EXPECT_EQ(failed->message, "反馈失败,请重试");
  // The first archive was deleted already, so this checks the one made for the failed attempt.
  EXPECT_FALSE(std::filesystem::exists(archive));

  cloud.restoreHandler("POST", "/v1/user/log.json");
  auto plain = run([](KVProfileNetworkTask task, auto done) {
    task.sendFeedbackWithQuestionContacLogFileCheckedCallback("No log", "", false, done);
  });
  EXPECT_TRUE(plain->success);
  feedback = profile->feedback(userId);
  ASSERT_EQ(feedback.size(), 2u);
  EXPECT_FALSE(feedback[1].file);
  std::map<std::string, std::string> plainFields(feedback[1].fields.begin(), feedback[1].fields.end());
  // Looked up with count because operator[] would insert the missing name with an empty value.
  EXPECT_EQ(plainFields.count("log_file_name"), 0u);
  EXPECT_EQ(plainFields["content"], "No log");
  // The logger is reached through static functions, so its state would otherwise carry over into
  // later tests together with a log path from this one.
  KVLogger::resetForTesting();
}

// Covers three small requests and then the one case where a request must not be made, with nobody
// signed in.
TEST_F(KVProfileNetworkTaskTest, LoginTagPushIdAndUpdateCheck) {
  auto tag =
      run([](KVProfileNetworkTask task, auto done) { task.addLoginTagWithDeviceIdWithCallBack("phone-9", done); });
  EXPECT_TRUE(tag->success);
  auto tags = profile->loginTags(userId);
  ASSERT_EQ(tags.size(), 1u);
  std::map<std::string, std::string> fields(tags[0].begin(), tags[0].end());
  EXPECT_EQ(fields["imei"], "phone-9");
  EXPECT_EQ(fields["userid"], userId);

  auto regid = run([this](KVProfileNetworkTask task, auto done) {
    task.updateProfileRegidWithUseridCallback("reg-42", userId, done);
  });
  EXPECT_TRUE(regid->success);
  EXPECT_EQ(profile->regid(userId), "reg-42");

  KVAppCommon::setBundleVersions("2.1.5", "1");
  // 2002000 stands for 2.2.0 and is above the 2001005 sent for the installed 2.1.5, so the cloud
  // answers that an upgrade exists.
  profile->setLatestVersionCode(2002000);
  auto update = run([](KVProfileNetworkTask task, auto done) { task.forceUpdateWithCompeletion(done); });
  EXPECT_TRUE(update->success);
  auto request = cloud.lastRequest("/v1/upgrade/upgrade.json");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->param("versioncode"), "2001005");
  EXPECT_EQ(request->param("app_type"), "ios");
  EXPECT_EQ(request->param("app_channel"), "ios");
  EXPECT_EQ(update->data["upgrade"], true);

  // An empty user id means signed out. The completion still runs, with a failure the task makes up
  // itself, and the cloud keeps only the tag from before.
  KVUserInfo::defaultUserInfo()->setUserid("");
  auto signedOut =
      run([](KVProfileNetworkTask task, auto done) { task.addLoginTagWithDeviceIdWithCallBack("phone-9", done); });
  EXPECT_FALSE(signedOut->success);
  EXPECT_EQ(signedOut->message, "not logined!!");
  EXPECT_EQ(signedOut->code, 0);
  EXPECT_EQ(profile->loginTags(userId).size(), 1u);
}

}  // namespace
