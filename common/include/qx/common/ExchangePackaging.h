#pragma once
// Packing of what the bureau exchange carries. A business document is zipped, enveloped for the
// bureau's certificate and Base64-coded; an answer's content is Base64-decoded, its bureau
// signature checked and the signed archive unpacked. The whole envelope text goes through the
// cipher library's hash-and-encipher pair before posting, and the answer through the reverse.
//
// Texts are byte strings in GBK, as they cross the bureau's boundary. Files the cipher library
// needs are written into a fresh folder of the process's private temporary folder and removed
// before a routine returns, so packings may overlap.
//
// Everything unpacked from the bureau is bounded (settings [Exchange]): an archive whose entries
// would pass the limits is refused as a whole, and a member name that is absolute, holds ".." or
// a drive is refused too, so nothing is written outside the folder it is unpacked into.
#include "qx/WriteFailure.h"
#include "qx/Zip.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

class QBuffer;

namespace qx::common {

// A failure of the exchange that the caller turns into its own failure text.
class ExchangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file the packing needs (in the process's temporary folder) that could not be written: a full
// disk, a read-only medium. No verdict on what the bureau sent; the caller names the cause.
class ExchangeWriteError : public ExchangeError {
public:
    explicit ExchangeWriteError(qx::WriteCause cause)
        : ExchangeError("a file of the exchange cannot be written"), cause_(cause) {}
    qx::WriteCause cause() const { return cause_; }

private:
    qx::WriteCause cause_;
};

// What the operator reads when a file of the exchange could not be written, with its cause
// ("原因：…") after it.
inline const QString ExchangeFileFailure = QStringLiteral("报文临时文件不能写入");
// ... and when a document could not be packed for another reason (the envelope, the archive).
inline const QString ExchangePackFailure = QStringLiteral("报文打包失败");
QString exchangeFileFailureText(qx::WriteCause cause);

// Bounds on what is unpacked from one archive.
struct UnpackLimits : qx::zip::Limits {
    // From QxClient.ini [Exchange] MaxUnpackedBytes / MaxUnpackedEntries (the zip layer's defaults
    // when absent).
    static UnpackLimits fromSettings();
};

// The largest bureau package, or signed content of the exchange read from a file, that is read
// before its signature is checked: QxClient.ini [Exchange] MaxPackageBytes (bounds::PackageFile
// when absent or empty). A value that is not a whole number of bytes from 1 to
// bounds::CipherInput (what the cipher library reads whole) is no bound anyone chose: it is not
// replaced by another, the answer is 0 (no package passes) and `refusal`, when given, says the
// setting, its value and what it may be.
qint64 MaxPackageBytes(QString *refusal = nullptr);

// The words of a certificate file of the program folder (client.cer, server.pfx) that the cipher
// library refused on its size: when the library answered that it could not open the certificate
// (`refused`: QXCIPHER_CERTIFICATE, "ng2") and its read of the file left TooLarge in
// lastWriteCause(), the file's name and its bound (bounds::CertificateFile); empty otherwise. The
// caller clears lastWriteCause() before it calls the library.
QString certificateTooLargeText(bool refused, const char *fileName);

// A signed content that could not be opened because the cipher library refused the bureau's
// certificate file on its size; words() names the file and its bound.
class CertificateRefusal : public ExchangeError {
public:
    explicit CertificateRefusal(const QString &words) : ExchangeError("the certificate file is refused"), words_(words) {}
    QString words() const { return words_; }

private:
    QString words_;
};

// What the operator reads of a signed content that could not be opened: "解密失败", with the
// refused certificate file's words as its cause.
QString decipherFailureText(const ExchangeError &e);

// Zip archives in memory, through the client's zip layer (member names UTF-8, else GBK).
namespace zipmem {

using qx::zip::Entry;
using qx::zip::extract;
using qx::zip::read;

// An archive of the entries, in order, deflated at `level` (0: the library's default level).
// Throws ExchangeError.
QByteArray make(const std::vector<Entry> &entries, int level = 0);

}  // namespace zipmem

// The packed form of a business document: the text zipped as the one entry "DummyFileName",
// enveloped for the bureau's certificate (client.cer) and Base64-coded on one line. Empty when
// the packing fails: `failure` (when given) then holds the operator's words with the cause (a file
// not written, the bureau's certificate unreadable, ...), and lastWriteCause() names a file that
// could not be written.
QByteArray String2ZipEncodeBase64String(const QByteArray &text, QString *failure = nullptr);

// The text of the file `fileName` inside a packed answer content: Base64-decoded, the bureau's
// signature checked, the signed archive unpacked. The file's lines, each followed by CR LF.
// Empty on failure; a content that cannot be opened (not Base64, a failed signature check, an
// archive that does not unpack or passes the unpack limits) also shows "解密失败", one whose files
// could not be written the cause.
QByteArray String2UnZipDecodeBase64String(const QByteArray &content, const QString &fileName);

// The same opening for every file of a packed answer content at once: the archive's entries.
// Throws ExchangeError naming the failed step (ExchangeWriteError when a file could not be
// written).
std::vector<zipmem::Entry> OpenSignedContent(const QByteArray &content);

// The envelope pair: EncryptStr(HashStr(text)) and VerifyStr(decode(text)) of the cipher library.
// The library's failure texts ("ng1", "ng2", "ng3", "NG") pass through unchanged.
QByteArray HashAndEncryptStr(const QByteArray &text);
QByteArray UnHashAndEncryptStr(const QByteArray &text);
// Whether a text answered by the cipher library is one of its failure texts.
bool IsCipherFailureText(const QByteArray &text);

// The text with every line break (CR, LF, CR LF) removed; blanks stay.
QByteArray RemoveSpaceFromStr(const QByteArray &text);

// Checks the bureau's signature on a file (the Base64 text of a signed message) and unpacks the
// signed archive into destDir (created when needed). False when the check or the unpacking fails.
[[nodiscard]] bool VerifySignFile(const QString &signedFile, const QString &destDir);

// A zip archive with the one entry "DummyFileName" holding the given bytes.
QByteArray CompressStream(const QByteArray &stream);
// The content of the named entry of a zip archive; throws ExchangeError when it is not there.
QByteArray UnCompressStream(const QByteArray &stream, const QString &entryName);

// The text into a memory stream and back, each leaving the stream at position 0.
void String2Stream(const QByteArray &text, QBuffer &stream);
void Stream2String(QBuffer &stream, QByteArray &text);

// The archive zipPath of the listed files, entries by bare file name at compression level 9.
// False when a file cannot be read or the archive cannot be written.
[[nodiscard]] bool File2Zip(const QStringList &fileList, const QString &zipPath);

// -1 when zipPath does not exist; else unpacks every entry into destDir (created when needed,
// existing files replaced), deletes zipPath and answers 1. A damaged or unsafe archive answers 0
// and is kept.
int Zip2File(const QString &zipPath, const QString &destDir);

// The named file ("tmp.xml" when the name is empty) of a signed packed content, as it
// stands. Empty when the signature does not hold or the file is missing.
QByteArray Str2UnZipDecBase64(const QByteArray &text, const QString &fileName);
// The Base64 of a file's bytes on one line; empty when it cannot be read.
QByteArray Zip2Base64String(const QString &fileName);

}  // namespace qx::common
