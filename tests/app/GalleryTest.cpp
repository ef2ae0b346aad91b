/*
 * Runs the built executable's gallery command twice into separate folders and examines the
 * pictures it leaves. The index page of the first folder supplies the file list, which must match
 * the folder's PNG files. Each picture is then decoded, measured, searched for drawing and
 * compared byte for byte with its twin from the second run.
 */
#include <gtest/gtest.h>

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

// A file that cannot be opened gives an empty string, so a missing picture shows up as a failed
// decode or comparison and not as an exception.
std::string contentsOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs the executable's gallery command into `folder`; its exit status. As in
// the test main, the leak checker is told that the font library keeps its
// font sets as offsets, which it cannot follow.
int runGallery(const fs::path& folder) {
  const std::string suppressions = folder.string() + ".lsan";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the command reads it.
  std::ofstream(suppressions) << "leak:libfontconfig.so\n";
  const std::string command = "LSAN_OPTIONS=suppressions='" + suppressions + "' '" + TARLIN_EXECUTABLE + "' gallery '" +
                              folder.string() + "' > '" + folder.string() + ".out' 2>&1";
  return std::system(command.c_str());
}

// The files the index shows, in its order.
std::vector<std::string> indexed(const fs::path& folder) {
  const std::string html = contentsOf(folder / "index.html");
  const std::regex source("src=\"([^\"]+)\"");
  std::vector<std::string> files;
  // The iterator refers into the page text without copying it, so the text has to be a named local
  // that outlives the loop.
  for (auto it = std::sregex_iterator(html.begin(), html.end(), source); it != std::sregex_iterator(); ++it) {
    files.push_back((*it)[1]);
  }
  return files;
}

TEST(GalleryTest, DrawsEveryEntryOnBothPhonesTheSameTwice) {
  const fs::path root = platform::Files::tmpDirectory();
  const fs::path first = root / "gallery-1", second = root / "gallery-2";
  ASSERT_EQ(runGallery(first), 0) << contentsOf(first.string() + ".out");
  ASSERT_EQ(runGallery(second), 0) << contentsOf(second.string() + ".out");
  EXPECT_NE(contentsOf(first.string() + ".out").find(first.string()), std::string::npos) << "the folder is named";

  const std::vector<std::string> files = indexed(first);
  std::set<std::string> written;
  for (const auto& item : fs::directory_iterator(first)) {
    if (item.path().extension() == ".png") written.insert(item.path().filename().string());
  }
  EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), written) << "the index lists every picture once";
  // The sets above ignore repeats; equal sizes are what rule out a picture listed twice.
  EXPECT_EQ(written.size(), files.size());

  // Each entry appears on both phones, at the phone's pixel size.
  const std::map<std::string, std::pair<int, int>> pixels = {{"4in", {640, 1136}}, {"4.7in", {750, 1334}}};
  std::map<std::string, std::set<std::string>> phonesOfEntry;
  // For example, "tab-bar_4in_t0.50.png" splits into the entry "tab-bar" and the phone "4in"; the
  // time must have two decimals.
  const std::regex name("([a-z0-9-]+)_(4in|4\\.7in)_t[0-9]+\\.[0-9]{2}\\.png");
  for (const std::string& file : files) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(file, parts, name)) << file;
    phonesOfEntry[parts[1]].insert(parts[2]);
    const std::string bytes = contentsOf(first / file);
    auto image = platform::graphics::Image::fromPngData(bytes);
    ASSERT_TRUE(image.ok()) << file;
    EXPECT_EQ(std::make_pair(image.value().pixelWidth(), image.value().pixelHeight()), pixels.at(parts[2])) << file;
    // Something was drawn over the white window.
    bool drawn = false;
    // Every second pixel in both directions is sampled, up to the first hit. One channel below 250
    // is enough, so near-white such as 252, 252, 252 still counts as blank.
    for (int y = 0; y < image.value().pixelHeight() && !drawn; y += 2) {
      for (int x = 0; x < image.value().pixelWidth() && !drawn; x += 2) {
        const auto p = image.value().pixel(x, y);
        drawn = p.r < 250 || p.g < 250 || p.b < 250;
      }
    }
    EXPECT_TRUE(drawn) << file << " is blank";
    EXPECT_EQ(contentsOf(second / file), bytes) << file << " differs between runs";
  }
  for (const char* entry :
       {"tab-bar", "progress-ring-0", "progress-ring-100", "waiting-animation", "cells-line-styles", "hud-spinner", "hud-success"}) {
    // Indexing adds an empty set for an entry that was never drawn, so its absence is reported
    // here as a mismatch.
    EXPECT_EQ(phonesOfEntry[entry], (std::set<std::string>{"4in", "4.7in"})) << entry;
  }
  for (const auto& [entry, phones] : phonesOfEntry) EXPECT_EQ(phones.size(), 2u) << entry;
}

}  // namespace
