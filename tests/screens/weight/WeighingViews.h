#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/KVUnitTypes.h"
#include "platform/ui/ViewController.h"
#include "screens/weight/KVFamilyProfileInputs.h"
#include "support/TestSupport.h"
#include "support/ui/ScreenWorld.h"

namespace weighttest {

// The member editor's place: keeps what it was given.
class RecordingEditor : public platform::ui::ViewController, public KVFamilyProfileInputs {
 public:
  const char* className() const override { return KVFamilyProfileInputs::kClassName; }
  void setMemberInfo(std::optional<KVFamilyMember> member) override { memberInfo = std::move(member); }
  void setViewType(int64_t type) override { viewType = type; }
  void setFromViewControllerType(int64_t type) override { fromType = type; }

  std::optional<KVFamilyMember> memberInfo;
  std::optional<int64_t> viewType;
  std::optional<int64_t> fromType;
};

// The UI world (fixed text metrics, string keys answering themselves) in a
// temporary home of its own, with the weight area registered and a member
// editor that records what it was given. Members go into the home's own
// database; nobody is signed in and nothing reaches a cloud.
class WeighingViewsTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A member stored locally (gender 1 a man), created at `createTime`.
  static void storeMember(const std::string& memberId, const std::string& nickname, double createTime,
                          int64_t gender = 1, const std::string& photoUrl = "");
  // The weight unit the weighing's views show (kilograms again after the test).
  static void useUnit(KVWeightUnit unit);
  // The views of the key window that are of the class, front last.
  static std::vector<std::shared_ptr<platform::ui::View>> onKeyWindow(const char* className);
  // The editor on top of the navigation stack, if that is the editor.
  static std::shared_ptr<RecordingEditor> topEditor(const platform::ui::NavigationController& navigation);

  tarlin::test::ScreenWorld& world() { return *world_; }

 private:
  std::optional<tarlin::test::ScreenWorld> world_;
};

}  // namespace weighttest
