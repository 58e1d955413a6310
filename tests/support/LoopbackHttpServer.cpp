#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <thread>

namespace kivo::test {
namespace {

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    ASSERT_NE(ext, nullptr) << value;
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

struct Extension {
    int nid;
    const char* value;
};

// A certificate for key, named commonName, signed by issuer with issuerKey (itself when null).
X509* newCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey,
                     std::initializer_list<Extension> extensions) {
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    if (!issuer) issuer = cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuer));
    for (const Extension& e : extensions) addExtension(cert, issuer, e.nid, e.value);
    X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

// A certificate authority of its own and a server certificate for 127.0.0.1 it signed; the
// authority's certificate goes to caFile.
SSL_CTX* makeServerContext(const std::string& caFile) {
    EVP_PKEY* caKey = EVP_EC_gen("P-256");
    EVP_PKEY* serverKey = EVP_EC_gen("P-256");
    X509* ca = newCertificate(caKey, "Palisk test authority", 1, nullptr, nullptr,
                              {{NID_basic_constraints, "critical,CA:TRUE"},
                               {NID_key_usage, "critical,keyCertSign,cRLSign"},
                               {NID_subject_key_identifier, "hash"}});
    X509* server = newCertificate(serverKey, "127.0.0.1", 2, ca, caKey,
                                  {{NID_basic_constraints, "critical,CA:FALSE"},
                                   {NID_subject_alt_name, "IP:127.0.0.1"},
                                   {NID_ext_key_usage, "serverAuth"}});

    FILE* out = std::fopen(caFile.c_str(), "w");
    EXPECT_NE(out, nullptr) << caFile;
    if (out) {
        PEM_write_X509(out, ca);
        std::fclose(out);
    }
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context, server);
    SSL_CTX_use_PrivateKey(context, serverKey);
    X509_free(server);
    X509_free(ca);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(caKey);
    return context;
}

}  // namespace

struct LoopbackHttpServer::Impl {
    Handler handler;
    SSL_CTX* tls = nullptr;
    int listenFd = -1;
    int port = 0;
    std::thread acceptor;

    mutable std::mutex mutex;
    std::vector<Request> requests;
    std::vector<int> openFds;
    std::vector<std::thread> serving;
    int connections = 0;
    bool stopping = false;

    // One connection: reads requests and answers them until the peer or the handler closes it.
    void serve(int fd, int connection) {
        SSL* ssl = nullptr;
        if (tls) {
            ssl = SSL_new(tls);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) != 1) {
                SSL_free(ssl);
                return;
            }
        }
        auto receive = [&](char* buf, int n) {
            return ssl ? SSL_read(ssl, buf, n) : int(::read(fd, buf, n));
        };
        auto sendAll = [&](const std::string& bytes) {
            size_t sent = 0;
            while (sent < bytes.size()) {
                const int n = int(std::min<size_t>(bytes.size() - sent, 1 << 20));
                const int w = ssl ? SSL_write(ssl, bytes.data() + sent, n)
                                  : int(::send(fd, bytes.data() + sent, size_t(n), MSG_NOSIGNAL));
                if (w <= 0) return;
                sent += size_t(w);
            }
        };
        std::string buffer;
        char chunk[16384];
        auto readMore = [&] {
            const int n = receive(chunk, sizeof chunk);
            if (n > 0) buffer.append(chunk, size_t(n));
            return n > 0;
        };
        for (;;) {
            size_t headerEnd;
            bool open = true;
            while (open && (headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) open = readMore();
            if (!open) break;
            Request request;
            request.connection = connection;
            const std::string head = buffer.substr(0, headerEnd);
            const size_t sp1 = head.find(' ');
            const size_t sp2 = head.find(' ', sp1 + 1);
            request.method = head.substr(0, sp1);
            request.target = head.substr(sp1 + 1, sp2 - sp1 - 1);
            size_t length = 0;
            for (size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
                const std::string line = head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
                if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0)
                    length = std::stoul(line.substr(15));
            }
            buffer.erase(0, headerEnd + 4);
            while (open && buffer.size() < length) open = readMore();
            if (!open) break;
            request.body = buffer.substr(0, length);
            buffer.erase(0, length);
            {
                std::lock_guard lock(mutex);
                requests.push_back(request);
            }
            std::optional<std::string> reply = handler(request);
            if (!reply) break;
            sendAll(*reply);
        }
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        std::lock_guard lock(mutex);
        std::erase(openFds, fd);
        ::close(fd);
    }

    void acceptLoop() {
        for (;;) {
            const int fd = ::accept(listenFd, nullptr, nullptr);
            std::lock_guard lock(mutex);
            if (fd < 0 || stopping) {
                if (fd >= 0) ::close(fd);
                return;
            }
            openFds.push_back(fd);
            const int connection = ++connections;
            serving.emplace_back([this, fd, connection] { serve(fd, connection); });
        }
    }
};

LoopbackHttpServer::LoopbackHttpServer(Handler handler, const std::string& caFile)
    : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::move(handler);
    if (!caFile.empty()) impl_->tls = makeServerContext(caFile);
    impl_->listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    EXPECT_EQ(::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), len), 0);
    EXPECT_EQ(::listen(impl_->listenFd, 64), 0);
    ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    impl_->port = ntohs(addr.sin_port);
    impl_->acceptor = std::thread([this] { impl_->acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    std::vector<std::thread> serving;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        ::shutdown(impl_->listenFd, SHUT_RDWR);
        for (int fd : impl_->openFds) ::shutdown(fd, SHUT_RDWR);
    }
    impl_->acceptor.join();
    {
        std::lock_guard lock(impl_->mutex);
        serving.swap(impl_->serving);
    }
    for (auto& t : serving) t.join();
    ::close(impl_->listenFd);
    if (impl_->tls) SSL_CTX_free(impl_->tls);
}

int LoopbackHttpServer::port() const {
    return impl_->port;
}

std::string LoopbackHttpServer::baseUrl() const {
    return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

int LoopbackHttpServer::connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

std::string LoopbackHttpServer::answer(int status, const std::string& body,
                                       const std::vector<std::string>& headers) {
    std::string out = "HTTP/1.1 " + std::to_string(status) +
                      " Status\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    for (const auto& line : headers) out += line + "\r\n";
    return out + "\r\n" + body;
}

}  // namespace kivo::test
