#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/objectstore/ObjectContext.h"
#include "platform/objectstore/PersistentStore.h"
#include "support/TestSupport.h"

namespace objectstoretest {

using namespace platform::objectstore;

// A run-like model: an abstract base with two children and an indexed point.
// Version 2 adds "note" to Summary and the entity Lap; `summaryIndexes` are
// Summary's indexes over several attributes.
inline std::shared_ptr<const Model> testModel(int version = 2,
                                              std::vector<std::vector<std::string>> summaryIndexes = {}) {
  auto model = std::make_shared<Model>("Test", version);
  model->add({"Base", "", true, {{"trackId", AttributeKind::Integer, true}, {"source", AttributeKind::String}}});
  std::vector<Attribute> summary = {{"dis", AttributeKind::Integer}, {"pace", AttributeKind::Double}};
  if (version >= 2) summary.push_back({"note", AttributeKind::String});
  model->add({"Summary", "Base", false, summary, std::move(summaryIndexes)});
  model->add({"Detail", "Base", false, {{"text", AttributeKind::String}}});
  model->add({"Point", "", false, {{"index", AttributeKind::Integer, true}, {"lat", AttributeKind::Double}}});
  if (version >= 2) model->add({"Lap", "", false, {{"number", AttributeKind::Integer}}});
  return model;
}

// A temp home with a store file "Test.sqlite" and the three-level chain over
// it: writer (private) <- main <- children made by child().
class ObjectStoreTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    path = home() + "/Test.sqlite";
    open(testModel());
  }

  void open(std::shared_ptr<const Model> model) {
    auto opened = SqlitePersistentStore::open(path, std::move(model));
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    file = opened.value();
    writer = ObjectContext::create(ConcurrencyType::PrivateQueue, "test.writer");
    writer->setPersistentStoreCoordinator(storeOverFile());
    main = ObjectContext::create(ConcurrencyType::MainQueue, "test.main");
    main->setParentContext(writer);
  }

  // What the writer writes through; a test may wrap the file here.
  virtual std::shared_ptr<PersistentStore> storeOverFile() { return file; }

  std::shared_ptr<ObjectContext> child() {
    auto context = ObjectContext::create(ConcurrencyType::PrivateQueue, "test.child");
    context->setParentContext(main);
    return context;
  }

  // The rows of the file itself, read through a fresh store.
  std::vector<StoreRow> fileRows(const std::string& entity) {
    auto store = SqlitePersistentStore::open(path, testModel());
    EXPECT_TRUE(store.ok());
    if (!store.ok()) return {};
    StoreFetch fetch;
    fetch.entity = entity;
    fetch.sort = {{entity == "Point" ? "index" : "trackId", true}};
    auto rows = store.value()->fetch(fetch);
    EXPECT_TRUE(rows.ok());
    return rows.ok() ? rows.value() : std::vector<StoreRow>{};
  }

  std::vector<ManagedObjectPtr> fetch(const std::shared_ptr<ObjectContext>& context, FetchRequest request) {
    auto result = context->executeFetchRequestError(request);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message);
    return result.ok() ? result.value() : std::vector<ManagedObjectPtr>{};
  }

  std::string path;
  std::shared_ptr<SqlitePersistentStore> file;
  std::shared_ptr<ObjectContext> writer, main;
};

}  // namespace objectstoretest
