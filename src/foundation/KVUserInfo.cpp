/*
 * Holds the user's profile, archives it under fixed keys and answers it with defaults and unit
 * conversion. The fields are guarded by storeMutex(), while a separate mutex guards the shared
 * instance and the unit reader. Many update methods refuse empty or out-of-range input and note
 * changes in updateUserInfoDict_, which callers copy with getSysServiceUsersDict and empty with
 * removeSysServiceUsersDict. The setters made by macros at the end assign any value and note
 * nothing. Height and weight are kept in centimetres and kilograms; conversion happens only on
 * reading.
 */
#include "foundation/KVUserInfo.h"

#include <algorithm>
#include <mutex>

#include "base/Calendar.h"
#include "base/Format.h"
#include "base/SharedInstance.h"
#include "foundation/FileHelper.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/detail/UserPaths.h"
#include "platform/Clock.h"

namespace {

// Defaults of a profile without body figures.
constexpr double kDefaultHeightMale = 170;
// Used for each gender code other than 0.
constexpr double kDefaultHeightOther = 160;
constexpr double kDefaultWeight = 60;
constexpr const char* kDefaultAge = "24";
// The same defaults in the other units, as whole numbers.
constexpr double kDefaultHeightMaleInch = 67;
// 160 cm * 0.3937008 is 62.99, kept as 63; likewise 170 cm gives 66.93, kept as 67.
constexpr double kDefaultHeightOtherInch = 63;
// 60 kg * 2.2046226 is 132.28, kept as 132. A change to a metric default needs the matching change
// here.
constexpr double kDefaultWeightPound = 132;
constexpr double kDefaultWeightJin = 120;
// Unit conversions of the settings layer.
constexpr double kInchPerCm = 0.3937008;
constexpr double kPoundPerKg = 2.2046226;
constexpr double kMilePerKm = 0.6213712;

// This mutex covers which profile and reader are installed, not the fields inside the profile;
// those have storeMutex().
struct Shared {
  std::mutex mutex;  // guards profile and reader
  std::shared_ptr<KVUserInfo> profile;
  std::function<std::optional<KVUserUnitCodes>()> reader;
};

Shared& shared() {
  // The hook's two calls come back through shared(), so it must not run while this static is still
  // being initialised. Each of them takes the mutex by itself.
  static auto* s = base::withResetHook(new Shared, [] {
    KVUserInfo::resetForTesting();
    KVUserInfo::setUnitSettingsReader(nullptr);
  });
  return *s;
}

// Heights and weights come back from the archive through single precision.
double throughFloat(double v) { return static_cast<double>(static_cast<float>(v)); }

}  // namespace

std::shared_ptr<KVUserInfo> KVUserInfo::defaultUserInfo() {
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  // Loading under the lock makes callers that arrive together at first use share one object
  // instead of loading two.
  if (!s.profile) s.profile = loadFromFile<KVUserInfo>();
  return s.profile;
}

void KVUserInfo::reloadFromFile() {
  // Read before the lock is taken, so callers of defaultUserInfo() are not held up by the file.
  std::shared_ptr<KVUserInfo> loaded = loadFromFile<KVUserInfo>();
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  // After the swap `loaded` holds the old profile and, being declared before the lock, releases it
  // once the mutex is free. Callers that kept the old pointer go on using the old object.
  s.profile.swap(loaded);
}

void KVUserInfo::resetForTesting() {
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  s.profile.reset();
}

// An empty function is allowed and removes the reader; readUnits then answers the default codes.
void KVUserInfo::setUnitSettingsReader(std::function<std::optional<KVUserUnitCodes>()> reader) {
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  s.reader = std::move(reader);
}

std::string KVUserInfo::storeFileName() { return "UserInfoConfigStore"; }
std::string KVUserInfo::classStoreFileName() const { return storeFileName(); }

// Empties the personal fields in memory. The goals, ranks, units and noted changes are left as
// they are, and nothing is noted for the fields emptied here.
void KVUserInfo::clear() {
  std::lock_guard lock(storeMutex());
  for (std::string* text : {&userid_, &appToken_, &nickName_, &brithday_, &iconURL_, &icon_, &city_, &country_}) {
    text->clear();
  }
  // Outside the 0 to 2 that updateUserCareer accepts, so it cannot be taken for a chosen career.
  career_ = -1;
  gender_ = 0;
  height_ = 0;
  weight_ = 0;
  createTime_ = 0;
  lastLoginTime_ = 0;
}

