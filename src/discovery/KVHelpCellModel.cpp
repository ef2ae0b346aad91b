/*
 * Builds the value that describes one help answer from a title and two optional texts, moving the
 * caller's strings into the model, so an absent text stays absent.
 */
#include "discovery/KVHelpCellModel.h"

#include <utility>

KVHelpCellModel KVHelpCellModel::initWithMainInfoDetailInfoHelpImageName(std::string mainInfo,
                                                                         std::optional<std::string> detailInfo,
                                                                         std::optional<std::string> helpImageName) {
  KVHelpCellModel model;
  model.mainInfo = std::move(mainInfo);
  model.detailInfo = std::move(detailInfo);
  model.helpImageName = std::move(helpImageName);
  return model;
}
