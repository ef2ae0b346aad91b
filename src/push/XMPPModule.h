#pragma once

#include <memory>
#include <string>

#include "push/XMPPMulticastDelegate.h"
#include "push/XMPPStreamDelegate.h"

namespace platform {
class DispatchQueue;
}

// Listeners of a module; each module declares its own events on a subclass.
class XMPPModuleDelegate {
 public:
  virtual ~XMPPModuleDelegate() = default;
};

// A stream module: registered with one stream at a time, hears the stream's
// events on its module queue and reports to its own listeners.
class XMPPModule : public XMPPStreamDelegate, public std::enable_shared_from_this<XMPPModule> {
 public:
  // With no queue the module makes its own.
  explicit XMPPModule(std::shared_ptr<platform::DispatchQueue> queue = {});
  ~XMPPModule() override;

  // Attaches to the stream (adds itself as a stream delegate on the module
  // queue and registers with the stream); false when already attached.
  virtual bool activate(const std::shared_ptr<XMPPStream>& stream);
  // Detaches from the stream; nothing when not attached.
  virtual void deactivate();

  std::shared_ptr<XMPPStream> xmppStream() const;
  const std::shared_ptr<platform::DispatchQueue>& moduleQueue() const { return moduleQueue_; }

  void addDelegate(XMPPModuleDelegate* delegate, std::shared_ptr<platform::DispatchQueue> queue);
  void removeDelegate(XMPPModuleDelegate* delegate, const std::shared_ptr<platform::DispatchQueue>& queue);
  void removeDelegate(XMPPModuleDelegate* delegate);
  XMPPMulticastDelegate<XMPPModuleDelegate>& multicastDelegate() { return multicastDelegate_; }

  // The module's class name, for delegates added by class.
  virtual std::string moduleClassName() const { return "XMPPModule"; }
  // True for this class and the classes it derives from.
  virtual bool isKindOfModuleClass(const std::string& className) const { return className == "XMPPModule"; }

 protected:
  // Runs `work` on the module queue, directly when already there.
  void onModuleQueueSync(const std::function<void()>& work) const;

 private:
  std::shared_ptr<platform::DispatchQueue> moduleQueue_;
  std::weak_ptr<XMPPStream> xmppStream_;  // module queue only
  XMPPMulticastDelegate<XMPPModuleDelegate> multicastDelegate_;
};
