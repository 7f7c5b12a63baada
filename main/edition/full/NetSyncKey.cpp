// The certificate key reader: the taxpayer id of the certificate on the inserted key, read
// through PKCS#11 (libp11) from the module that QxClient.ini [CertificateKey] Module names. With no
// module configured, a development stand-in answers the id from the settings (see NetSync.h).
#include "qx/main/NetSync.h"
#include "qx/FileUtil.h"

#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/Settings.h"
#include "qx/common/TaxpayerId.h"
#include "qx/ReadBounds.h"

#include <QFile>

#include <libp11.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

namespace qx::main {
namespace {

const QString kSection = QStringLiteral("CertificateKey");
const QString kNoKey = QStringLiteral("NG");

// The subject's common name of a certificate, when it is a taxpayer id.
QString taxpayerOf(X509 *certificate) {
    if (!certificate) return {};
    char buffer[256] = {};
    const int n = X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, buffer, sizeof buffer);
    if (n <= 0) return {};
    const QString id = QString::fromUtf8(buffer, n).trimmed();
    return common::isValidTaxpayerId(id) ? id : QString();
}

}  // namespace

QString readTokenTaxpayerId(const QString &module) {
    PKCS11_CTX *ctx = PKCS11_CTX_new();
    if (!ctx) return kNoKey;
    QString id;
    if (PKCS11_CTX_load(ctx, QFile::encodeName(module).constData()) == 0) {
        PKCS11_SLOT *slotList = nullptr;
        unsigned int count = 0;
        if (PKCS11_enumerate_slots(ctx, &slotList, &count) == 0) {
            // The certificates of a token are public objects: no PIN is asked for.
            for (PKCS11_SLOT *slot = PKCS11_find_token(ctx, slotList, count); slot && id.isEmpty();
                 slot = PKCS11_find_next_token(ctx, slotList, count, slot)) {
                if (!slot->token || !slot->token->initialized) continue;
                PKCS11_CERT *certs = nullptr;
                unsigned int certCount = 0;
                if (PKCS11_enumerate_certs(slot->token, &certs, &certCount) != 0) continue;
                for (unsigned int i = 0; i < certCount && id.isEmpty(); ++i) id = taxpayerOf(certs[i].x509);
            }
            PKCS11_release_all_slots(ctx, slotList, count);
        }
        PKCS11_CTX_unload(ctx);
    }
    PKCS11_CTX_free(ctx);
    return id.isEmpty() ? kNoKey : id;
}

QString readDevelopmentKeyTaxpayerId() {
    QString id = Settings::value(kSection, QStringLiteral("TaxpayerId")).trimmed();
    if (id.isEmpty()) {
        // A plain file name in the program folder whose first line is the id.
        const QString file = Settings::value(kSection, QStringLiteral("File")).trimmed();
        if (!file.isEmpty() && isSafeFileName(file)) {
            QByteArray bytes;
            if (readFile(programPath(file), bounds::LineFile, bytes)) id = QString::fromUtf8(bytes.left(256).split('\n').value(0)).trimmed();
        }
    }
    return common::isValidTaxpayerId(id) ? id : kNoKey;
}

QString readCertificateKeyTaxpayerId() {
    const QString module = Settings::value(kSection, QStringLiteral("Module")).trimmed();
    return module.isEmpty() ? readDevelopmentKeyTaxpayerId() : readTokenTaxpayerId(module);
}

}  // namespace qx::main
