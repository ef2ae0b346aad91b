#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform::ui {
class ImageView;
}

// A family member's photo in an image view, for the weight area's member
// bar, family list and member picker. Main thread.
class KVFamilyMemberIcon {
 public:
  static constexpr const char* kManPlaceholder = "personal information_man";
  static constexpr const char* kWomanPlaceholder = "personal information_woman";

  // The picture the web image cache's disk store holds for the address;
  // otherwise the placeholder for the gender ("personal information_woman"
  // for 0, the man's for any other) while the address loads through the web
  // image cache. A failed load keeps the placeholder. Only http and https
  // addresses are loaded: a member's photo address comes from the cloud,
  // which must not make the application read its own files.
  static void setFamilyMemberIconImageViewMemberIconUrlMemberGender(
      const std::shared_ptr<platform::ui::ImageView>& view, const std::string& url, int64_t gender);
  // The same with a placeholder chosen by name.
  static void setMemberPhoto(const std::shared_ptr<platform::ui::ImageView>& view, const std::string& url,
                             const char* placeholderName);
  // Whether the address is one a photo is loaded from.
  static bool isLoadableAddress(const std::string& url);
};
