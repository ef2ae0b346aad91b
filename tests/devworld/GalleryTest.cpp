#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/graphics/Image.h"

namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs the executable's gallery command into `folder`; its exit status. As in
// the test main, the leak checker is told that the font library keeps its
// font sets as offsets, which it cannot follow.
int runGallery(const fs::path& folder, const std::string& arguments) {
  const std::string suppressions = folder.string() + ".lsan";
  std::ofstream(suppressions) << "leak:libfontconfig.so\n";
  const std::string command = "LSAN_OPTIONS=suppressions='" + suppressions + "' '" + TARLIN_EXECUTABLE + "' gallery '" +
                              folder.string() + "' " + arguments + " > '" + folder.string() + ".out' 2>&1";
  return std::system(command.c_str());
}

// The files the index shows, in its order.
std::vector<std::string> indexed(const fs::path& folder) {
  const std::string html = contentsOf(folder / "index.html");
  const std::regex source("src=\"([^\"]+)\"");
  std::vector<std::string> files;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), source); it != std::sregex_iterator(); ++it) {
    files.push_back((*it)[1]);
  }
  return files;
}

// Entries that draw the same bytes on every run; the second run draws them
// alone, so the test's cost grows with the gallery once, and what one entry
// leaves behind shows in those drawn after it in the first.
const char* const kSample[] = {"tab-bar", "progress-ring-100", "hud-success", "photo-albums", "laboratory-list",
                               // On the development world, after every entry that could leave a focused
                               // field behind, and with it the keyboard.
                               "alarm-list-connected", "band-settings-80"};

TEST(GalleryTest, DrawsEveryEntryOnOnePhoneAndASampleTheSameTwice) {
  const fs::path root = platform::Files::tmpDirectory();
  const fs::path first = root / "gallery-1", second = root / "gallery-2";
  ASSERT_EQ(runGallery(first, "--profile 4in"), 0) << contentsOf(first.string() + ".out");
  std::string sample;
  for (const char* name : kSample) sample += (sample.empty() ? "" : ",") + std::string(name);
  ASSERT_EQ(runGallery(second, "--profile 4in --only " + sample), 0) << contentsOf(second.string() + ".out");
  EXPECT_NE(contentsOf(first.string() + ".out").find(first.string()), std::string::npos) << "the folder is named";
  // Every picture the screens ask for is an asset, drawn artwork or an icon
  // glyph: none is the crossed box of a missing picture.
  EXPECT_EQ(contentsOf(first.string() + ".out").find("no picture for"), std::string::npos)
      << contentsOf(first.string() + ".out");

  const std::vector<std::string> files = indexed(first);
  std::set<std::string> written;
  for (const auto& item : fs::directory_iterator(first)) {
    if (item.path().extension() == ".png") written.insert(item.path().filename().string());
  }
  EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), written) << "the index lists every picture once";
  EXPECT_EQ(written.size(), files.size());

  std::set<std::string> entries;
  const std::regex name("([a-z0-9-]+)_(4in|4\\.7in)_t[0-9]+\\.[0-9]{2}\\.png");
  for (const std::string& file : files) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(file, parts, name)) << file;
    EXPECT_EQ(parts[2], "4in") << file;
    entries.insert(parts[1]);
    const std::string bytes = contentsOf(first / file);
    auto image = platform::graphics::Image::fromPngData(bytes);
    ASSERT_TRUE(image.ok()) << file;
    // The phone upright, or turned for a landscape-only screen.
    const std::pair<int, int> size = std::minmax(image.value().pixelWidth(), image.value().pixelHeight());
    EXPECT_EQ(size, std::make_pair(640, 1136)) << file;
    // Something was drawn over the white window.
    bool drawn = false;
    for (int y = 0; y < image.value().pixelHeight() && !drawn; y += 2) {
      for (int x = 0; x < image.value().pixelWidth() && !drawn; x += 2) {
        const auto p = image.value().pixel(x, y);
        drawn = p.r < 250 || p.g < 250 || p.b < 250;
      }
    }
    EXPECT_TRUE(drawn) << file << " is blank";
  }
  // The entry that opens on the development world is there with the others.
  for (const char* entry : {"tab-bar", "progress-ring-0", "waiting-animation", "hud-spinner", "photo-albums",
                            "laboratory-list", "laboratory-live-log-week"}) {
    EXPECT_EQ(entries.count(entry), 1u) << entry;
  }

  const std::vector<std::string> sampled = indexed(second);
  ASSERT_FALSE(sampled.empty());
  for (const std::string& file : sampled) {
    EXPECT_EQ(contentsOf(second / file), contentsOf(first / file)) << file << " differs between runs";
  }
  std::set<std::string> sampledEntries;
  for (const std::string& file : sampled) sampledEntries.insert(file.substr(0, file.find('_')));
  EXPECT_EQ(sampledEntries, std::set<std::string>(std::begin(kSample), std::end(kSample)));
}

TEST(GalleryTest, RefusesAnUnknownPhoneOrEntry) {
  const fs::path root = platform::Files::tmpDirectory();
  EXPECT_NE(runGallery(root / "no-phone", "--profile 6in"), 0);
  EXPECT_NE(contentsOf((root / "no-phone").string() + ".out").find("6in"), std::string::npos);
  EXPECT_NE(runGallery(root / "no-entry", "--only no-such-entry"), 0);
}

}  // namespace
