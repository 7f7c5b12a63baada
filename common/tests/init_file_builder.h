/*
 * Builds the text of a bureau initialisation file from editable fields that hold working defaults.
 * The output is the fixed head lines in field order, then the two optional item blocks, each under
 * a header carrying its line count, then INI sections. A test changes fields before calling
 * lines(), bytes() or write(path).
 */
#pragma once
// Builds bureau initialisation files (GBK, CR LF) for the import's tests and benchmark.
#include "qx/Gbk.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace qx::common::testing {

struct InitFileBuilder {
    QString qylx = QStringLiteral("1");
    QString qybh = QStringLiteral("A1000001");
    // codes and names each hold nine entries and are written as nine lines each, with no count
    // line before them. Changing either size shifts every later line of the file.
    QStringList codes{QStringLiteral("9901010001"), QStringLiteral("00000000"), QStringLiteral("9901020002"),
                      QStringLiteral("00000000"),   QStringLiteral("00000000"), QStringLiteral("00000000"),
                      QStringLiteral("00000000"),   QStringLiteral("00000000"), QStringLiteral("00000000")};
    QStringList names{QStringLiteral("建筑业"), QStringLiteral("无"), QStringLiteral("服务业"),
                      QStringLiteral("无"),     QStringLiteral("无"), QStringLiteral("无"),
                      QStringLiteral("无"),     QStringLiteral("无"), QStringLiteral("无")};
    QString cyl = QStringLiteral("0");
    QString qymc = QStringLiteral("Zelbar O'Brien 贸易有限公司");
    QString swdjzh = QStringLiteral("110101000000001");
    QString sdssbfs = QStringLiteral("1");
    QString sdsyjbz = QStringLiteral("0");
    QString sdsyjje = QStringLiteral("1200.5");
    QString yhssbfs = QStringLiteral("1");
    // Block item lines; an empty list writes no block.
    QStringList hd{QStringLiteral("01,购销合同,0101,销售收入,0.8,0102,采购支出,0.6,0.0003"),
                   QStringLiteral("02,加工承揽合同,0201,加工收入,1,0202,加工支出,0.5,0.0005")};
    QStringList hz{QStringLiteral("101,借款合同,0.00005"), QStringLiteral("102,财产保险合同,0.001")};
    // The %1 is filled with the block's line count; the default two hd lines give "[YHSHDSBXX]=2".
    QString hdHeader = QStringLiteral("[YHSHDSBXX]=%1");
    QString hzHeader = QStringLiteral("[YHSHZSBXX]=%1");
    // INI text after the head lines and blocks.
    QStringList ini{
        QStringLiteral("[FINANCETABLE]"), QStringLiteral("TABLETYPE=4"),
        QStringLiteral("[PERSONINVEST]"), QStringLiteral("LEVYTYPE=01"), QStringLiteral("RATION="),
        QStringLiteral("RATE=0.1"), QStringLiteral("DEDUCTION=2000"),
        QStringLiteral("[RTPINFO]"), QStringLiteral("RTPADDRESS=中山路1号"), QStringLiteral("RTPINDUSTRYSORT=批发业"),
        QStringLiteral("RTPBUSINESSTEL=0571-1234567"), QStringLiteral("RTP_DATE=2008-03-01"),
        QStringLiteral("[MAINSUBINFO]"), QStringLiteral("RTP_LEVYTYPE=1"), QStringLiteral("EXIST_FZJG=01"),
        QStringLiteral("[MAININFO]"), QStringLiteral("1=B2000001,第一分公司"), QStringLiteral("2=B2000002,第二分公司,北区"),
        QStringLiteral("[PARTNER]"),
        QStringLiteral("1=110101195001010011,张三,60,0571-1,中山路2号"),
        QStringLiteral("2=110101195001010022,李四,40,0571-2,中山路3号,P02,01"),
        QStringLiteral("3=110101195001010033,王五,0,0571-3,中山路4号,P03,02,多余"),
        QStringLiteral("4=110101195001010044,赵六,0,0571-4,中山路5号,P04"),
        QStringLiteral("[ENSURE]"), QStringLiteral("1=JM001,2008-01-01,2008-12-31,1000,50"),
        QStringLiteral("[MMBB_BIT]"), QStringLiteral("1=A1000001,1,0,1,2008-1-1,2008/12/31"),
        QStringLiteral("[B_DEDUCTITEM]"), QStringLiteral("1=01,营业额扣除,其他"),
        QStringLiteral("[B_DEDUCTITEM_COMPARISON]"), QStringLiteral("1=D01,01"),
        QStringLiteral("[DM_CEZS_DSXM]"), QStringLiteral("1=1001,建筑分包"),
        QStringLiteral("[RD_YYS_ZEZS]"), QStringLiteral("1=A1000001,1001,ZSPM01"),
    };

    QStringList lines() const {
        QStringList out;
        out << qylx << qybh << codes << names << cyl << qymc << swdjzh << sdssbfs << sdsyjbz << sdsyjje << yhssbfs;
        // An empty list writes neither its header nor its lines, so the file goes straight to the
        // next block or the INI text.
        if (!hd.isEmpty()) out << hdHeader.arg(hd.size()) << hd;
        if (!hz.isEmpty()) out << hzHeader.arg(hz.size()) << hz;
        out << ini;
        return out;
    }

    // Lines are joined with CR LF and one more CR LF ends the last line before GBK encoding. For
    // example, "1" and "A1000001" become "1\r\nA1000001\r\n".
    QByteArray bytes() const { return gbk::encode(lines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")); }

    static bool write(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        // True only when the file opens truncated and every byte is written; an open failure or a
        // short write gives false. The static overload lets a test write bytes it has altered.
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    bool write(const QString &path) const { return write(path, bytes()); }
};

}  // namespace qx::common::testing
