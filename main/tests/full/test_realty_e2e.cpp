// End to end against the bureau's simulator, offscreen: a developer downloads his projects (twice:
// one copy kept), lists a project's houses, exports the buyer workbook, fills two buyers in it as a
// spreadsheet program would, imports it (the houses carry the buyers and the house picker offers
// them), records an old-system invoice, declares the last quarter's development costs through the
// cost wizard, and is refused that quarter the next time.
#include "../../../realty/tests/excel_fixture.h"

#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/WizardRealtyCost.h"
#include "qx/realty/RealCost.h"
#include "qx/realty/RealExcel.h"
#include "qx/realty/RealExcelHouses.h"
#include "qx/realty/RealHouse.h"
#include "qx/realty/RealOldInvoice.h"
#include "qx/realty/RealProject.h"
#include "qx/realty/XlsxReader.h"
#include "qx/testing/Support.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace qx;
using namespace qx::realty;

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }
QByteArray u8(const QString &t) { return t.toUtf8(); }

int rowOf(const TRealListBase &list, int col, const QString &text) {
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.cellText(r, col).trimmed() == text) return r;
    return -1;
}
}  // namespace

class RealtyEndToEnd : public RealtyExchangeFixture {
protected:
    RealtyEndToEnd() : RealtyExchangeFixture(qx::testing::ClientSetup().withCertificates().withTemplates()) {}
    void SetUp() override {
        RealtyExchangeFixture::SetUp();
        main::formCatalogue();  // the libraries' forms registered, as the shell does at start
        rights.SetUSERID(QStringLiteral("B0001"));
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        for (auto &w : windows)
            if (w) delete w.data();
        RealtyExchangeFixture::TearDown();
    }
    template <class W>
    W *keep(W *w) {
        windows << w;
        return w;
    }
    QString projectCount() {
        return scalar(inv(), QStringLiteral("select count(*) from R_REALREG where RRIR_ID='XM0001'")).toString();
    }

    common::TUserRight rights;
    QTemporaryDir dir;
    QList<QPointer<QWidget>> windows;
};

