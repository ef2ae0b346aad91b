#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/KVBaseConfigStore.h"
#include "foundation/KVUnitTypes.h"

// The unit codes of the current user's settings row (-1: the server had no
// setting). The settings layer registers the reader at start-up.
struct KVUserUnitCodes {
  KVDistanceUnit distance = KVDistanceUnit::kilometre;
  KVWeightUnit weight = KVWeightUnit::kilogram;
  KVHeightUnit height = KVHeightUnit::centimetre;
};

// The signed-in user's profile, archived as "UserInfoConfigStore". Updates
// ignore invalid values and record the fields the profile server stores in
// the change record (uploaded and emptied by the profile requests); none of
// them saves. Text getters never answer nothing. Any thread: one lock guards
// every field, so readers on other threads see whole updates.
class KVUserInfo : public KVBaseConfigStore {
 public:
  // Loaded once per process (the current user's archive or a fresh profile);
  // kept across sign-out, read anew at the next sign-in (reloadFromFile).
  static std::shared_ptr<KVUserInfo> defaultUserInfo();
  // A sign-in's reload: the shared profile read anew from the current user's
  // file (fresh when there is none), so nothing of the last user stays.
  static void reloadFromFile();
  static void resetForTesting();
  // Reads the current user's settings row on every call; nothing when there
  // is no row or it has no unit row. Unset: every unit reads 0.
  static void setUnitSettingsReader(std::function<std::optional<KVUserUnitCodes>()> reader);

  static std::string storeFileName();
  std::string classStoreFileName() const override;
  // Empties the texts, career -1, gender, height, weight and the times 0;
  // goals, step ranks, unit caches, calorie goal and change record stay.
  void clear() override;
  void initWithCoder(const foundation::StoreCoder& coder) override;
  void encodeWithCoder(foundation::StoreCoder& coder) const override;

  void updateUserId(const std::string& userId);
  void updateUserAppToken(const std::string& token);
  void updateUserNickName(const std::string& nickName);
  void updateUserBrithday(const std::string& birthday);
  void updateUserIconURL(const std::string& url);
  void updateUserIcon(const std::string& path);
  void updateUserCity(const std::string& city);
  void updateUserCountry(const std::string& country);
  void updateUserCareer(int64_t career);
  void updateUserGender(int64_t gender);
  void updateUserHeight(double height);
  void updateUserWeight(double weight);
  void updateUserDailyStepRank(int64_t rank);
  void updateUserWeekStepRank(int64_t rank);
  void updateUserCreateTime(int64_t time);
  void updateUserLastLoginTime(int64_t time);
  void updateUserHeightUnit(KVHeightUnit unit);
  void updateUserWeightUnit(KVWeightUnit unit);
  void updateUserDistanceUnit(KVDistanceUnit unit);
  void updateDefaultDailyCaloriesGoal(int64_t goal);
  void setDefaultGoalType(int64_t type);
  void setStepGoal(uint64_t goal);
  void setConsumptionGoal(uint64_t goal);

  // A copy of the change record (key -> text value).
  std::map<std::string, std::string> getSysServiceUsersDict() const;
  void removeSysServiceUsersDict();

  static std::string checkStringNull(const std::optional<std::string>& text);
  std::string getUserId() const;
  std::string getUserAppToken() const;
  std::string getUserNickName() const;
  std::string getUserBrithday() const;
  std::string getUserIconURL() const;
  std::string getUserIcon() const;
  std::string getUserCity() const;
  std::string getUserCountry() const;
  int64_t getUserGender() const;
  int64_t getUserCareer() const;
  int64_t getUserCreateTime() const;
  int64_t getUserLastLoginTime() const;
  int64_t getUserDailyStepRank() const;
  int64_t getUserWeekStepRank() const;
  int64_t getDefaultDailyCaloriesGoal() const;
  // Centimetres; nothing stored reads 170 for gender 0, 160 otherwise.
  double getUserHeight() const;
  // Kilograms; nothing stored reads 60.
  double getUserWeight() const;
  // Whole years as text; "24" without a birthday (or one not in "yyyy-MM").
  std::string getUserAge() const;
  bool hasSettingProfile() const;
  KVWeightUnit getUserWeightUnit();
  KVHeightUnit getUserHeightUnit();
  KVDistanceUnit getUserDistanceUnit();
  double getUserHeightWithCurrentUnit();
  double getUserWeightWithCurrentUnit();
  double getDistanceWithCurrentUnitByDistance(double kilometres);
  // "<documents>/<user id>/", or "" without a user id.
  std::string getUserIDDirPath() const;
  // "<user id>/", or "".
  std::string getUserIDDirName() const;

  // Plain accessors (no validation, no change record).
  std::string userid() const;
  void setUserid(const std::string& v);
  std::string appToken() const;
  void setAppToken(const std::string& v);
  std::string nickName() const;
  void setNickName(const std::string& v);
  std::string brithday() const;
  void setBrithday(const std::string& v);
  std::string iconURL() const;
  void setIconURL(const std::string& v);
  std::string icon() const;
  void setIcon(const std::string& v);
  std::string city() const;
  void setCity(const std::string& v);
  std::string country() const;
  void setCountry(const std::string& v);
  int64_t career() const;
  void setCareer(int64_t v);
  int64_t gender() const;
  void setGender(int64_t v);
  double height() const;
  void setHeight(double v);
  double weight() const;
  void setWeight(double v);
  int64_t dailyStepRank() const;
  void setDailyStepRank(int64_t v);
  int64_t weekStepRank() const;
  void setWeekStepRank(int64_t v);
  int64_t createTime() const;
  void setCreateTime(int64_t v);
  int64_t lastLoginTime() const;
  void setLastLoginTime(int64_t v);
  KVDistanceUnit userDistanceUnit() const;
  KVHeightUnit userHeightUnit() const;
  KVWeightUnit userWeightUnit() const;
  int64_t defaultDailyCaloriesGoal() const;
  int64_t defaultGoalType() const;
  uint64_t stepGoal() const;
  uint64_t consumptionGoal() const;

 private:
  KVUserUnitCodes readUnits();
  void record(const std::string& key, const std::string& value);  // storeMutex() held

  std::string userid_;
  std::string appToken_;
  std::string nickName_;
  std::string brithday_;
  std::string iconURL_;
  std::string icon_;
  std::string city_;
  std::string country_;
  int64_t career_ = -1;
  int64_t gender_ = 0;
  double height_ = 0;
  double weight_ = 0;
  int64_t dailyStepRank_ = 0;
  int64_t weekStepRank_ = 0;
  int64_t createTime_ = 0;
  int64_t lastLoginTime_ = 0;
  KVDistanceUnit userDistanceUnit_ = KVDistanceUnit::kilometre;
  KVHeightUnit userHeightUnit_ = KVHeightUnit::centimetre;
  KVWeightUnit userWeightUnit_ = KVWeightUnit::kilogram;
  int64_t defaultDailyCaloriesGoal_ = 0;
  std::map<std::string, std::string> updateUserInfoDict_;
  int64_t defaultGoalType_ = 0;
  uint64_t stepGoal_ = 0;
  uint64_t consumptionGoal_ = 0;
};