// Each missing key gives an empty text or 0, so an archive without some of the keys still loads.
// The key texts must match encodeWithCoder letter for letter, odd spellings included; a changed
// key would make values already stored read as missing.
void KVUserInfo::initWithCoder(const foundation::StoreCoder& coder) {
  KVBaseConfigStore::initWithCoder(coder);
  std::lock_guard lock(storeMutex());
  userid_ = coder.decodeString("userid").value_or("");
  appToken_ = coder.decodeString("appToken").value_or("");
  nickName_ = coder.decodeString("nick_name").value_or("");
  brithday_ = coder.decodeString("MC_birthday").value_or("");
  iconURL_ = coder.decodeString("iconURL").value_or("");
  icon_ = coder.decodeString("icon").value_or("");
  city_ = coder.decodeString("city").value_or("");
  country_ = coder.decodeString("country").value_or("");
  career_ = coder.decodeInt64("MC_career").value_or(0);
  gender_ = coder.decodeInt64("MC_gender").value_or(0);
  // The archive holds a double, but the value is narrowed on reading: 170.1 becomes about
  // 170.100006, while whole numbers of this size stay exact.
  height_ = throughFloat(coder.decodeDouble("MC_height").value_or(0));
  weight_ = throughFloat(coder.decodeDouble("MC_weight").value_or(0));
  createTime_ = coder.decodeInt64("createTime").value_or(0);
  lastLoginTime_ = coder.decodeInt64("lastLoginTime").value_or(0);
  defaultDailyCaloriesGoal_ = coder.decodeInt64("defaultDailyCaloriesGoal").value_or(0);
  // The goals are taken as they are: loading records nothing.
  defaultGoalType_ = coder.decodeInt64("defailtGoal").value_or(0);
  stepGoal_ = coder.decodeUInt64("stepGoal").value_or(0);
  consumptionGoal_ = coder.decodeUInt64("consumptionGoal").value_or(0);
  // Changes noted before the load describe values that have just been replaced.
  updateUserInfoDict_.clear();
}

// The ranks, the units and the noted changes are not written, so they last only as long as the
// object.
void KVUserInfo::encodeWithCoder(foundation::StoreCoder& coder) const {
  KVBaseConfigStore::encodeWithCoder(coder);
  std::lock_guard lock(storeMutex());
  coder.encodeString(userid_, "userid");
  coder.encodeString(appToken_, "appToken");
  coder.encodeString(nickName_, "nick_name");
  coder.encodeString(brithday_, "MC_birthday");
  coder.encodeString(iconURL_, "iconURL");
  coder.encodeString(icon_, "icon");
  coder.encodeString(city_, "city");
  coder.encodeString(country_, "country");
  coder.encodeInt64(career_, "MC_career");
  coder.encodeInt64(gender_, "MC_gender");
  coder.encodeDouble(height_, "MC_height");
  coder.encodeDouble(weight_, "MC_weight");
  coder.encodeInt64(createTime_, "createTime");
  coder.encodeInt64(lastLoginTime_, "lastLoginTime");
  coder.encodeInt64(defaultGoalType_, "defailtGoal");
  coder.encodeInt64(defaultDailyCaloriesGoal_, "defaultDailyCaloriesGoal");
  coder.encodeUInt64(stepGoal_, "stepGoal");
  coder.encodeUInt64(consumptionGoal_, "consumptionGoal");
}

// Takes no lock itself: callers already hold storeMutex(). A key holds one value, so several
// changes of a field leave just the last one.
void KVUserInfo::record(const std::string& key, const std::string& value) { updateUserInfoDict_[key] = value; }

// An empty id leaves the old one in place; clear() or setUserid() can empty it. The id is not
// noted as a change, and neither are the token, city and country.
void KVUserInfo::updateUserId(const std::string& userId) {
  if (userId.empty()) return;
  std::lock_guard lock(storeMutex());
  userid_ = userId;
}

void KVUserInfo::updateUserAppToken(const std::string& token) {
  if (token.empty()) return;
  std::lock_guard lock(storeMutex());
  appToken_ = token;
}

void KVUserInfo::updateUserNickName(const std::string& nickName) {
  if (nickName.empty()) return;
  std::lock_guard lock(storeMutex());
  nickName_ = nickName;
  // Noted on each call, even when the name is the same, unlike the birthday and the icon URL
  // below.
  record("nick_name", nickName);
}

