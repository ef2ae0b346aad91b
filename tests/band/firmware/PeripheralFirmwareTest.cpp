/*
 * Checks how a firmware version text becomes a comparable number, when a band is offered the
 * firmware carried with the app, and that the image file matches the generator's output. The
 * version tests need only text; the upgrade test first stores a current version in KVBandInfo,
 * which the upgrade question then reads. The image test ties both sides together: the number
 * stored in the image must equal the one the upgrade question compares with.
 */
#include "band/firmware/PeripheralFirmware.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "banddata/bandconfig/KVBandInfo.h"
#include "fwimage/SyntheticBandImage.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

namespace tarlin::test {
namespace {

TEST(PeripheralFirmwareVersion, PacksFourPartsAndGivesZeroForAnyOtherForm) {
  struct Case {
    const char* text;
    int64_t number;
  };
  // The first part is the highest byte: 6 * 16777216 + 16 * 65536 + 8 * 256 + 10 = 101713930. A
  // part that is no number counts as 0 and keeps its place, while a missing V or a wrong count of
  // parts makes the whole result 0.
  const Case cases[] = {
      {"V6.16.8.10", 101713930},
      {"v6.16.8.10", 101713930},
      {"V1.2.3.300", 16909100},  // 300 keeps its low 8 bits, 44
      {"V255.255.255.255", 4294967295},
      {"V99999999999999999999.0.0.1", 255LL << 24 | 1},
      {"V6.x.8.10", 6 << 24 | 8 << 8 | 10},
      {"V...", 0},
      {"6.16.8.10", 0},
      {"V6.16.8", 0},
      {"V6.16.8.10.1", 0},
      {"V", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PeripheralFirmware::getVersionWithBandFirmwareVStr(c.text), c.number) << c.text;
  }
  EXPECT_EQ(PeripheralFirmware::carriedFirmwareNumber(), 101713930);
  EXPECT_EQ(PeripheralFirmware::decimal8bitStrToHexInt("300"), 44);
  EXPECT_EQ(PeripheralFirmware::decimal8bitStrToHexInt("16"), 16);
  EXPECT_EQ(PeripheralFirmware::decimal8bitStrToHexInt("abc"), 0);
  EXPECT_EQ(PeripheralFirmware::decimal8bitStrToHexInt(nullptr), 0);
}

class PeripheralFirmwareTest : public TempHome {};

TEST_F(PeripheralFirmwareTest, OffersTheUpgradeOnlyToABandWithAnOlderKnownFirmware) {
  struct Case {
    std::optional<int64_t> stored;
    bool offered;
  };
  // Zero, negative and absent versions count as unknown, so the offer covers 1 to 101713929.
  const Case cases[] = {
      {std::nullopt, false}, {0, false},         {-5, false},        {1, true},
      {101713929, true},     {101713930, false}, {101713931, false},
  };
  for (const Case& c : cases) {
    KVBandInfo::defaultBandInfo()->updateCurrentFirmwareV(c.stored);
    EXPECT_EQ(PeripheralFirmware::isNeedUpgradeZenTrixFw(), c.offered) << c.stored.value_or(-1);
  }
}

TEST_F(PeripheralFirmwareTest, FindsTheCarriedImageAmongTheResourcesAndNothingWhereItIsMissing) {
  auto path = PeripheralFirmware::zenTrixFWPath();
  ASSERT_TRUE(path);
  EXPECT_EQ(std::filesystem::path(*path).filename(), "Q742_V6.16.8.10.bin");
  EXPECT_EQ(PeripheralFirmware::imagePathInDirectory(home()), std::nullopt);
}

// The image in the repository is the synthetic one the generator makes.
TEST(CarriedBandImage, IsWhatTheGeneratorMakes) {
  const std::string path = sourceDirectory() + "/resources/" + fwimage::kImageFileName;
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<uint8_t> made = fwimage::syntheticBandImage();
  EXPECT_EQ(file, made);
  ASSERT_GE(made.size(), 1060u);
  EXPECT_LT(made.size(), 65536u);
  // The number is stored lowest byte first. The cast keeps a top byte of 128 or more from being
  // shifted into the sign of an int.
  const uint32_t stored = made[1056] | made[1057] << 8 | made[1058] << 16 | static_cast<uint32_t>(made[1059]) << 24;
  EXPECT_EQ(stored, PeripheralFirmware::carriedFirmwareNumber());
}

}  // namespace
}  // namespace tarlin::test
