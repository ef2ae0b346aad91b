#pragma once

#include <functional>
#include <string>

#include "base/Json.h"

namespace platform::graphics {
class Image;
}

namespace screens::weight::detail {

// The member editor's three requests to the family service, with what a
// person sees around them: the progress, the success and failure notices,
// and the family list told to refresh. What follows a success is the
// editor's, through the callbacks. Main thread.
class FamilyMemberRequests {
 public:
  static constexpr const char* kRefreshNotification = "RefreshFamilyMemberList";
  // Texts the editor holds itself.
  static constexpr const char* kAddingText = "添加中";
  static constexpr const char* kAddedText = "添加成功";
  static constexpr const char* kAddFailedText = "添加失败，请检查网络后重试";
  static constexpr const char* kDeletingText = "删除中";
  static constexpr const char* kDeletedText = "删除成功";
  static constexpr const char* kDeleteFailedText = "删除失败";
  static constexpr const char* kUpdateFailedText = "保存失败";
  static constexpr const char* kPhotoNotSavedText = "照片保存失败";

  // Refused at once without a network; a reply without the new member's id
  // is a failure, told in an alert. `added` gets the id.
  static void add(const base::json& body, std::function<void(const std::string& memberId)> added);
  // A success tells the family list and, for the owner, takes the career
  // the reply carries into the profile before `updated`.
  static void update(const base::json& body, bool owner, std::function<void()> updated);
  // A success runs `deleted` and then tells the family list, both on the
  // next turn of the main queue.
  static void remove(const std::string& memberId, std::function<void()> deleted);
  // The photo written as documents/<member id>/icon.jpg and uploaded; a
  // failed write is told in a notice. `done` gets whether it was uploaded,
  // at once when the write failed.
  static void uploadPhoto(const std::string& memberId, const platform::graphics::Image& image,
                          std::function<void(bool uploaded)> done);
};

}  // namespace screens::weight::detail
