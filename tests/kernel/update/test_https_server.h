#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

// A certificate for 127.0.0.1 made for one test; the client trusts exactly this one.
struct TestCertificate {
  QSslCertificate certificate;
  QSslKey key;

  static TestCertificate make() {
    EVP_PKEY* pkey = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // X.509 counts versions from zero: 2 means version 3, which extensions need.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago until a day from now, so it is already valid when it is made.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, pkey);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same and its own key signs it below, which makes the certificate
    // self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    // The client compares the address with the alternative name, so the IP entry is needed.
    // CA:TRUE lets the certificate serve as its own authority.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
      X509_add_ext(cert, extension, -1);
      // X509_add_ext stores a copy, so this one is freed here.
      X509_EXTENSION_free(extension);
    }
    // The signature covers the fields and extensions above, so it is made after them.
    X509_sign(cert, pkey, EVP_sha256());
    auto pem = [](auto write) {
      BIO* bio = BIO_new(BIO_s_mem());
      write(bio);
      char* data = nullptr;
      const long length = BIO_get_mem_data(bio, &data);
      // The data belongs to the BIO and is copied before the BIO is freed.
      QByteArray bytes(data, int(length));
      BIO_free(bio);
      return bytes;
    };
    const QByteArray certPem = pem([cert](BIO* bio) { PEM_write_bio_X509(bio, cert); });
    const QByteArray keyPem =
        pem([pkey](BIO* bio) { PEM_write_bio_PrivateKey(bio, pkey, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(cert);
    EVP_PKEY_free(pkey);
    return {QSslCertificate(certPem, QSsl::Pem), QSslKey(keyPem, QSsl::Ec, QSsl::Pem)};
  }
};

// An https server on 127.0.0.1 with scripted answers by path. A path marked stall is
// accepted and never answered.
class TestHttpsServer {
 public:
  struct Answer {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool stall = false;
  };

  TestHttpsServer() : certificate_(TestCertificate::make()) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate_.certificate);
    config.setPrivateKey(certificate_.key);
    // The server asks clients for no certificate; checking is left to the client.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(config);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] { acceptAll(); });
    // Port 0 lets the system pick a free port, which url() then reads from the server.
    server_.listen(QHostAddress::LocalHost, 0);
  }

  bool listening() const { return server_.isListening(); }
  QString url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  // The client's TLS settings: this server's certificate is its only trusted authority.
  QSslConfiguration clientConfiguration() const {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates({certificate_.certificate});
    return config;
  }

  QMap<QString, Answer> answers;
  QStringList requests;  // "GET /path" lines in order
  // Same order as requests, without the blank line that ends a head.
  QList<QByteArray> requestHeads;

 private:
  void acceptAll() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        // A head may arrive in pieces, so nothing is answered before its blank line is there.
        // Bytes after it are dropped.
        const int end = buffer->indexOf("\r\n\r\n");
        if (end < 0) {
          return;
        }
        const QByteArray head = buffer->left(end);
        buffer->clear();
        // "GET /good.deb HTTP/1.1" gives GET at 0 and /good.deb at 1; a missing part becomes empty
        // text.
        const QList<QByteArray> requestLine = head.split('\n').value(0).trimmed().split(' ');
        const QString path = QString::fromLatin1(requestLine.value(1));
        requests.append(QString::fromLatin1(requestLine.value(0)) + u' ' + path);
        requestHeads.append(head);
        respond(socket, answers.value(path, Answer{404, "missing", {}, false}));
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }

  static void respond(QTcpSocket* socket, const Answer& answer) {
    // The socket stays open, so the client runs into its own time limit.
    if (answer.stall) {
      return;
    }
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
    for (const auto& [name, value] : answer.headers) {
      response += name + ": " + value + "\r\n";
    }
    response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
    response += answer.body;
    socket->write(response);
    // Pending bytes are still written before the socket closes.
    socket->disconnectFromHost();
  }

  TestCertificate certificate_;
  QSslServer server_;
};