void KVUserInfo::updateUserBrithday(const std::string& birthday) {
  if (birthday.empty()) return;
  std::lock_guard lock(storeMutex());
  // Compared before the assignment, which would make the two equal. The noted key is "birthday",
  // while the archive uses "MC_birthday".
  if (birthday != brithday_) record("birthday", birthday);
  brithday_ = birthday;
}

void KVUserInfo::updateUserIconURL(const std::string& url) {
  if (url.empty()) return;
  std::lock_guard lock(storeMutex());
  if (url != iconURL_) record("icon_url", url);
  iconURL_ = url;
}

void KVUserInfo::updateUserIcon(const std::string& path) {
  if (path.empty()) return;
  std::lock_guard lock(storeMutex());
  // A marker that the avatar image changed; it carries the previous path.
  record("icon", icon_);
  // Assigned last, because the line above must still see the previous path.
  icon_ = path;
}

void KVUserInfo::updateUserCity(const std::string& city) {
  if (city.empty()) return;
  std::lock_guard lock(storeMutex());
  city_ = city;
}

void KVUserInfo::updateUserCountry(const std::string& country) {
  if (country.empty()) return;
  std::lock_guard lock(storeMutex());
  country_ = country;
}

// Accepts 0, 1 and 2 and ignores the rest. An accepted code is noted even when it equals the
// current one.
void KVUserInfo::updateUserCareer(int64_t career) {
  if (career < 0 || career > 2) return;
  std::lock_guard lock(storeMutex());
  career_ = career;
  record("career", base::stringWithFormat("%d", static_cast<int>(career)));
}

// 0 selects the male default height in getUserHeight, 1 the other one.
void KVUserInfo::updateUserGender(int64_t gender) {
  if (gender != 0 && gender != 1) return;
  std::lock_guard lock(storeMutex());
  gender_ = gender;
  record("gender", base::stringWithFormat("%d", static_cast<int>(gender)));
}

void KVUserInfo::updateUserHeight(double height) {
  // Written as a negation so that NaN is refused too: NaN > 0 is false, whereas a test for height
  // <= 0 would let it through.
  if (!(height > 0)) return;
  std::lock_guard lock(storeMutex());
  if (height != height_) record("height", base::stringWithFormat("%f", height));
  height_ = height;
}

void KVUserInfo::updateUserWeight(double weight) {
  if (!(weight > 0)) return;
  std::lock_guard lock(storeMutex());
  // Noted in kilograms with the decimals of "%f", for example 62.5 as "62.500000".
  if (weight != weight_) record("weight", base::stringWithFormat("%f", weight));
  weight_ = weight;
}

// Takes any rank, zero and negative ones included, and notes it only when it differs from the
// current one.
void KVUserInfo::updateUserDailyStepRank(int64_t rank) {
  std::lock_guard lock(storeMutex());
  if (rank != dailyStepRank_) record("dailyStepRank", base::stringWithFormat("%lld", static_cast<long long>(rank)));
  dailyStepRank_ = rank;
}

void KVUserInfo::updateUserWeekStepRank(int64_t rank) {
  std::lock_guard lock(storeMutex());
  if (rank != weekStepRank_) record("weekStepRank", base::stringWithFormat("%lld", static_cast<long long>(rank)));
  weekStepRank_ = rank;
}

// Zero and negative times are ignored, so a known time is not overwritten by an absent one given
// as 0.
void KVUserInfo::updateUserCreateTime(int64_t time) {
  if (time <= 0) return;
  std::lock_guard lock(storeMutex());
  createTime_ = time;
}

void KVUserInfo::updateUserLastLoginTime(int64_t time) {
  if (time <= 0) return;
  std::lock_guard lock(storeMutex());
  lastLoginTime_ = time;
}

// Keeps the code as given, even -1; getUserHeightUnit passes on what the reader answered.
void KVUserInfo::updateUserHeightUnit(KVHeightUnit unit) {
  std::lock_guard lock(storeMutex());
  userHeightUnit_ = unit;
}

void KVUserInfo::updateUserWeightUnit(KVWeightUnit unit) {
  std::lock_guard lock(storeMutex());
  userWeightUnit_ = unit;
}

void KVUserInfo::updateUserDistanceUnit(KVDistanceUnit unit) {
  std::lock_guard lock(storeMutex());
  userDistanceUnit_ = unit;
}

void KVUserInfo::updateDefaultDailyCaloriesGoal(int64_t goal) {
  std::lock_guard lock(storeMutex());
  defaultDailyCaloriesGoal_ = goal;
}

