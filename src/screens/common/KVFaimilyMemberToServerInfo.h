#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The values of one family member while the member editor is open, until the
// editor sends them. A field reads its "unchanged" value until set: none for
// the texts, −1 for the numbers. The gender is the members' code (1 male,
// 0 female), not the profile's. One buffer for the run, forgotten between
// tests. Main thread only.
class KVFaimilyMemberToServerInfo {
 public:
  static constexpr int64_t kUnchangedCode = -1;
  static constexpr double kUnchangedNumber = -1;

  static std::shared_ptr<KVFaimilyMemberToServerInfo> sharedInstance();

  // Any text set (the empty text too) or any number other than −1 (exact).
  bool isChanged() const;
  // Every field back to its unchanged value.
  void clearToServerInfo();

  const std::optional<std::string>& toServer_nickName() const { return nickName_; }
  void setToServer_nickName(std::optional<std::string> value) { nickName_ = std::move(value); }
  const std::optional<std::string>& toServer_photoUrlStr() const { return photoUrlStr_; }
  void setToServer_photoUrlStr(std::optional<std::string> value) { photoUrlStr_ = std::move(value); }
  // "yyyy-MM".
  const std::optional<std::string>& toServer_birthDay() const { return birthDay_; }
  void setToServer_birthDay(std::optional<std::string> value) { birthDay_ = std::move(value); }
  int64_t toServer_gender() const { return gender_; }
  void setToServer_gender(int64_t value) { gender_ = value; }
  // 0 manual, 1 mental, 2 athlete.
  int64_t toServer_career() const { return career_; }
  void setToServer_career(int64_t value) { career_ = value; }
  // Centimetres.
  double toServer_height() const { return height_; }
  void setToServer_height(double value) { height_ = value; }
  // Kilograms.
  double toServer_weightGoal() const { return weightGoal_; }
  void setToServer_weightGoal(double value) { weightGoal_ = value; }

 private:
  std::optional<std::string> nickName_;
  std::optional<std::string> photoUrlStr_;
  std::optional<std::string> birthDay_;
  int64_t gender_ = kUnchangedCode;
  int64_t career_ = kUnchangedCode;
  double height_ = kUnchangedNumber;
  double weightGoal_ = kUnchangedNumber;
};
