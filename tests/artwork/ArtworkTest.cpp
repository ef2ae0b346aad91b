/*
 * Compares the generated artwork with the copies kept in the bundle, then loads the pieces through
 * the image catalog as an app would. The first test fails when a drawing changes without its files
 * being made again; the second catches pieces that are missing, blank or named twice.
 */
#include "artwork/Artwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "base/Format.h"
#include "platform/Files.h"
#include "platform/graphics/ImageCatalog.h"

namespace artwork {
namespace {

std::string keptFile(const Piece& piece, double scale) {
  return base::stringWithFormat("%@/images/%@@%dx.png", platform::Files::bundleResourceDirectory(), piece.name,
                                static_cast<int>(scale));
}

TEST(ArtworkTest, EveryPieceIsKeptInTheBundleAsTheGeneratorDrawsIt) {
  // With no pieces the loops below would check nothing and pass.
  ASSERT_FALSE(pieces().empty());
  for (const Piece& piece : pieces()) {
    for (double scale : kScales) {
      SCOPED_TRACE(keptFile(piece, scale));
      auto drawn = drawPiece(piece.name, scale);
      ASSERT_TRUE(drawn.ok()) << drawn.error().message;
      // Sizes round to the nearest pixel: a width of 12.25 at scale 2 is 24.5 and becomes 25.
      EXPECT_EQ(drawn.value().pixelWidth(), std::lround(piece.size.width * scale));
      EXPECT_EQ(drawn.value().pixelHeight(), std::lround(piece.size.height * scale));
      const base::Result<std::string> kept = platform::Files::readFile(keptFile(piece, scale));
      ASSERT_TRUE(kept.ok()) << "not kept: run make-artwork resources/images";
      // Comparing inside EXPECT_TRUE keeps the raw PNG bytes out of a failure's output.
      EXPECT_TRUE(kept.value() == drawn.value().pngData().value()) << "differs from make-artwork's drawing";
    }
  }
}

// The catalog finds each piece as an asset, no placeholder; every piece shows
// something (not a clear picture) and names are not drawn twice.
TEST(ArtworkTest, TheCatalogReadsEachPieceAsAnAssetWithInkOnIt) {
  platform::graphics::ImageCatalog catalog(platform::Files::bundleResourceDirectory() + "/images");
  std::set<std::string> names;
  for (const Piece& piece : pieces()) {
    EXPECT_TRUE(names.insert(piece.name).second) << piece.name << " twice";
    auto image = catalog.named(piece.name, 2);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->isPlaceholder()) << piece.name;
    int inked = 0;
    // Every third pixel each way is sampled, about one in nine, and more than 20 samples must be
    // at least partly opaque.
    for (int y = 0; y < image->pixelHeight(); y += 3) {
      for (int x = 0; x < image->pixelWidth(); x += 3) inked += image->pixel(x, y).a > 0;
    }
    EXPECT_GT(inked, 20) << piece.name << " is empty";
  }
  // This has to follow the loop, as it covers the lookups made there.
  EXPECT_TRUE(catalog.missingNames().empty());
  EXPECT_FALSE(drawPiece("no such picture", 2).ok());
}

}  // namespace
}  // namespace artwork