// An unchanged type returns before anything is noted. The two goal setters below work the same
// way, so setting the current goal again adds no entry.
void KVUserInfo::setDefaultGoalType(int64_t type) {
  std::lock_guard lock(storeMutex());
  if (type == defaultGoalType_) return;
  defaultGoalType_ = type;
  record("DefaultGoalType", base::stringWithFormat("%ld", static_cast<long>(type)));
}

void KVUserInfo::setStepGoal(uint64_t goal) {
  std::lock_guard lock(storeMutex());
  if (goal == stepGoal_) return;
  stepGoal_ = goal;
  record("stepGoal", base::stringWithFormat("%ld", static_cast<long>(goal)));
}

void KVUserInfo::setConsumptionGoal(uint64_t goal) {
  std::lock_guard lock(storeMutex());
  if (goal == consumptionGoal_) return;
  consumptionGoal_ = goal;
  record("consumptionGoal", base::stringWithFormat("%ld", static_cast<long>(goal)));
}

// Answers a copy, so the caller can go through it without the lock while further changes are
// noted. The entries stay until removeSysServiceUsersDict is called.
std::map<std::string, std::string> KVUserInfo::getSysServiceUsersDict() const {
  std::lock_guard lock(storeMutex());
  return updateUserInfoDict_;
}

void KVUserInfo::removeSysServiceUsersDict() {
  std::lock_guard lock(storeMutex());
  updateUserInfoDict_.clear();
}

std::string KVUserInfo::checkStringNull(const std::optional<std::string>& text) { return text.value_or(""); }

// 0 means no height is known, and the default then depends on the gender: 170 for code 0, 160
// otherwise. Neither default is stored.
double KVUserInfo::getUserHeight() const {
  std::lock_guard lock(storeMutex());
  if (height_ != 0) return height_;
  return gender_ == 0 ? kDefaultHeightMale : kDefaultHeightOther;
}

double KVUserInfo::getUserWeight() const {
  std::lock_guard lock(storeMutex());
  return weight_ != 0 ? weight_ : kDefaultWeight;
}

// Holds no lock of its own, since getUserBrithday takes storeMutex() for the copy.
std::string KVUserInfo::getUserAge() const {
  std::string birthday = getUserBrithday();
  if (birthday.empty()) return kDefaultAge;
  base::Result<base::Date> born = base::Calendar::parse(birthday, "yyyy-MM");
  // A birthday that is not "yyyy-MM" tells nothing; the default age stands in.
  if (!born.ok()) return kDefaultAge;
  int now = base::Calendar::components(platform::Clock::current().now()).year;
  // Only the years count: "1990-05" gives 34 throughout 2024. A birth year still to come gives 0
  // instead of a negative age.
  int age = std::max(0, now - base::Calendar::components(born.value()).year);
  return base::stringWithFormat("%d", age);
}

// Looks at the stored fields, not at getUserHeight or getUserWeight, whose defaults would make an
// empty profile seem filled in.
bool KVUserInfo::hasSettingProfile() const {
  std::lock_guard lock(storeMutex());
  return !nickName_.empty() && !brithday_.empty() && height_ > 0 && weight_ > 0;
}

// Answers the codes of the installed reader, or a default KVUserUnitCodes when there is no reader
// or it has no answer.
KVUserUnitCodes KVUserInfo::readUnits() {
  std::function<std::optional<KVUserUnitCodes>()> reader;
  {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    // Copied so that it runs after the mutex is released; a reader that calls defaultUserInfo()
    // would otherwise lock the same mutex twice.
    reader = s.reader;
  }
  std::optional<KVUserUnitCodes> codes;
  if (reader) codes = reader();
  return codes.value_or(KVUserUnitCodes{});
}

// Asks the reader on each call and so is not const. A code of 0 or more is returned unchanged,
// even an unknown one. For a negative code the language decides first, then the region: jin for
// simplified Chinese, pound for Korea, kilogram elsewhere.
KVWeightUnit KVUserInfo::getUserWeightUnit() {
  KVWeightUnit code = readUnits().weight;
  // Stores the raw code before the fallback, so userWeightUnit() can answer -1 while this method
  // answers a real unit.
  updateUserWeightUnit(code);
  if (static_cast<int64_t>(code) >= 0) return code;
  if (KVAPPLanguage::isSimplifiedChinese()) return KVWeightUnit::jin;
  return KVAPPLanguage::isLocalKorea() ? KVWeightUnit::pound : KVWeightUnit::kilogram;
}

