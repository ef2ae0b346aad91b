#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The version of the band firmware image the application carries; also part
// of the image's resource name.
inline constexpr const char* KVBandFirmwareImageVersion = "V6.16.8.10";

// The carried firmware image and the firmware numbers: a version text "Va.b.c.d"
// packs into a << 24 | b << 16 | c << 8 | d, each part cut to its low 8 bits.
// Class-level only; any thread.
class PeripheralFirmware {
 public:
  // The resource "Q742_<version>" of type "bin".
  static constexpr const char* kImageNameFormat = "Q742_%@";
  static constexpr const char* kImageType = "bin";

  // YES when the bound band's stored firmware number is above 0 and below
  // the carried image's.
  static bool isNeedUpgradeZenTrixFw();
  // The carried image in the application's resources; none when it is missing.
  static std::optional<std::string> zenTrixFWPath();
  // The carried image's path under `directory`, none when no such file is there.
  static std::optional<std::string> imagePathInDirectory(const std::string& directory);
  // The packed number of "V"/"v" and four dot-separated decimal parts; 0 for
  // any other form. Never negative.
  static int64_t getVersionWithBandFirmwareVStr(std::string_view text);
  // A decimal text cut to its low 8 bits; none or text that is no number gives 0.
  static int64_t decimal8bitStrToHexInt(const char* text);
  // The packed number of the carried image.
  static int64_t carriedFirmwareNumber();
};
