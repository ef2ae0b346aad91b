#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "scalecontrol/KVFamilyMember.h"
#include "ui/navigation/ScreenNames.h"

namespace platform::ui {
class ViewController;
}

// What the member editor "KVFamilyProfileViewController" is given by the
// screens that open it by class name: the member (none to add one), the
// view type (0 edit, 2 add) and where it was opened from (1 the family
// list). The editor, or its stand-in, implements it. Main thread.
class KVFamilyProfileInputs {
 public:
  static constexpr const char* kClassName = ui::screen::KVFamilyProfileViewController;
  static constexpr int64_t kViewTypeEdit = 0;
  static constexpr int64_t kViewTypeAdd = 2;
  static constexpr int64_t kFromFamilyList = 1;

  virtual ~KVFamilyProfileInputs() = default;
  virtual void setMemberInfo(std::optional<KVFamilyMember> member) = 0;
  virtual void setViewType(int64_t viewType) = 0;
  virtual void setFromViewControllerType(int64_t type) = 0;

  // A new editor of the registered class with its inputs set (no source
  // given: left as the editor starts); null, with a log line, when no such
  // class is registered.
  static std::shared_ptr<platform::ui::ViewController> initWithMemberInfo(std::optional<KVFamilyMember> member,
                                                                          int64_t viewType,
                                                                          std::optional<int64_t> fromType);
};