// Same steps as for the weight; a negative code gives inches only in Korea without simplified
// Chinese.
KVHeightUnit KVUserInfo::getUserHeightUnit() {
  KVHeightUnit code = readUnits().height;
  updateUserHeightUnit(code);
  if (static_cast<int64_t>(code) >= 0) return code;
  if (KVAPPLanguage::isSimplifiedChinese()) return KVHeightUnit::centimetre;
  return KVAPPLanguage::isLocalKorea() ? KVHeightUnit::inch : KVHeightUnit::centimetre;
}

// Same steps again, with miles only for that same Korean case.
KVDistanceUnit KVUserInfo::getUserDistanceUnit() {
  KVDistanceUnit code = readUnits().distance;
  updateUserDistanceUnit(code);
  if (static_cast<int64_t>(code) >= 0) return code;
  if (KVAPPLanguage::isSimplifiedChinese()) return KVDistanceUnit::kilometre;
  return KVAPPLanguage::isLocalKorea() ? KVDistanceUnit::mile : KVDistanceUnit::kilometre;
}

double KVUserInfo::getUserHeightWithCurrentUnit() {
  // Fetched before the lock below, because getUserHeightUnit takes storeMutex() itself to store
  // the code.
  KVHeightUnit unit = getUserHeightUnit();
  std::lock_guard lock(storeMutex());
  bool male = gender_ == 0;
  // Unknown codes read as centimetres, the unit the height is stored in.
  if (unit == KVHeightUnit::inch) {
    if (height_ == 0) return male ? kDefaultHeightMaleInch : kDefaultHeightOtherInch;
    // Not rounded: 180 cm gives 70.87 inches, whereas the defaults are whole numbers.
    return height_ * kInchPerCm;
  }
  if (height_ == 0) return male ? kDefaultHeightMale : kDefaultHeightOther;
  return height_;
}

double KVUserInfo::getUserWeightWithCurrentUnit() {
  // Comes before the lock for the same reason as in the height method.
  KVWeightUnit unit = getUserWeightUnit();
  std::lock_guard lock(storeMutex());
  // Unknown codes read as kilograms, the unit the weight is stored in.
  switch (unit) {
    case KVWeightUnit::pound:
      return weight_ == 0 ? kDefaultWeightPound : weight_ * kPoundPerKg;
    case KVWeightUnit::jin:
      // A jin is half a kilogram, so 70 kg reads as 140; in pounds the same weight reads as about
      // 154.32.
      return weight_ == 0 ? kDefaultWeightJin : weight_ * 2;
    default:
      return weight_ == 0 ? kDefaultWeight : weight_;
  }
}

// Has no default for 0, unlike height and weight. With miles, 10 km gives 6.213712; any other unit
// code returns the kilometres unchanged.
double KVUserInfo::getDistanceWithCurrentUnitByDistance(double kilometres) {
  return getUserDistanceUnit() == KVDistanceUnit::mile ? kilometres * kMilePerKm : kilometres;
}

std::string KVUserInfo::getUserIDDirPath() const {
  std::string userId = getUserId();
  // The id becomes part of a path, so one that the check refuses gives the same empty text as no
  // id. Callers must test for the empty text before adding a file name to it.
  if (userId.empty() || !foundation::detail::isSafeUserId(userId)) return "";
  return FileHelper::getContentFilePath(userId + "/");
}

// The directory name alone, with its slash: "12" gives "12/". No id gives an empty text, not a
// bare "/".
std::string KVUserInfo::getUserIDDirName() const {
  std::string userId = getUserId();
  return userId.empty() ? "" : userId + "/";
}

// Each generated getter returns a copy made under the lock, so the text stays valid when another
// thread changes the field afterwards.
#define KV_USER_INFO_TEXT(getter, field)   \
  std::string KVUserInfo::getter() const { \
    std::lock_guard lock(storeMutex());    \
    return field;                          \
  }
// These answer the same fields as the property-style getters further down, so both names of a pair
// must keep naming one field. The macros are undefined after use to keep them out of the code that
// follows.
KV_USER_INFO_TEXT(getUserId, userid_)
KV_USER_INFO_TEXT(getUserAppToken, appToken_)
KV_USER_INFO_TEXT(getUserNickName, nickName_)
KV_USER_INFO_TEXT(getUserBrithday, brithday_)
KV_USER_INFO_TEXT(getUserIconURL, iconURL_)
KV_USER_INFO_TEXT(getUserIcon, icon_)
KV_USER_INFO_TEXT(getUserCity, city_)
KV_USER_INFO_TEXT(getUserCountry, country_)
#undef KV_USER_INFO_TEXT

