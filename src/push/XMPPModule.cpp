/*
 * Attaches a module to a stream and detaches it again. The stream reference is read and changed on
 * the module queue, while the calls into the stream come after that block, on the caller's thread.
 * The module must be owned by a shared_ptr, since registering uses shared_from_this().
 */
#include "push/XMPPModule.h"

#include "platform/Dispatch.h"
#include "push/XMPPStream.h"

XMPPModule::XMPPModule(std::shared_ptr<platform::DispatchQueue> queue)
    : moduleQueue_(queue ? std::move(queue) : platform::DispatchQueue::create("xmppModuleQueue")) {}

XMPPModule::~XMPPModule() = default;

void XMPPModule::onModuleQueueSync(const std::function<void()>& work) const {
  // A sync onto the queue already running would wait for itself.
  if (moduleQueue_->isCurrent()) {
    work();
  } else {
    moduleQueue_->sync(work);
  }
}

bool XMPPModule::activate(const std::shared_ptr<XMPPStream>& stream) {
  if (!stream) return false;
  bool attached = false;
  onModuleQueueSync([&] {
    // An expired reference counts as free, so a module whose stream is gone can be activated again
    // without deactivate().
    if (xmppStream_.lock()) return;
    xmppStream_ = stream;
    attached = true;
  });
  if (!attached) return false;
  stream->addDelegate(this, moduleQueue_);
  stream->registerModule(shared_from_this());
  return true;
}

void XMPPModule::deactivate() {
  std::shared_ptr<XMPPStream> stream;
  onModuleQueueSync([&] {
    // Taking and clearing the reference in one block lets only one of several deactivate() calls
    // go on to detach.
    stream = xmppStream_.lock();
    xmppStream_.reset();
  });
  if (!stream) return;
  stream->removeDelegate(this, moduleQueue_);
  stream->unregisterModule(shared_from_this());
}

std::shared_ptr<XMPPStream> XMPPModule::xmppStream() const {
  std::shared_ptr<XMPPStream> stream;
  onModuleQueueSync([&] { stream = xmppStream_.lock(); });
  return stream;
}

void XMPPModule::addDelegate(XMPPModuleDelegate* delegate, std::shared_ptr<platform::DispatchQueue> queue) {
  multicastDelegate_.addDelegate(delegate, std::move(queue));
}

void XMPPModule::removeDelegate(XMPPModuleDelegate* delegate, const std::shared_ptr<platform::DispatchQueue>& queue) {
  multicastDelegate_.removeDelegate(delegate, queue);
}

void XMPPModule::removeDelegate(XMPPModuleDelegate* delegate) { multicastDelegate_.removeDelegate(delegate); }
