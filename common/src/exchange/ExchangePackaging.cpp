#include "qx/common/ExchangePackaging.h"

#include "qx/Base64.h"
#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/Settings.h"
#include "qx/TempDir.h"
#include "qx/cipher/CipherSettings.h"
#include "qx/cipher/QxCipher.h"
#include "qx/ui/Dialogs.h"
#include "qx/ReadBounds.h"

#include <QBuffer>
#include <algorithm>
#include <functional>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qx::common {
namespace {

const QString SettingsSection = QStringLiteral("Exchange");
const QString EntryName = QStringLiteral("DummyFileName");

// The cause of the last failed write, as an exchange failure.
[[noreturn]] void throwWriteFailure() {
    const qx::WriteCause cause = qx::lastWriteCause();
    throw ExchangeWriteError(cause == qx::WriteCause::None ? qx::WriteCause::DeviceError : cause);
}

// A fresh folder of the process's temporary folder, removed with everything in it. One that
// cannot be made (a full disk) fails with its cause.
class ScratchFolder {
public:
    ScratchFolder() : path_(qx::makeTempSubdir(QStringLiteral("exchange-"))) {
        if (path_.isEmpty()) throwWriteFailure();
    }
    // dropped: a scratch folder left stays inside the process's private temporary folder, which
    // goes at exit (or, after a kill, at the next start)
    ~ScratchFolder() { (void)QDir(path_).removeRecursively(); }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    QString file(const QString &name) const { return path_ + QLatin1Char('/') + name; }
    const QString &path() const { return path_; }

private:
    QString path_;
};

QByteArray nativePath(const QString &path) { return QFile::encodeName(path); }

// The Base64 text of a signed message into its signed content through the cipher library.
QByteArray verifySignedBytes(const QByteArray &signedText) {
    ScratchFolder scratch;
    const QString in = scratch.file(EntryName), out = scratch.file(QStringLiteral("tmp.rar"));
    if (!qx::writeFileAtomic(in, signedText)) throwWriteFailure();
    qx::setLastWriteCause(qx::WriteCause::None);
    const int verified = VerifySign(nativePath(in).constData(), nativePath(out).constData());
    // The signed content that could not be written out is the disk's failure, not the bureau's.
    if (verified == QXCIPHER_NO_OUTPUT && qx::lastWriteCause() != qx::WriteCause::None) throwWriteFailure();
    if (const QString words = certificateTooLargeText(verified == QXCIPHER_CERTIFICATE, qx::cipher::ClientCertificateFile);
        !words.isEmpty())
        throw CertificateRefusal(words);
    if (verified != QXCIPHER_OK) throw ExchangeError("the bureau's signature does not hold");
    QByteArray zip;
    if (!qx::readFile(out, qx::bounds::StagedFile, zip)) throw ExchangeError("the signed content cannot be read");
    // Nothing signed is no archive: it cannot be opened, like any other content that does not unpack.
    if (zip.isEmpty()) throw ExchangeError("the signed content is empty");
    return zip;
}

const zipmem::Entry *findEntry(const std::vector<zipmem::Entry> &entries, const QString &name) {
    for (const auto &e : entries)
        if (!e.isFolder && e.name == name) return &e;
    return nullptr;
}

// The file's lines, each followed by CR LF (a CR, an LF or a CR LF ends a line).
QByteArray linesWithCrLf(const QByteArray &data) {
    QByteArray out;
    out.reserve(data.size() + data.size() / 16 + 2);
    qsizetype start = 0;
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n') continue;
        out += data.mid(start, i - start);
        out += "\r\n";
        if (c == '\r' && i + 1 < n && data[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < n) {
        out += data.mid(start);
        out += "\r\n";
    }
    return out;
}

// A packing that failed for another reason than a file not written: its cause, in the operator's
// words.
class PackRefusal : public ExchangeError {
public:
    explicit PackRefusal(QString cause) : ExchangeError("the document was not packed"), cause_(std::move(cause)) {}
    QString cause() const { return cause_; }

private:
    QString cause_;
};

// What the cipher library's refusal of the envelope means for the operator.
QString envelopeFailureCause(int result) {
    if (const QString words = certificateTooLargeText(result == QXCIPHER_CERTIFICATE, qx::cipher::ClientCertificateFile);
        !words.isEmpty())
        return words;
    switch (result) {
    case QXCIPHER_CERTIFICATE: return QStringLiteral("税务机关的证书不能读取");
    case QXCIPHER_ENGINE: return QStringLiteral("加密组件不能打开");
    default: return QStringLiteral("加密组件处理失败");
    }
}

// Text through the cipher library's envelope for the bureau's certificate, Base64 on one line.
QByteArray encipherArchive(const QByteArray &zip) {
    ScratchFolder scratch;
    const QString zipFile = scratch.file(QStringLiteral("tmpFileName")), objFile = scratch.file(QStringLiteral("tmpObj"));
    if (!qx::writeFileAtomic(zipFile, zip)) throwWriteFailure();
    qx::setLastWriteCause(qx::WriteCause::None);
    const int result = Encrypt(nativePath(zipFile).constData(), nativePath(objFile).constData());
    // The envelope that could not be written out is the disk's failure.
    if (result == QXCIPHER_NO_OUTPUT && qx::lastWriteCause() != qx::WriteCause::None) throwWriteFailure();
    if (result != QXCIPHER_OK) throw PackRefusal(envelopeFailureCause(result));
    QByteArray enveloped;
    if (!qx::readFile(objFile, qx::bounds::StagedFile, enveloped)) throw PackRefusal(qx::causeText(qx::lastWriteCause()));
    return RemoveSpaceFromStr(qx::base64::encode(enveloped));
}

// The zip archive of a document, enveloped; empty on failure, with `failure` (when given) the
// operator's words for it with its cause, and lastWriteCause() naming a file not written.
QByteArray packedArchive(const std::function<QByteArray()> &zip, QString *failure) {
    qx::setLastWriteCause(qx::WriteCause::None);
    QString why;
    try {
        return encipherArchive(zip());
    } catch (const ExchangeWriteError &e) {
        qx::setLastWriteCause(e.cause());
        why = exchangeFileFailureText(e.cause());
    } catch (const PackRefusal &e) {
        why = qx::withCauseText(ExchangePackFailure, e.cause());
    } catch (const ExchangeError &) {
        // caught: an archive the zip layer did not make; the failure goes to the caller through
        // `failure`, which says it
        why = qx::withCauseText(ExchangePackFailure, QStringLiteral("报文不能压缩"));
    }
    if (failure) *failure = why;
    return {};
}

}  // namespace

QString exchangeFileFailureText(qx::WriteCause cause) { return qx::withCause(ExchangeFileFailure, cause); }

UnpackLimits UnpackLimits::fromSettings() {
    UnpackLimits limits;
    bool ok = false;
    const qint64 total = qx::Settings::value(SettingsSection, QStringLiteral("MaxUnpackedBytes")).toLongLong(&ok);
    if (ok && total > 0) limits.maxTotalBytes = total;
    const int entries = qx::Settings::intValue(SettingsSection, QStringLiteral("MaxUnpackedEntries"), limits.maxEntries);
    if (entries > 0) limits.maxEntries = entries;
    return limits;
}

qint64 MaxPackageBytes(QString *refusal) {
    const QString text = qx::Settings::value(SettingsSection, QStringLiteral("MaxPackageBytes")).trimmed();
    if (text.isEmpty()) return qx::bounds::PackageFile;
    bool ok = false;
    const qint64 max = text.toLongLong(&ok);
    // No more than the cipher library reads whole: a larger bound could not be kept.
    if (ok && max > 0 && max <= qx::bounds::CipherInput) return max;
    if (refusal)
        *refusal = QStringLiteral("QxClient.ini [Exchange] MaxPackageBytes的值“%1”不是1字节至%2之间的大小")
                       .arg(text, qx::gbk::sizeText(qx::bounds::CipherInput));
    return 0;
}

QString certificateTooLargeText(bool refused, const char *fileName) {
    if (!refused || qx::lastWriteCause() != qx::WriteCause::TooLarge) return {};
    return qx::gbk::fileTooLargeMessage(QString::fromLatin1(fileName), qx::bounds::CertificateFile, qx::gbk::FileUse::Read);
}

QString decipherFailureText(const ExchangeError &e) {
    const auto *refusal = dynamic_cast<const CertificateRefusal *>(&e);
    return qx::withCauseText(QStringLiteral("解密失败"), refusal ? refusal->words() : QString());
}

// ---------------------------------------------------------------------------------------------
// Zip archives in memory

namespace zipmem {

QByteArray make(const std::vector<Entry> &entries, int level) {
    QString why;
    const QByteArray zip = qx::zip::make(entries, level, &why);
    if (zip.isEmpty()) throw ExchangeError("zip: " + why.toStdString());
    return zip;
}

}  // namespace zipmem

// ---------------------------------------------------------------------------------------------
// The exchange's packing

QByteArray String2ZipEncodeBase64String(const QByteArray &text, QString *failure) {
    return packedArchive([&] { return CompressStream(text); }, failure);
}

std::vector<zipmem::Entry> OpenSignedContent(const QByteArray &content) {
    bool ok = false;
    const QByteArray signedText = qx::base64::decode(content, &ok);
    if (!ok || signedText.isEmpty()) throw ExchangeError("the content is not Base64 text");
    const QByteArray zip = verifySignedBytes(signedText);
    std::vector<zipmem::Entry> entries;
    QString why;
    if (!zipmem::read(zip, entries, UnpackLimits::fromSettings(), &why)) throw ExchangeError(why.toStdString());
    return entries;
}

QByteArray String2UnZipDecodeBase64String(const QByteArray &content, const QString &fileName) {
    try {
        const std::vector<zipmem::Entry> entries = OpenSignedContent(content);
        const zipmem::Entry *e = findEntry(entries, fileName);
        return e ? linesWithCrLf(e->data) : QByteArray();
    } catch (const ExchangeWriteError &e) {
        qx::ui::dialogs().showMessage(exchangeFileFailureText(e.cause()));
        return {};
    } catch (const ExchangeError &e) {
        // caught: a content that cannot be opened, be it the signature or the unpacking, is one the
        // client could not decipher.
        qx::ui::dialogs().showMessage(decipherFailureText(e));
        return {};
    }
}

QByteArray HashAndEncryptStr(const QByteArray &text) {
    const QByteArray hashed(HashStr(text.constData()));
    return QByteArray(EncryptStr(hashed.constData()));
}

QByteArray UnHashAndEncryptStr(const QByteArray &text) {
    const QByteArray opened(decode(text.constData()));
    return QByteArray(VerifyStr(opened.constData()));
}

bool IsCipherFailureText(const QByteArray &text) {
    return text == "NG" || text == "ng1" || text == "ng2" || text == "ng3";
}

QByteArray RemoveSpaceFromStr(const QByteArray &text) {
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

bool VerifySignFile(const QString &signedFile, const QString &destDir) {
    try {
        QByteArray signedText;
        if (!qx::readFile(signedFile, MaxPackageBytes(), signedText)) return false;
        const QByteArray zip = verifySignedBytes(signedText);
        std::vector<zipmem::Entry> entries;
        if (!zipmem::read(zip, entries, UnpackLimits::fromSettings())) return false;
        return zipmem::extract(entries, destDir);
    } catch (const std::exception &) {
        // caught: false answers that the content was not unpacked
        return false;
    }
}

QByteArray CompressStream(const QByteArray &stream) {
    return zipmem::make({{EntryName, stream, false}});
}

QByteArray UnCompressStream(const QByteArray &stream, const QString &entryName) {
    std::vector<zipmem::Entry> entries;
    QString why;
    if (!zipmem::read(stream, entries, UnpackLimits::fromSettings(), &why)) throw ExchangeError(why.toStdString());
    const zipmem::Entry *e = findEntry(entries, entryName);
    if (!e) throw ExchangeError("the archive has no such entry");
    return e->data;
}

void String2Stream(const QByteArray &text, QBuffer &stream) {
    // plain read: a buffer in memory, no file
    if (!stream.isOpen()) stream.open(QIODevice::ReadWrite);
    stream.seek(0);
    stream.write(text);
    stream.seek(0);
}

void Stream2String(QBuffer &stream, QByteArray &text) {
    // plain read: a buffer in memory, no file
    if (!stream.isOpen()) stream.open(QIODevice::ReadWrite);
    stream.seek(0);
    text = stream.readAll();  // plain read: a buffer in memory, no file
    stream.seek(0);
}

bool File2Zip(const QStringList &fileList, const QString &zipPath) {
    std::vector<zipmem::Entry> entries;
    // A member larger than an archive may unpack to could never be read back.
    const qint64 maxMember = UnpackLimits::fromSettings().maxTotalBytes;
    for (const QString &path : fileList) {
        zipmem::Entry e;
        e.name = QFileInfo(path).fileName();
        if (!qx::readFile(path, maxMember, e.data)) return false;
        entries.push_back(std::move(e));
    }
    try {
        return qx::writeFileAtomic(zipPath, zipmem::make(entries, 9));
    } catch (const ExchangeError &) {
        // caught: false answers that the archive was not written
        return false;
    }
}

int Zip2File(const QString &zipPath, const QString &destDir) {
    if (!QFileInfo(zipPath).isFile()) return -1;
    QByteArray zip;
    if (!qx::readFile(zipPath, MaxPackageBytes(), zip)) return 0;
    std::vector<zipmem::Entry> entries;
    if (!zipmem::read(zip, entries, UnpackLimits::fromSettings())) return 0;
    if (!zipmem::extract(entries, destDir)) return 0;
    // dropped: the archive is the work copy of a package that was unpacked whole
    (void)QFile::remove(zipPath);
    return 1;
}

QByteArray Str2UnZipDecBase64(const QByteArray &text, const QString &fileName) {
    try {
        const std::vector<zipmem::Entry> entries = OpenSignedContent(text);
        const zipmem::Entry *e = findEntry(entries, fileName.isEmpty() ? QStringLiteral("tmp.xml") : fileName);
        return e ? e->data : QByteArray();
    } catch (const ExchangeError &) {
        // caught: empty answers that the content could not be read
        return {};
    }
}

QByteArray Zip2Base64String(const QString &fileName) {
    QByteArray data;
    if (!qx::readFile(fileName, qx::bounds::StagedFile, data)) return {};
    return RemoveSpaceFromStr(qx::base64::encode(data));
}

}  // namespace qx::common
