#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Result.h"
#include "platform/objectstore/ObjectContext.h"
#include "platform/ui/IndexPath.h"

namespace platform::objectstore {

class FetchedResultsController;

enum class FetchedResultsChangeType { Insert = 1, Delete = 2, Move = 3, Update = 4 };

// A run of fetched objects that share the value of the section key, by
// their identities (objectAtIndexPath hands out the objects). Of a lazy list
// not read through yet, objectIDs holds the first of the count only.
struct FetchedSectionInfo {
  Value key;
  std::vector<ObjectID> objectIDs;
  size_t count = 0;
  size_t numberOfObjects() const { return count; }
};

// Told of every batch of changes to the list, in this order: will-change,
// the section changes, the object changes, did-change. Index paths of
// deletes and updates (and a move's first) are of the list before the
// batch; inserts (and a move's second) of the list after it.
class FetchedResultsControllerDelegate {
 public:
  virtual ~FetchedResultsControllerDelegate();
  virtual void controllerWillChangeContent(FetchedResultsController& controller);
  virtual void controllerDidChangeSection(FetchedResultsController& controller, const FetchedSectionInfo& section,
                                          size_t sectionIndex, FetchedResultsChangeType type);
  virtual void controllerDidChangeObject(FetchedResultsController& controller, const ManagedObjectPtr& object,
                                         std::optional<ui::IndexPath> indexPath, FetchedResultsChangeType type,
                                         std::optional<ui::IndexPath> newIndexPath);
  virtual void controllerDidChangeContent(FetchedResultsController& controller);
};

// The live result of one fetch in a main-queue context, cut into sections by
// the value of one attribute. The fetch's sort must keep the objects of a
// section together. After performFetch the controller follows the context's
// change notifications: it fetches again and tells the delegate what moved,
// appeared, went or changed (an update is a listed object whose values
// differ from the last fetch); a notification that changes nothing in the
// list tells nothing, so hearing a change twice is harmless.
//
// A request without property values makes a lazy list: a fetch reads each
// object's key, sort values and section value only, and the list makes an
// object and loads its values when objectAtIndexPath first hands it out. An
// object not handed out yet has no values anybody has seen change: a change
// of it is told as an update only once it was handed out before the change,
// and a deleted one never handed out is told by its identity and place (its
// values went with its row).
//
// A lazy list sorted on one leading key reads, when the store holds all of
// it, only the number of objects of each section and the identities of the
// first rows (a screenful); the rest when a row past them is asked for or the
// list changes. The rows it has not read are told at a change as well as the
// change allows: inserts at their places, and the rows it had not read that
// went as deletes at the end of their section. No table shows such rows yet.
//
// Threads: main thread only, like its context.
class FetchedResultsController : public std::enable_shared_from_this<FetchedResultsController> {
 public:
  static std::shared_ptr<FetchedResultsController> create(FetchRequest request, std::shared_ptr<ObjectContext> context,
                                                          std::string sectionNameKeyPath);
  ~FetchedResultsController();
  FetchedResultsController(const FetchedResultsController&) = delete;
  FetchedResultsController& operator=(const FetchedResultsController&) = delete;

  // Fetches now and starts following the context. On failure the list stays
  // as it was (empty at first) until a change of the context fetches again.
  base::Status performFetch();

  std::weak_ptr<FetchedResultsControllerDelegate> delegate;
  const FetchRequest& fetchRequest() const { return request_; }
  const std::vector<FetchedSectionInfo>& sections() const { return sections_; }
  // Null for a path outside the list. The object comes with its values loaded.
  ManagedObjectPtr objectAtIndexPath(const ui::IndexPath& path);
  std::optional<ui::IndexPath> indexPathForObject(const ManagedObjectPtr& object);

 private:
  FetchedResultsController(FetchRequest request, std::shared_ptr<ObjectContext> context, std::string keyPath);
  struct Fetched {
    std::vector<FetchedSectionInfo> sections;
    std::unordered_map<int64_t, ManagedObjectPtr> objects;  // of a list with values: every one
  };
  base::Result<Fetched> fetch();
  // The counts of the sections and the first rows, or none when the store
  // cannot tell them alone (the whole list is read then).
  std::optional<std::vector<FetchedSectionInfo>> fetchFirstRows();
  // Reads the rest of a lazy list's identities.
  void readThrough();
  // The list as it was before `change`, its unread rows made up from the
  // list after it (see the class comment).
  std::vector<FetchedSectionInfo> completedBefore(const std::vector<FetchedSectionInfo>& after,
                                                  const ObjectsDidChange& change) const;
  void contextDidChange(const ObjectsDidChange& change);
  // Makes and loads the object at `from` and the next few not made yet into loadedAhead_.
  void loadAhead(const ui::IndexPath& from);
  static constexpr size_t kLoadAhead = 16;
  static constexpr size_t kFirstRows = 2 * kLoadAhead;
  // The object at its place (made for a lazy list if it was not handed out).
  ManagedObjectPtr objectOf(const ObjectID& id) const;
  // The values of the objects held now, by key.
  std::map<int64_t, Values> snapshot() const;

  FetchRequest request_;
  std::shared_ptr<ObjectContext> context_;
  std::string sectionNameKeyPath_;
  std::vector<FetchedSectionInfo> sections_;
  bool readThrough_ = true;                                // every section's identities read
  std::unordered_map<int64_t, ManagedObjectPtr> objects_;  // every listed one, or those a lazy list handed out
  std::map<int64_t, Values> values_;  // of the held objects when last fetched or handed out, to tell updates
  // Of a lazy list: objects loaded with one asked for, not handed out yet
  // (their changes are not told); dropped at the next fetch.
  std::unordered_map<int64_t, ManagedObjectPtr> loadedAhead_;
  std::optional<uint64_t> observer_;
};

}  // namespace platform::objectstore
