// Each file the common library reads whole, given to its reader one byte past the bound of its
// kind and, where that costs little, as large as the bound: past it the file is refused as too
// large before it is read; at it the file is read.
#include "exchange_fixture.h"

#include "qx/Base64.h"
#include "qx/FileUtil.h"
#include "qx/common/ExchangePackaging.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/testing/Faults.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

using namespace qx::common;

namespace {

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;

using ReadBounds = CertFixture;

}  // namespace

TEST_F(ReadBounds, EachFileReadWholeIsRefusedOneBytePastItsBound) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("read.txt"));
    // The Base64 text of a message the bureau signed, of an archive holding one file; line breaks
    // pad it to a size (they are no part of it).
    const QByteArray signedText =
        qx::base64::encode(bureau().signMessage(zipmem::make({{QStringLiteral("a.xml"), "<CFX/>", false}})), 76);
    const auto signedFileOf = [&](qint64 size) {
        return qx::writeFileAtomic(file, signedText + QByteArray(size - signedText.size(), '\n'));
    };
    const auto unpacked = [&] { return VerifySignFile(file, dir.filePath(QStringLiteral("out"))); };
    // What the bureau puts in an answer: Base64 of the signed message's Base64 text.
    const QByteArray content = qx::base64::encode(signedText);

    struct Case {
        const char *site;  // the reader's source and function
        const char *what;
        std::optional<QString> packageBound;  // [Exchange] MaxPackageBytes; empty: no number (the default)
        std::function<bool()> make;           // the file, or a file the reader makes grown
        std::function<bool()> read;           // whether the reader took the file
        bool taken;
        std::function<QString()> said = {};   // what the reader says of it, when it says anything
        const char *words = nullptr;
    };
    std::unique_ptr<qx::testing::GrownAtRead> grown;
    const auto growing = [&](const char *name) {
        return [&grown, name] {
            grown = std::make_unique<qx::testing::GrownAtRead>(QString::fromLatin1(name), 512 * MiB + 1);
            return true;
        };
    };
    QString failure;
    const std::vector<Case> cases = {
        // A signed file of the bureau, before its signature is checked: 32 MiB when no setting
        // names another bound; a setting names one, up to the 256 MiB the cipher library reads.
        {"common/src/exchange/ExchangePackaging.cpp:MaxPackageBytes", "a signed file at the default bound", QString(),
         [&] { return signedFileOf(32 * MiB); }, unpacked, true},
        {"common/src/exchange/ExchangePackaging.cpp:MaxPackageBytes", "a signed file past the default bound", QString(),
         [&] { return signedFileOf(32 * MiB + 1); }, unpacked, false},
        {"common/src/exchange/ExchangePackaging.cpp:MaxPackageBytes", "a signed file at a set bound", QStringLiteral("4096"),
         [&] { return signedFileOf(4096); }, unpacked, true},
        {"common/src/exchange/ExchangePackaging.cpp:MaxPackageBytes", "a signed file past a set bound", QStringLiteral("4096"),
         [&] { return signedFileOf(4097); }, unpacked, false},
        {"common/src/exchange/ExchangePackaging.cpp:MaxPackageBytes", "a set bound larger than the cipher library reads",
         QString::number(300 * MiB), [&] { return qx::testing::sparseFile(file, 256 * MiB + 1, signedText); }, unpacked, false},
        // A setting that is no bound lets no file pass, not even one of a single byte.
        {"common/src/exchange/ExchangePackaging.cpp:MaxPackageBytes", "a file of one byte under a setting that is no bound",
         QStringLiteral("0"), [&] { return qx::writeFileAtomic(file, "M"); }, unpacked, false},
        {"common/src/exchange/ExchangePackaging.cpp:MaxPackageBytes", "an archive to unpack past the default bound", QString(),
         [&] { return qx::testing::sparseFile(file, 32 * MiB + 1, zipmem::make({{QStringLiteral("a.xml"), "<CFX/>", false}})); },
         [&] { return Zip2File(file, dir.filePath(QStringLiteral("out"))) == 1; }, false},
        // The signed content the cipher library wrote out, and the envelope it made: files the
        // program made on the way, read back up to 512 MiB.
        {"common/src/exchange/ExchangePackaging.cpp:verifySignedBytes", "the signed content written out", std::nullopt,
         growing("tmp.rar"), [&] { return !String2UnZipDecodeBase64String(content, QStringLiteral("a.xml")).isEmpty(); }, false},
        {"common/src/exchange/ExchangePackaging.cpp:encipherArchive", "the envelope written out", std::nullopt,
         growing("tmpObj"), [&] { return !String2ZipEncodeBase64String("<CFX/>", &failure).isEmpty(); }, false,
         [&] { return failure; }, "报文打包失败\n原因：文件过大"},
        {"common/src/exchange/ExchangePackaging.cpp:Zip2Base64String", "an archive to send", std::nullopt,
         [&] { return qx::testing::sparseFile(file, 512 * MiB + 1, "PK"); }, [&] { return !Zip2Base64String(file).isEmpty(); },
         false},
        // A log file of the program's: 16 MiB.
        {"common/src/services/InvoiceCommon.cpp:LoadStrFromTextFile", "a log at its bound", std::nullopt,
         [&] { return qx::writeFileAtomic(file, qx::testing::paddedTo("log\n", 16 * MiB, "#")); },
         [&] { return TInvoiceCommonClass::LoadStrFromTextFile(file).size() == 16 * MiB; }, true},
        {"common/src/services/InvoiceCommon.cpp:LoadStrFromTextFile", "a log past its bound", std::nullopt,
         [&] { return qx::testing::sparseFile(file, 16 * MiB + 1, "log\n"); },
         [&] { return !TInvoiceCommonClass::LoadStrFromTextFile(file).isEmpty(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.site) + ": " + c.what);
        std::optional<qx::testing::ScopedSetting> bound;
        if (c.packageBound) bound.emplace(QStringLiteral("Exchange"), QStringLiteral("MaxPackageBytes"), *c.packageBound);
        ASSERT_TRUE(c.make());
        // The steps of reading the file given: a file refused is opened, and not a byte of it read.
        std::optional<qx::testing::FileFault> steps;
        if (!grown) steps.emplace(qx::FileStep::Read, 0, QFileInfo(file).fileName());  // counts, fails none
        qx::clearLastWriteCause();
        EXPECT_EQ(c.read(), c.taken);
        if (grown) {
            EXPECT_EQ(grown->hits(), 1) << "the reader's own file was not read";
        }
        grown.reset();
        if (steps && !c.taken) {
            EXPECT_EQ(steps->hits(), 1) << "the file was read";
        }
        steps.reset();
        EXPECT_EQ(qx::lastWriteCause() == qx::WriteCause::TooLarge, !c.taken);
        if (c.said) {
            EXPECT_EQ(c.said(), QString::fromUtf8(c.words));
        }
        QFile::remove(file);
    }
}