// Plain accessors: the field as it is, under the lock.
#define KV_USER_INFO_GET(type, getter, field) \
  type KVUserInfo::getter() const {           \
    std::lock_guard lock(storeMutex());       \
    return field;                             \
  }
#define KV_USER_INFO_PROPERTY(type, getter, setter, field) \
  KV_USER_INFO_GET(type, getter, field)                    \
  void KVUserInfo::setter(type v) {                        \
    std::lock_guard lock(storeMutex());                    \
    field = v;                                             \
  }
KV_USER_INFO_GET(int64_t, getUserGender, gender_)
KV_USER_INFO_GET(int64_t, getUserCareer, career_)
KV_USER_INFO_GET(int64_t, getUserCreateTime, createTime_)
KV_USER_INFO_GET(int64_t, getUserLastLoginTime, lastLoginTime_)
KV_USER_INFO_GET(int64_t, getUserDailyStepRank, dailyStepRank_)
KV_USER_INFO_GET(int64_t, getUserWeekStepRank, weekStepRank_)
KV_USER_INFO_GET(int64_t, getDefaultDailyCaloriesGoal, defaultDailyCaloriesGoal_)
KV_USER_INFO_GET(std::string, userid, userid_)
KV_USER_INFO_GET(std::string, appToken, appToken_)
KV_USER_INFO_GET(std::string, nickName, nickName_)
KV_USER_INFO_GET(std::string, brithday, brithday_)
KV_USER_INFO_GET(std::string, iconURL, iconURL_)
KV_USER_INFO_GET(std::string, icon, icon_)
KV_USER_INFO_GET(std::string, city, city_)
KV_USER_INFO_GET(std::string, country, country_)
KV_USER_INFO_PROPERTY(int64_t, career, setCareer, career_)
KV_USER_INFO_PROPERTY(int64_t, gender, setGender, gender_)
KV_USER_INFO_PROPERTY(double, height, setHeight, height_)
KV_USER_INFO_PROPERTY(double, weight, setWeight, weight_)
KV_USER_INFO_PROPERTY(int64_t, dailyStepRank, setDailyStepRank, dailyStepRank_)
KV_USER_INFO_PROPERTY(int64_t, weekStepRank, setWeekStepRank, weekStepRank_)
KV_USER_INFO_PROPERTY(int64_t, createTime, setCreateTime, createTime_)
KV_USER_INFO_PROPERTY(int64_t, lastLoginTime, setLastLoginTime, lastLoginTime_)
KV_USER_INFO_GET(KVDistanceUnit, userDistanceUnit, userDistanceUnit_)
KV_USER_INFO_GET(KVHeightUnit, userHeightUnit, userHeightUnit_)
KV_USER_INFO_GET(KVWeightUnit, userWeightUnit, userWeightUnit_)
KV_USER_INFO_GET(int64_t, defaultDailyCaloriesGoal, defaultDailyCaloriesGoal_)
KV_USER_INFO_GET(int64_t, defaultGoalType, defaultGoalType_)
KV_USER_INFO_GET(uint64_t, stepGoal, stepGoal_)
KV_USER_INFO_GET(uint64_t, consumptionGoal, consumptionGoal_)
#undef KV_USER_INFO_PROPERTY
#undef KV_USER_INFO_GET

#define KV_USER_INFO_TEXT_SETTER(setter, field)   \
  void KVUserInfo::setter(const std::string& v) { \
    std::lock_guard lock(storeMutex());           \
    field = v;                                    \
  }
KV_USER_INFO_TEXT_SETTER(setUserid, userid_)
KV_USER_INFO_TEXT_SETTER(setAppToken, appToken_)
KV_USER_INFO_TEXT_SETTER(setNickName, nickName_)
KV_USER_INFO_TEXT_SETTER(setBrithday, brithday_)
KV_USER_INFO_TEXT_SETTER(setIconURL, iconURL_)
KV_USER_INFO_TEXT_SETTER(setIcon, icon_)
KV_USER_INFO_TEXT_SETTER(setCity, city_)
KV_USER_INFO_TEXT_SETTER(setCountry, country_)
#undef KV_USER_INFO_TEXT_SETTER
