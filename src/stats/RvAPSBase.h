#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "stats/RvANetRequestModel.h"
#include "stats/RvAPointLocalModel.h"

// A local pool: an ordered list of records kept in one archive file in the
// folder "com.ravoni.stat" under the temporary folder. Used on the point
// store's queue only.
//
// Loading reads the file once per process and puts its records before those
// recorded since (the file is the older part), so records made while the
// application was away survive a return to the foreground. Removals save at
// once: an accepted upload never leaves its records in the file to be sent
// again after a restart.
class RvAPSBase {
 public:
  static constexpr const char* kFolderName = "com.ravoni.stat";

  virtual ~RvAPSBase();
  virtual void load();
  virtual void save();
  virtual void removeAll();

  // The file's full path; none for an empty name, or when the folder is a
  // file or cannot be made.
  static std::optional<std::string> directoryPath(const std::string& name);
  // The archived list of records of that class; none without a readable
  // archive of that class.
  static std::optional<base::json> unarchiveWithPath(const std::string& name, const char* className);
  // Writes the list over the file; nothing without a path.
  static void archiveWithPahtObject(const std::string& name, const char* className, const base::json& list);
};

// The point pool: file "localpool".
class RvAPSStat : public RvAPSBase {
 public:
  static constexpr const char* kFileName = "localpool";
  static constexpr const char* kClassName = "RvAPSStat";

  void load() override;
  void save() override;
  // Marks and hands out the points recorded before `before` (the coming UTC
  // midnight); later ones wait for a later upload. Copies: the upload reads
  // them on its own queue.
  std::vector<RvAPointLocalModel> get(double before);
  // Removes the points of the last hand-out and saves.
  void removeAll() override;
  void add(RvAPointLocalModel point);
  // A non-empty list replaces the items; an empty one changes nothing.
  void resetArray(std::vector<RvAPointLocalModel> items);

  std::vector<RvAPointLocalModel> arrItem() const;

 private:
  std::vector<std::shared_ptr<RvAPointLocalModel>> items_;
  std::vector<std::shared_ptr<RvAPointLocalModel>> handedOut_;
  bool loaded_ = false;
};

// The network pool: file "network".
class RvAPSNet : public RvAPSBase {
 public:
  static constexpr const char* kFileName = "network";
  static constexpr const char* kClassName = "RvAPSNet";

  void load() override;
  void save() override;
  // Every record; remembers how many went out.
  std::vector<RvANetRequestModel> get();
  // Removes the records of the last hand-out (those added since stay for the
  // next report) and saves.
  void removeAll() override;
  void add(RvANetRequestModel record);
  void resetArray(std::vector<RvANetRequestModel> items);

  const std::vector<RvANetRequestModel>& arrItem() const { return items_; }

 private:
  std::vector<RvANetRequestModel> items_;
  size_t handedOut_ = 0;
  bool loaded_ = false;
};
