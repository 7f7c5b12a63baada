#pragma once
// Development certificates for the client and the bureau simulator, made with OpenSSL.
//
// A bureau identity is an RSA key pair (1024 bits: the client cuts text signatures at 192
// Base64 characters, and a 1024-bit signature takes 172) with a self-signed certificate.
// A program folder gets client.cer (the certificate, DER) and server.pfx (PKCS #12 of key and
// certificate, with the password of QxClient.ini [Cipher] ServerPfxPassword); the bureau side
// gets bureau.key (the private key, PEM PKCS #8, unencrypted) and bureau.pem (the certificate,
// PEM), which the simulator and the package maker sign with.
#include <QByteArray>
#include <QString>

#include <memory>

namespace qx::certgen {

inline constexpr const char *BureauKeyFile = "bureau.key";
inline constexpr const char *BureauCertificateFile = "bureau.pem";
inline constexpr int DefaultKeyBits = 1024;

struct Identity {
    QByteArray certificateDer;  // client.cer
    QByteArray privateKeyPem;   // bureau.key
};

// Every function throws std::runtime_error when OpenSSL or a file write fails.
Identity generateIdentity(int bits = DefaultKeyBits,
                          const QString &commonName = QStringLiteral("Zelbar Local Tax Bureau (development)"));
QByteArray certificatePem(const Identity &identity);
QByteArray makePfx(const Identity &identity, const QByteArray &password);

// client.cer and server.pfx into a program folder.
void writeProgramFolderFiles(const Identity &identity, const QString &folder, const QByteArray &pfxPassword);
// bureau.key and bureau.pem into the bureau's folder.
void writeBureauFiles(const Identity &identity, const QString &folder);

// The server.pfx password of the current program folder's settings.
QByteArray settingsPfxPassword();

// Tests: one identity per process, made on first use, and its files for a program folder
// (the password from that folder's settings).
const Identity &devIdentity();
void installDevCertificates(const QString &folder);

// The bureau's side: what the bureau does with its private key.
class Bureau {
public:
    explicit Bureau(const Identity &identity);
    static Bureau fromFiles(const QString &keyPath, const QString &certificatePath);

    // A CMS SignedData message (DER) carrying `content`, signed with the bureau key.
    QByteArray signMessage(const QByteArray &content) const;
    // A detached RSA PKCS #1 v1.5 signature with SHA-256 over `data`, Base64 on one line.
    QByteArray signText(const QByteArray &data) const;
    // The content of a CMS EnvelopedData (DER) made for the bureau certificate.
    QByteArray openEnvelope(const QByteArray &envelope) const;

private:
    struct Data;
    std::shared_ptr<const Data> d_;
};

}  // namespace qx::certgen
