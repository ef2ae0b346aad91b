#pragma once

#include <memory>

class ZRRVRequestHandle;

// A screen of the sign-in module opened by class name (the registration
// screen), given the sign-in's shared request layer before it loads.
class ZRRVRequestHandleScreen {
 public:
  virtual ~ZRRVRequestHandleScreen() = default;
  virtual void setRequestHandle(std::shared_ptr<ZRRVRequestHandle> requestHandle) = 0;
};
