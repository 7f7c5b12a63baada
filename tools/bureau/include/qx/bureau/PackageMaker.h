#pragma once
// The bureau's side of a taxpayer package: from a description it writes the taxpayer's
// initialisation file and the XML files of every kind the client reads, lists them in the file
// list, zips them, signs the archive with the bureau's key (CMS SignedData, the form the client's
// cipher library verifies against client.cer) and writes the Base64 text of the signed message as
// the package file "<prefix>_<taxpayer>_<batch>.zip".
//
// XML files are written in GBK with an encoding="GBK" declaration by default (the bureau's form),
// or in UTF-8; the initialisation file is GBK with CR LF line ends.
#include "qx/certgen/CertGen.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace qx::bureau {

// Attributes of one XML element, in the order they are written.
using Attrs = std::vector<std::pair<QString, QString>>;

// The declaration initialisation file <QYBH>_csh.dat: 27 head lines, then INI sections.
struct InitFile {
    QString QYLX = QStringLiteral("1");
    QString QYBH;  // the package's taxpayer when empty
    QStringList codes{QStringLiteral("9901010001"), QStringLiteral("00000000"), QStringLiteral("00000000"),
                      QStringLiteral("00000000"),   QStringLiteral("00000000"), QStringLiteral("00000000"),
                      QStringLiteral("00000000"),   QStringLiteral("00000000"), QStringLiteral("00000000")};
    QStringList names{QStringLiteral("服务业"), QStringLiteral("无"), QStringLiteral("无"),
                      QStringLiteral("无"),     QStringLiteral("无"), QStringLiteral("无"),
                      QStringLiteral("无"),     QStringLiteral("无"), QStringLiteral("无")};
    QString CYL = QStringLiteral("0");
    QString QYMC = QStringLiteral("Zelbar示例贸易有限公司");
    QString SWDJZH = QStringLiteral("330100000000001");
    QString SDSSBFS = QStringLiteral("1");
    QString SDSYJBZ = QStringLiteral("0");
    QString SDSYJJE = QStringLiteral("0");
    QString YHSSBFS = QStringLiteral("1");
    // The stamp-tax blocks after the head lines: "[YHSHDSBXX]=n" and n assessed lines, then
    // "[YHSHZSBXX]=n" and n item lines ("BTI_ID,BTI_NAME,DSI_BIT"); none when empty.
    QStringList stampBlocks;
    QStringList ini{QStringLiteral("[FINANCETABLE]"), QStringLiteral("TABLETYPE=1"),
                    QStringLiteral("[RTPINFO]"),      QStringLiteral("RTPADDRESS=中山路1号"),
                    QStringLiteral("RTPINDUSTRYSORT=批发业"), QStringLiteral("RTPBUSINESSTEL=0571-1234567"),
                    QStringLiteral("RTP_DATE=2008-03-01"), QStringLiteral("[MAINSUBINFO]"),
                    QStringLiteral("RTP_LEVYTYPE=0"), QStringLiteral("EXIST_FZJG=00")};
    // When set, the file's lines exactly (the fields above are then not used).
    std::optional<QStringList> lines;

    QStringList fileLines(const QString &taxpayer) const;
    QByteArray bytes(const QString &taxpayer) const;  // GBK, CR LF
};

// One approved invoice kind (InvoiceInfo) with its trade classes and items (TradeRow).
struct CognizanceKind {
    Attrs info;
    std::vector<Attrs> trades;
};

// The number-range file: its header (BTXX) and rows (Row); listed in the file list as `listedAs`.
struct SellList {
    Attrs header;
    std::vector<Attrs> rows;
    QString listedAs = QStringLiteral("03");
};

// One returned invoice: MainRow with its JSXMRow items and DDXMRow collected-on-behalf rows.
struct ReturnedInvoice {
    Attrs main;
    std::vector<Attrs> items;
    std::vector<Attrs> repItems;
};

struct PackageDescription {
    QString taxpayer;  // QYBH: 8 characters [0-9A-Za-z]
    QString prefix = QStringLiteral("DS");
    QString batch = QStringLiteral("1");
    QString fileName;  // the package file's name; "<prefix>_<taxpayer>_<batch>.zip" when empty
    QString xmlEncoding = QStringLiteral("GBK");  // "GBK" or "UTF-8"

    std::optional<InitFile> init;
    std::optional<std::pair<Attrs, Attrs>> rtpInfo;  // BTXX, row
    std::optional<std::vector<CognizanceKind>> cognizance;
    std::optional<Attrs> lock;  // ROW of the lock file
    std::optional<SellList> sellList;
    std::vector<std::vector<ReturnedInvoice>> returnFiles;    // one entry per file
    std::vector<std::vector<ReturnedInvoice>> returnFilesDK;  // one entry per file
    std::optional<std::vector<Attrs>> tradeTypes, itemTypes, codeToCell, printTemplates;

    bool fileList = true;                                       // write <QYBH>_FileList.xml
    std::vector<Attrs> extraListRows;                           // further rows of the file list
    std::vector<std::pair<QString, QByteArray>> extraMembers;  // further members, names as they stand

    QString packageFileName() const;
};

// A member of the archive.
struct Member {
    QString name;
    QByteArray data;
};

// The archive's members for the description, the file list last.
std::vector<Member> packageMembers(const PackageDescription &d);
// A zip archive of the members (names as given, deflated). Throws std::runtime_error.
QByteArray zipMembers(const std::vector<Member> &members);
// The package text: Base64 of the bureau's CMS SignedData over `content`, on one line or in lines
// of 76 characters.
QByteArray signContent(const QByteArray &content, const certgen::Bureau &bureau, bool lineBreaks);
// Writes the package into `folder` and answers its path. Throws std::runtime_error.
QString writePackage(const PackageDescription &d, const certgen::Bureau &bureau, const QString &folder,
                     bool lineBreaks = false);

// The bureau key and certificate of a folder (bureau.key, bureau.pem).
certgen::Bureau bureauFromFolder(const QString &folder);

// A description read from JSON (see tools/bureau/README.md). Throws std::runtime_error.
PackageDescription descriptionFromJson(const QByteArray &json);

// A complete first package for a sample taxpayer: initialisation file, approval, approved kinds,
// lock record, one received number range, and the four code tables. `version` is the program
// version the number-range file carries (its first three characters must match the client's);
// `unlock` the batch's unlock time.
PackageDescription sampleDescription(const QString &taxpayer, const QString &version, const QDateTime &unlock);

// Adds to a sample description a lot of 50 hand-written service invoices (kind "P7111", code
// "133010920002", numbers 00000001 to 00000050), its approval and its print template 018, so
// that a new user can record hand-written invoices after putting the lot into use.
void addHandWrittenLot(PackageDescription &d);

// The 14-digit form of an unlock time (yyyyMMddHHmmss).
QString lockStamp(const QDateTime &t);

}  // namespace qx::bureau
