/*
 * Holds the strings that tie the home screen's code to the views laid out in its interface file.
 * Nothing checks a pair at compile time: a string changed on one side alone still builds, and the
 * lookup then finds no view. Being inline constexpr, the constants can be included from several
 * source files without clashing definitions.
 */
#pragma once

// The accessibility identifiers of the home screen's interface file, by which
// the controller finds its views.
namespace screens::home::detail {

inline constexpr const char* kTableId = "status.table";
inline constexpr const char* kHeaderId = "status.header";
inline constexpr const char* kBackgroundId = "status.background";
inline constexpr const char* kBackgroundImageId = "status.backgroundImage";
inline constexpr const char* kGoalScrollId = "status.goalScroll";
inline constexpr const char* kGoalClipId = "status.goalClip";
inline constexpr const char* kHelpScrollId = "status.helpScroll";
inline constexpr const char* kCircleButtonId = "status.circleButton";
inline constexpr const char* kPageControlId = "status.pageControl";
inline constexpr const char* kViewBottomId = "status.viewBottom";
inline constexpr const char* kNavigationId = "status.navigation";
inline constexpr const char* kNavigationTitleId = "status.navigationTitle";
inline constexpr const char* kBlurImageId = "status.blurImage";
inline constexpr const char* kAvatarContainerId = "status.avatarContainer";
inline constexpr const char* kAvatarId = "status.avatar";
inline constexpr const char* kAvatarButtonId = "status.avatarButton";
// The constant says message while the string says device. The string is what has to match the
// interface file, so search there for status.deviceButton, not for the constant's name.
inline constexpr const char* kMessageButtonId = "status.deviceButton";
inline constexpr const char* kFailureToastId = "status.failureToast";
inline constexpr const char* kFailureTextId = "status.failureText";
inline constexpr const char* kBatteryToastId = "status.batteryToast";
inline constexpr const char* kBatteryTextId = "status.batteryText";
inline constexpr const char* kNotBindToastId = "status.notBindToast";
inline constexpr const char* kToastCloseId = "status.toastClose";
inline constexpr const char* kProgressLabelId = "status.progressLabel";

}  // namespace screens::home::detail
