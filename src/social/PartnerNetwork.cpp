/*
 * Keeps the partner hosts and two HTTP transports in one process-wide state behind one mutex. A
 * transport is built from the current hosts when first asked for and then reused, until new
 * settings or a reset drop it. A caller still holding a dropped transport goes on with the old
 * settings.
 */
#include "social/PartnerNetwork.h"

#include <mutex>

#include "base/SharedInstance.h"
#include "platform/Dispatch.h"

namespace social {

namespace {

struct State {
  std::mutex mutex;  // guards every field below
  PartnerHosts hosts;
  std::shared_ptr<platform::net::HttpTransport> passport;
  std::shared_ptr<platform::net::HttpTransport> session;
};

State& state() {
  // The hook resets the fields in place and the object is not freed, so references returned by
  // state() stay valid across a reset.
  static auto* s = base::withResetHook(new State, [] {
    std::lock_guard lock(state().mutex);
    state().hosts = {};
    state().passport.reset();
    state().session.reset();
  });
  return *s;
}

std::shared_ptr<platform::net::HttpTransport> make(const PartnerHosts& hosts, const char* label,
                                                   std::shared_ptr<platform::DispatchQueue> delivery) {
  platform::net::CurlHttpTransport::Settings settings;
  settings.label = label;
  settings.caCertificates = hosts.caCertificates;
  settings.hostOverrides = hosts.hostOverrides;
  settings.deliveryQueue = std::move(delivery);
  return std::make_shared<platform::net::CurlHttpTransport>(std::move(settings));
}

}  // namespace

void PartnerNetwork::configure(PartnerHosts hosts) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.hosts = std::move(hosts);
  s.passport.reset();
  s.session.reset();
}

PartnerHosts PartnerNetwork::hosts() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // The copy is made while the lock is held, so the caller can read it while another thread
  // configures.
  return s.hosts;
}

std::shared_ptr<platform::net::HttpTransport> PartnerNetwork::passportTransport() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Checked and built under the lock, so two threads asking at once get the same transport.
  if (!s.passport) s.passport = make(s.hosts, "partner.passport", nullptr);
  return s.passport;
}

std::shared_ptr<platform::net::HttpTransport> PartnerNetwork::sessionTransport() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.session) s.session = make(s.hosts, "partner.session", platform::DispatchQueue::create("partner.session"));
  return s.session;
}

void PartnerNetwork::setTransports(std::shared_ptr<platform::net::HttpTransport> passport,
                                   std::shared_ptr<platform::net::HttpTransport> session) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.passport = std::move(passport);
  s.session = std::move(session);
}

}  // namespace social
