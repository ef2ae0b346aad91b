/*
 * Decides whether the band's stored firmware is older than the carried image and finds that image
 * on disk. The number compared and the file name both derive from the one version text, so they
 * change together.
 */
#include "band/firmware/PeripheralFirmware.h"

#include <filesystem>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "ble/profile/BandDeviceInfo.h"
#include "platform/Files.h"

bool PeripheralFirmware::isNeedUpgradeZenTrixFw() {
  const int64_t stored = KVBandInfo::defaultBandInfo()->firmwareNumberV().value_or(0);
  return stored > 0 && stored < carriedFirmwareNumber();
}

std::optional<std::string> PeripheralFirmware::zenTrixFWPath() {
  return imagePathInDirectory(platform::Files::bundleResourceDirectory());
}

std::optional<std::string> PeripheralFirmware::imagePathInDirectory(const std::string& directory) {
  const std::string name = base::stringWithFormat(kImageNameFormat, KVBandFirmwareImageVersion);
  std::filesystem::path path = std::filesystem::path(directory) / (name + "." + kImageType);
  std::error_code ec;
  // The error-code overload reports a failed lookup as false instead of throwing; a directory of
  // that name is refused too.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  return path.string();
}

int64_t PeripheralFirmware::getVersionWithBandFirmwareVStr(std::string_view text) {
  // The band profile packs the same form; its 32 bits are read unsigned here.
  return static_cast<uint32_t>(BandDeviceInfo::getVersionWithBandFirmwareVStr(text));
}

int64_t PeripheralFirmware::decimal8bitStrToHexInt(const char* text) {
  if (text == nullptr) return 0;
  return BandDeviceInfo::decimal8bitStrToHexInt(text);
}

int64_t PeripheralFirmware::carriedFirmwareNumber() {
  return getVersionWithBandFirmwareVStr(KVBandFirmwareImageVersion);
}