TEST_F(RealtyEndToEnd, FromTheDownloadToTheDeclaredQuarter) {
    setNow(QDateTime(QDate(2012, 5, 10), QTime(10, 0)));

    // 1. Download the project twice: one copy is kept.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        auto *down = keep(new Tfm_RealRegMgr2(nullptr, trans.get(), &rights));
        down->FormInit();
        down->btn_Qry->click();
        const int row = rowOf(*down, 2, QStringLiteral("XM0001"));
        ASSERT_GE(row, 0);
        down->setTicked(row, true);
        EXPECT_TRUE(down->btn_UnSelAllClick());
    }
    EXPECT_EQ(projectCount(), QStringLiteral("1"));
    EXPECT_EQ(scalar(inv(), QStringLiteral("select count(*) from R_REALREG_HOUSES where RRIR_ID='XM0001'")).toInt(), 2);

    // 2. The project's houses in the buyer-data maintenance.
    auto *projects = keep(new Tfm_RealRegMgr1(nullptr, trans.get(), &rights));
    projects->FormInit();
    const int row = rowOf(*projects, 2, QStringLiteral("XM0001"));
    ASSERT_GE(row, 0);
    projects->setTicked(row, true);
    auto *houses = qobject_cast<Tfm_RealReg_HousesMgr1 *>(keep(projects->btn_SelAllClick()));
    ASSERT_NE(houses, nullptr);
    EXPECT_EQ(houses->rowCount(), 2);

    // 3. The buyer workbook of the unsold houses.
    const QString exported = dir.filePath(QStringLiteral("houses.xlsx"));
    dialogs.queueFile(exported);
    houses->btn_DownImp->click();
    EXPECT_EQ(dialogs.lastMessage(), s("导出EXCEL成功!"));
    XlsxSheet sheet;
    ASSERT_EQ(readFirstSheet(exported, sheet), XlsxStatus::Ok);
    ASSERT_EQ(sheet.rows, 4);

    // 4. The operator fills two buyers (his spreadsheet program writes the codes the look-ups give).
    const QString filled = dir.filePath(QStringLiteral("filled.xlsx"));
    lxw_workbook *book = workbook_new(filled.toLocal8Bit().constData());
    lxw_worksheet *ws = workbook_add_worksheet(book, u8(sheet.name).constData());
    for (int r = 1; r <= sheet.rows; ++r)
        for (int c = 1; c <= sheet.columns; ++c)
            if (!sheet.text(r, c).isEmpty())
                worksheet_write_string(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), u8(sheet.text(r, c)).constData(), nullptr);
    const QStringList buyers[] = {
        {QStringLiteral("2012-0000001"), s("张三"), s("个人"), QStringLiteral("1"), s("身份证"), QStringLiteral("01"),
         QStringLiteral("11010519491231002X"), QStringLiteral("905000"), s("否"), QStringLiteral("0")},
        {QString(), s("示范贸易有限公司"), s("企业"), QStringLiteral("2"), s("纳税人识别号"), QStringLiteral("12"),
         QStringLiteral("330100000000099"), QStringLiteral("880000"), s("否"), QStringLiteral("0")}};
    for (int i = 0; i < 2; ++i) {
        const QStringList &b = buyers[i];
        for (int k = 0; k < b.size(); ++k) {
            const int col = buyer_col::ContractNo + k;
            if (col == buyer_col::TotalPrice) worksheet_write_number(ws, lxw_row_t(2 + i), lxw_col_t(col - 1), b[k].toDouble(), nullptr);
            else if (!b[k].isEmpty()) worksheet_write_string(ws, lxw_row_t(2 + i), lxw_col_t(col - 1), u8(b[k]).constData(), nullptr);
        }
    }
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    // 5. Imported through the dialog of the house list.
    dialogs.clear();
    const bool modal = qx::testing::withModal([&] { houses->btn_Imp->click(); }, [&](QDialog *d) {
        auto *imp = qobject_cast<Tfm_HouseImp *>(d);
        ASSERT_NE(imp, nullptr);
        EXPECT_EQ(imp->edt_RRIRID->text(), QStringLiteral("XM0001"));
        dialogs.queueFile(filled);
        imp->btnSelectPath->click();
        imp->btnImp->click();
    });
    EXPECT_TRUE(modal);
    EXPECT_EQ(dialogs.messages(), QStringList{s("导入EXCEL成功!")});
    const QString first = sheet.text(3, buyer_col::HouseId), second = sheet.text(4, buyer_col::HouseId);
    EXPECT_EQ(houseField(first, QStringLiteral("RRIRH_BUYERNAME")), s("张三"));
    EXPECT_EQ(houseField(second, QStringLiteral("RRIRH_BUYERCERTTYPE")), QStringLiteral("12"));
    EXPECT_EQ(houseField(first, QStringLiteral("RRIRH_CIDCODE")), point());
    EXPECT_EQ(realty->houses(QStringLiteral("XM0001"))[0].buyerName, s("张三"));
    // The house list shows them, and the house picker offers both houses.
    EXPECT_GE(rowOf(*houses, Tfm_RealReg_HousesMgr::colBuyerName, s("张三")), 0);
    qx::testing::screenshot(houses, QStringLiteral("realty_house_list_buyers"));
    auto *picker = keep(new Tfm_RealReg_HousesMgr2(nullptr, trans.get(), &rights));
    picker->ProjectId = QStringLiteral("XM0001");
    picker->FormInit();
    EXPECT_EQ(picker->rowCount(), 2);
    EXPECT_GE(rowOf(*picker, Tfm_RealReg_HousesMgr::colBuyerName, s("示范贸易有限公司")), 0);

    // 6. An invoice of the old system for the first house.
    auto *old = keep(new Tfm_TmpValue(nullptr, trans.get(), &rights));
    old->HouseId = first;
    old->ProjectId = QStringLiteral("XM0001");
    old->SetformInit();
    old->setEntry(0, QStringLiteral("23301"), QStringLiteral("00000002"));
    dialogs.clear();
    EXPECT_TRUE(old->btn_SelAllClick());
    EXPECT_EQ(dialogs.lastMessage(), s("保存老发票成功!"));
    EXPECT_EQ(scalar(inv(), QStringLiteral("select count(*) from R_REALREG_HOUSESSUB where RRIRH_HOUSEID=:H and "
                                           "CUL_INVOICESOURCE='1'"), {{"H", first}}).toInt(), 1);

    // 7. The cost declaration of the last quarter through the wizard.
    auto openWizard = [&](const QDate &today) {
        auto *w = keep(new main::TFrm_Wizard_First_REALTYCOST(nullptr, trans.get(), &rights));
        w->Today = today;
        w->ProjectId = QStringLiteral("XM0001");
        w->ProjectName = s("滨江花园");
        EXPECT_TRUE(w->FormInit());
        w->show();
        return w;
    };
    auto *wizard = openWizard(QDate(2012, 5, 10));
    EXPECT_EQ(wizard->first->cbb_J->currentIndex(), 0);  // January to March 2012
    dialogs.clear();
    wizard->btnSPNext->click();
    ASSERT_EQ(wizard->Step(), 1);
    wizard->btnSPFinish->click();
    Tfm_RealtyCostReport *report = wizard->report();
    ASSERT_NE(report, nullptr);
    windows << report;
    report->CellPos->SetCellDouble(QStringLiteral("drc1zfdtdcrj"), 5000000);
    report->CellPos->SetCellDouble(QStringLiteral("drc20jzgcfy"), 2500000);
    dialogs.queueButton(ui::Yes);
    report->btnSave->click();
    EXPECT_EQ(dialogs.lastMessage(), s("申报成功！"));
    bool sent = false;
    for (const auto &c : realty->costs(QStringLiteral("XM0001")))
        if (c.beginDate == QLatin1String("2012-01-01") && c.endDate == QLatin1String("2012-03-31")) {
            sent = true;
            EXPECT_EQ(c.items[62], QStringLiteral("7500000.00"));  // the total of the costs
        }
    EXPECT_TRUE(sent);

    // 8. The next time: the same quarter is asked about while it is the previous one, and refused
    // once it is not.
    auto *again = openWizard(QDate(2012, 6, 1));
    dialogs.clear();
    dialogs.queueButton(ui::No);
    again->btnSPNext->click();
    EXPECT_EQ(again->Step(), 0);
    EXPECT_EQ(dialogs.messages(), QStringList{s("您要申报的季度已申报过，是否重复申报?")});
    auto *later = openWizard(QDate(2012, 8, 1));
    later->first->cxSpinEdit1->setValue(2012);
    later->first->cbb_J->setCurrentIndex(0);
    dialogs.clear();
    later->btnSPNext->click();
    EXPECT_EQ(later->Step(), 0);
    EXPECT_EQ(dialogs.messages(),
              QStringList{s("您申报的季度不是上一季度，且已申报过，不能在客户端重复申报，请到大厅申报！")});
}
