// The bureau package import's rows of the failure-cause table: the import as a whole (where a
// full disk stops it at the first file), and its later steps alone (the administrator's taxpayer,
// the package's statements and the stock booking), where each must say the step's message and the
// cause.
#include "failure_causes.h"

#include "../../../common/tests/test_package_fixture.h"

namespace {

using namespace pkgtest;
using causes::Case;

class ImportCauses : public PackageFixture {
public:
    void TestBody() override {}
    void run() {
        SetUp();
        const QStringList steps{QStringLiteral("8|spt警告:解密初始化文件错误！"),
                                QStringLiteral("8|spt警告:解压初始化文件错误！"),
                                QStringLiteral("8|spt客户端申报初始化失败！"),
                                QStringLiteral("8|spt创建数据库失败！"),
                                QStringLiteral("8|spt数据库异常错误！"),
                                QStringLiteral("8|spt读取"),
                                QStringLiteral("8|spt数据库导入过程中发生异常！"),
                                QStringLiteral("数据库导入过程中发生异常！"),
                                QStringLiteral("4|spt数据库异常错误！")};
        const QString whole = make(firstPackage());
        // A taxpayer an earlier import left is replaced: the operator agrees.
        const auto agree = [this] {
            dialogs.clear();
            if (scalar(dm->AC_CON(), QStringLiteral("select count(*) from R_TAXPAYER where RTP_ID=:R"), {{"R", kTaxpayer}})
                    .toInt() > 0)
                dialogs.queueButton(qx::ui::Yes);
        };
        const auto importing = [this, whole] {
            EXPECT_EQ(import(whole), Outcome::Refused);
            return dialogs.messages() + errors();
        };
        const Case cases[] = {
            {QStringLiteral("package import"), steps, false, agree, importing},
            {QStringLiteral("package statements"), steps, false, agree, importing, QStringLiteral("CN_CONFIRMLIST")},
            // The administrator given to the taxpayer lands with the rest of the import or not at all.
            {QStringLiteral("package administrator"), steps, false, agree, importing, QStringLiteral("U_USER set RTP_ID")},
        };
        for (const Case &c : cases) causes::runCase(c);
        EXPECT_FALSE(hasInvoiceDb());
        // A stock book that cannot be written fails the invoice part of the import with its cause:
        // nothing of it stays, so that no range is listed that the stock does not hold.
        // Each run on a program folder of its own, as the import of a new taxpayer.
        causes::runCase({QStringLiteral("package stock booking"), {QStringLiteral("4|spt系统入库错误，不能入库")}, false,
                         [this] {
                             TearDown();
                             SetUp();
                         },
                         [this] {
                             EXPECT_EQ(import(make(firstPackage())), Outcome::Refused);
                             EXPECT_EQ(rowState(4), int(qx::common::TImpResultRows::Failed));
                             EXPECT_FALSE(hasInvoiceDb());
                             return dialogs.messages() + errors();
                         },
                         QStringLiteral("INTO CN_STOREBOOK")});
        TearDown();
    }
};

const causes::Register importRows{{"package import", [] { ImportCauses().run(); }}};

}  // namespace
