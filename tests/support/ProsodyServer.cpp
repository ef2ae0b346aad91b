/*
 * Runs a real prosody process for the lifetime of one object. Starting makes a temporary folder,
 * writes a fresh certificate, key and configuration into it, forks the server and polls until both
 * ports take connections. The implementation object owns the process id and the folder, so its
 * destructor cleans up after a start that failed halfway as well as after a full run. The public
 * class only forwards to it.
 */
#include "support/ProsodyServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace tarlin::test {

namespace {

// Binds to port 0 so that the kernel picks an unused port, reads the number back and closes the
// socket so that the server can bind it. Returns 0 when the bind fails.
int freeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// Probes by making a TCP connection and closing it at once; nothing is sent, so this shows only
// that something listens.
bool accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Lets the callback write into a memory BIO and returns the text. The data pointer belongs to the
// BIO, so the copy must be made before the BIO is freed.
std::string pem(const std::function<int(BIO*)>& write) {
  BIO* bio = BIO_new(BIO_s_mem());
  write(bio);
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<size_t>(length));
  BIO_free(bio);
  return text;
}

// A self-signed certificate for "localhost" and 127.0.0.1 and its key, in PEM.
bool makeIdentity(std::string& certificatePem, std::string& keyPem) {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  X509* certificate = X509_new();
  if (!key || !certificate) return false;
  // X.509 versions count from zero: 2 means version 3, which extensions require.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  // Valid from an hour ago, so a small clock difference does not make it "not yet valid", until
  // seven days from now.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 3600L * 24 * 7);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  // Issuer equals subject, and the key signs its own certificate below.
  X509_set_issuer_name(certificate, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is passed as both issuer and subject for the extension builder.
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  // Clients check the host against the alternative names, which cover the name and the address.
  // CA:TRUE lets the certificate act as its own trust anchor.
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
  }
  // Signing comes after the last field and extension, because the signature covers them. X509_sign
  // returns the signature's size, or 0 on failure.
  bool signedOk = X509_sign(certificate, key, EVP_sha256()) != 0;
  if (signedOk) {
    certificatePem = pem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate); });
    keyPem = pem([&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
  }
  X509_free(certificate);
  EVP_PKEY_free(key);
  return signedOk;
}

}  // namespace

struct ProsodyServer::Impl {
  std::string folder;
  std::string error;
  std::string certificatePem;
  int clientPort = 0;
  int directTlsPort = 0;
  // Above zero only while there is a child to stop and reap; -1 before the fork and after an early
  // exit.
  pid_t pid = -1;

  // Asks the server to end, polls for up to five seconds, then kills it and waits. The process
  // must be gone before its folder is removed, since it writes there. The guard on the process id
  // matters: kill with -1 would signal every process the user may signal.
  ~Impl() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int status = 0;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          ::kill(pid, SIGKILL);
          ::waitpid(pid, &status, 0);
          break;
        }
        std::this_thread::yield();
      }
    }
    if (!folder.empty()) {
      // The error code overload keeps a failed removal from throwing out of the destructor.
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  }

  bool start() {
    if (binary().empty()) return fail("prosody is not installed");
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/tarlin-prosody-XXXXXX";
    if (!::mkdtemp(pattern)) return fail("no temporary folder");
    // Recorded before anything else can fail, so that the destructor removes the folder on each
    // later error path.
    folder = pattern;
    std::filesystem::create_directories(folder + "/data");
    std::filesystem::create_directories(folder + "/certs");
    std::string keyPem;
    if (!makeIdentity(certificatePem, keyPem)) return fail("could not make a certificate");
    std::ofstream(folder + "/certs/localhost.crt") << certificatePem;
    std::ofstream(folder + "/certs/localhost.key") << keyPem;
    ::chmod((folder + "/certs/localhost.key").c_str(), 0600);
    clientPort = freeLoopbackPort();
    directTlsPort = freeLoopbackPort();
    std::ofstream config(folder + "/prosody.cfg.lua");
    config << "daemonize = false\n"
           << (::getuid() == 0 ? "run_as_root = true\n" : "") << "pidfile = \"" << folder << "/prosody.pid\"\n"
           << "data_path = \"" << folder << "/data\"\n"
           << "log = { info = \"" << folder << "/prosody.log\" }\n"
           << "interfaces = { \"127.0.0.1\" }\n"
           << "c2s_ports = { " << clientPort << " }\n"
           << "c2s_direct_tls_ports = { " << directTlsPort << " }\n"
           << "s2s_ports = { }\nhttp_ports = { }\nhttps_ports = { }\ncomponent_ports = { }\n"
           << "c2s_require_encryption = false\n"
           << "authentication = \"internal_plain\"\n"
           << "storage = \"memory\"\n"
           << "certificates = \"" << folder << "/certs\"\n"
           << "ssl = { certificate = \"" << folder << "/certs/localhost.crt\"; key = \"" << folder
           << "/certs/localhost.key\" }\n"
           << "modules_enabled = { \"disco\", \"ping\", \"tls\", \"saslauth\" }\n"
           << "modules_disabled = { \"s2s\", \"s2s_auth_certs\", \"offline\", \"http\" }\n"
           << "VirtualHost \"localhost\"\n";
    // Closing flushes the text to disk before the child reads it.
    config.close();

    std::string configPath = folder + "/prosody.cfg.lua";
    std::string output = folder + "/stdout.log";
    std::string program = binary();  // nothing may allocate between fork and exec
    pid = ::fork();
    if (pid < 0) return fail("fork failed");
    // The child sends both output streams to a file and becomes the server. If exec fails,
    // _exit(127) leaves without running the parent's exit handlers, and the parent sees an early
    // exit.
    if (pid == 0) {
      int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      ::execl(program.c_str(), "prosody", "--config", configPath.c_str(), "-F", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        // waitpid has already reaped the child, so the destructor must not signal this id, which
        // may be reused.
        pid = -1;
        return fail("prosody exited at start:\n" + readLog());
      }
      // Both listeners must answer, because they may open at different moments.
      if (accepts(clientPort) && accepts(directTlsPort)) return true;
      std::this_thread::yield();
    }
    // The child is still running here; the destructor stops it.
    return fail("prosody did not listen within 15 s:\n" + readLog());
  }

  std::string readLog() const {
    std::ostringstream text;
    for (const char* name : {"/stdout.log", "/prosody.log"}) {
      std::ifstream file(folder + name);
      text << file.rdbuf();
    }
    return text.str();
  }

  // Returns false so that a failing step can store its reason and leave in one statement.
  bool fail(std::string reason) {
    error = std::move(reason);
    return false;
  }
};

std::string ProsodyServer::binary() {
  for (const char* path : {"/usr/bin/prosody", "/usr/local/bin/prosody"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

ProsodyServer::ProsodyServer() : impl_(std::make_unique<Impl>()) {}
ProsodyServer::~ProsodyServer() = default;
bool ProsodyServer::start() { return impl_->start(); }
const std::string& ProsodyServer::error() const { return impl_->error; }
int ProsodyServer::clientPort() const { return impl_->clientPort; }
int ProsodyServer::directTlsPort() const { return impl_->directTlsPort; }
const std::string& ProsodyServer::certificatePem() const { return impl_->certificatePem; }
std::string ProsodyServer::log() const { return impl_->readLog(); }

}  // namespace tarlin::test
