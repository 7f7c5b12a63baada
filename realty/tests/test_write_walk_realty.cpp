// The real-estate library's operations that write, each driven through its form and walked
// statement by statement: every statement of a clean run failed in turn (a write as on a full
// disk, a read as on a database another program holds locked). Each run ends with everything
// landed as in the clean run and success said, or with nothing changed and the failure said with
// its cause; an operation that commits parts of its own one after the other may end with some
// landed and the others unchanged, its failure said. The bureau's register is put back with the
// databases before each run, so that every run sends what the bureau accepts.
#include "projects_fixture.h"
#include "query_walk.h"

#include "qx/common/CellPos.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/realty/RealCost.h"
#include "qx/realty/RealExcel.h"
#include "qx/realty/RealExcelHouses.h"
#include "qx/realty/RealOldInvoice.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/testing/WriteWalk.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <xlsxwriter.h>

#include <iostream>
#include <set>

namespace booking_walk {
QStringList driven();  // the bookings' walk (its own fixture)
}

namespace realty_walk {

using namespace qx::realty;

class RealtyWriteWalk;

// One operation of the walk: the rows it needs (made once), how the operator opens its form and
// fills it in (not walked), and his step that writes (walked).
struct Operation {
    const char *id;
    QStringList drives;  // the operations found in the sources this run goes through
    std::function<void(RealtyWriteWalk &)> ready;
    std::function<std::function<void()>(RealtyWriteWalk &)> open;
    QString success;  // empty: the operation says nothing when it landed
    std::vector<std::pair<QString, const char *>> ownedElsewhere = {};
    std::vector<QStringList> parts = {};  // the parts it commits on its own (walk::Operation::parts)
    QString written = {};  // the file it writes (its steps failed in turn too), a name in the program folder
};

const std::vector<Operation> &operations();

class RealtyWriteWalk : public RealBuyers, public ::testing::WithParamInterface<size_t> {
public:
    RealtyWriteWalk() : RealBuyers(qx::testing::ClientSetup().withTemplates()) {}
    static void SetUpTestSuite() { operationsWalked = statementsWalked = 0; }
    static void TearDownTestSuite() {
        std::cout << "walked " << operationsWalked << " operations, " << statementsWalked << " statements" << std::endl;
    }

    // ---- the operations' set-up, used from the table
    qx::common::TInvoiceTrans *context() { return trans.get(); }
    qx::common::TUserRight *operatorRight() { return &rights; }
    using RealBuyers::detail;
    using RealBuyers::downloadForm;
    using RealBuyers::fill;
    using RealBuyers::tick;
    void run(const QString &sql) { exec(sql); }

    QString file(const QString &name) const { return folder->file(name); }

protected:
    void SetUp() override {
        RealBuyers::SetUp();
        // The side files of the buyer workbook and of the cost declaration.
        for (const char *dir : {"xlsmod", "cellpos"})
            ASSERT_TRUE(qx::testing::copyTree(qx::testing::distDir() + QLatin1Char('/') + QLatin1String(dir),
                                              folder->file(QLatin1String(dir))));
        rights.SetUSERID(QStringLiteral("B0001"));
    }
    // The bureau's register as the sample holds it: what a run before registered is gone.
    void putBackTheBureau() {
        realty->clear();
        qx::bureau::addRealtySampleData(*realty);
    }

    qx::common::TUserRight rights;
    static int operationsWalked, statementsWalked;
};

int RealtyWriteWalk::operationsWalked = 0;
int RealtyWriteWalk::statementsWalked = 0;

TEST_P(RealtyWriteWalk, EachStatementFailedEndsLandedOrUnchangedWithItsCause) {
    const Operation &op = operations().at(GetParam());
    if (op.ready) op.ready(*this);
    QStringList files{qx::common::taxdbPath(), qx::common::invoiceDbPath(qx::common::invoiceDbFileName(kTaxpayer))};
    if (!op.written.isEmpty()) files << file(op.written);
    const size_t walked = walk::walkOver(
        op.id,
        {op.success, [this, &op] { return op.open(*this); }, op.ownedElsewhere, !op.written.isEmpty(), 0, 1, op.parts},
        files, [this] { dm->closeAll(); },
        [this] {
            inv();
            putBackTheBureau();
        },
        [this] { return walk::contentOf(inv()); }, &inv());
    if (!walked) return;
    ++operationsWalked;
    statementsWalked += int(walked);
}

INSTANTIATE_TEST_SUITE_P(Operations, RealtyWriteWalk, ::testing::Range(size_t(0), operations().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) { return std::string(operations().at(info.param).id); });

// The operations this suite walks are the ones the invoice suite's check of the sources counts as
// walked here, and each is still found in the sources.
TEST(RealtyWriteWalkTable, WalksTheOperationsItIsCountedFor) {
    QStringList names = booking_walk::driven() + realtest::queriesWalked();
    for (const Operation &op : operations()) names << op.drives;
    const std::set<QString> walked = walk::drivenAndFound(names, QStringLiteral(QX_SOURCE_DIR));
    const QStringList &counted = walk::walkedInTheRealtySuite();
    EXPECT_EQ(walked, std::set<QString>(counted.begin(), counted.end()));
}

// ---------------------------------------------------------------- the table

// A workbook as the operator fills it: one house row of project XM0001.
void buyerWorkbook(const QString &path, const QString &house) {
    lxw_workbook *book = workbook_new(path.toLocal8Bit().constData());
    ASSERT_NE(book, nullptr);
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    const std::pair<int, QString> cells[] = {
        {buyer_col::ProjectId, QStringLiteral("XM0001")}, {buyer_col::HouseId, house},
        {buyer_col::ContractNo, QStringLiteral("2011-0000001")}, {buyer_col::BuyerName, QStringLiteral("张三")},
        {buyer_col::BuyerType, QStringLiteral("1")},        {buyer_col::CertType, QStringLiteral("01")},
        {buyer_col::CertNo, QStringLiteral("11010519491231002X")}, {buyer_col::OldInvoiceFlag, QStringLiteral("0")}};
    for (const auto &[col, text] : cells)
        worksheet_write_string(sheet, 2, lxw_col_t(col - 1), text.toUtf8().constData(), nullptr);
    worksheet_write_number(sheet, 2, lxw_col_t(buyer_col::TotalPrice - 1), 905000, nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

const std::vector<Operation> &operations() {
    static const std::vector<Operation> table{
        {"BuyerByHand",
         {QStringLiteral("form Tfm_RealReg_HousesDetail"), QStringLiteral("Tfm_RealReg_HousesDetail::btn_SelAllClick")},
         nullptr,
         [](RealtyWriteWalk &w) {
             std::shared_ptr<Tfm_RealReg_HousesDetail> form = w.detail(QStringLiteral("FW0001"));
             RealtyWriteWalk::fill(*form);
             return [form] { form->btn_SelAll->click(); };
         },
         QStringLiteral("保存成功!")},
        {"OldInvoiceDelete",
         {QStringLiteral("Tfm_RealReg_HousesDetail::RzBitBtn2Click")},
         nullptr,
         [](RealtyWriteWalk &w) {
             std::shared_ptr<Tfm_RealReg_HousesDetail> form = w.detail(QStringLiteral("FW0302"), QStringLiteral("1"));
             EXPECT_EQ(form->tgOldInvoice->rowCount(), 1);
             form->tgOldInvoice->item(0, 0)->setCheckState(Qt::Checked);
             return [form] { form->RzBitBtn2->click(); };
         },
         QStringLiteral("删除老发票成功!")},
        {"OldInvoiceEntry",
         {QStringLiteral("form Tfm_TmpValue"), QStringLiteral("Tfm_TmpValue::SaveDB"), QStringLiteral("Tfm_TmpValue::btn_SelAllClick")},
         nullptr,
         [](RealtyWriteWalk &w) {
             auto entry = std::make_shared<Tfm_TmpValue>(nullptr, w.context(), nullptr);
             entry->HouseId = QStringLiteral("FW0302");
             entry->ProjectId = QStringLiteral("XM0003");
             entry->SetformInit();
             entry->setEntry(0, QStringLiteral("23301"), QStringLiteral("00000002"));
             return [entry] { entry->btn_SelAll->click(); };
         },
         QStringLiteral("保存老发票成功!")},
        {"BuyerWorkbookImport",
         {QStringLiteral("RealExcelImport::storeRow"), QStringLiteral("Tfm_HouseImp::btnImpClick")},
         [](RealtyWriteWalk &w) { buyerWorkbook(w.file(QStringLiteral("buyers.xlsx")), QStringLiteral("FW0001")); },
         [](RealtyWriteWalk &w) {
             // The import dialog as the house list of project XM0001 opens it, the workbook chosen.
             auto dialog = std::make_shared<Tfm_HouseImp>(nullptr, w.context(), w.operatorRight());
             dialog->edt_RRIRID->setText(QStringLiteral("XM0001"));
             dialog->edtPath->setText(w.file(QStringLiteral("buyers.xlsx")));
             return [dialog] { dialog->btnImp->click(); };
         },
         QStringLiteral("导入EXCEL成功!")},
        {"BuyerWorkbookDownload",
         {QStringLiteral("Tfm_RealReg_HousesMgr1::btn_DownImpClick")},
         nullptr,
         [](RealtyWriteWalk &w) {
             // The house list of project XM0001; the operator names where the workbook goes when
             // asked, to the dialogs of the step.
             auto list = std::make_shared<Tfm_RealReg_HousesMgr1>(nullptr, w.context(), w.operatorRight());
             list->ProjectId = QStringLiteral("XM0001");
             return [list, target = w.file(QStringLiteral("download.xlsx"))] {
                 auto *asked = dynamic_cast<qx::ui::ScriptedDialogs *>(&qx::ui::dialogs());
                 ASSERT_NE(asked, nullptr);
                 asked->queueFile(target);
                 list->btn_DownImp->click();
             };
         },
         QStringLiteral("导出EXCEL成功!"),
         {},
         {},
         QStringLiteral("download.xlsx")},
        {"ProjectDownload",
         {QStringLiteral("TInvoiceCommonClass::saveRealtyCost"), QStringLiteral("Tfm_RealRegMgr2::btn_UnSelAllClick")},
         [](RealtyWriteWalk &w) {
             // The project is downloaded again after it was taken away here.
             for (const char *table : {"R_REALREG", "R_REALREG_HOUSES", "R_REALTYCOST"})
                 w.run(QStringLiteral("delete from %1 where RRIR_ID='XM0001'").arg(QLatin1String(table)));
         },
         [](RealtyWriteWalk &w) {
             std::shared_ptr<Tfm_RealRegMgr2> form = w.downloadForm();
             RealtyWriteWalk::tick(*form, QStringLiteral("XM0001"));
             return [form] { form->btn_UnSelAll->click(); };
         },
         QStringLiteral("下载成功！"),
         {},
         // The project is kept with its houses before its cost history is asked for: either may
         // fail while the other lands.
         {{QStringLiteral("R_REALREG"), QStringLiteral("R_REALREG_OLDRTP"), QStringLiteral("R_REALREG_HOUSES"),
           QStringLiteral("R_REALREG_HOUSESSUB")},
          {QStringLiteral("R_REALTYCOST")}}},
        {"CostDeclaration",
         {QStringLiteral("TInvoiceCommonClass::saveRealtyCost"), QStringLiteral("Tfm_RealtyCostReport::btnSaveClick")},
         nullptr,
         [](RealtyWriteWalk &w) {
             auto record = std::make_shared<qx::common::REALTY_COST>();
             record->RRIR_ID = QStringLiteral("XM0001");
             record->RRIR_NAME = QStringLiteral("滨江花园");
             record->BEGINDATE = QStringLiteral("2011-01-01");
             record->ENDDATE = QStringLiteral("2011-03-31");
             for (int i = 0; i < qx::common::REALTY_COST::ItemCount; ++i) record->ITEMVALUES << QStringLiteral("100.00");
             for (int i = 0; i < qx::common::REALTY_COST::HistoryCount; ++i) record->HISVALUES << QStringLiteral("0.00");
             auto form = std::make_shared<Tfm_RealtyCostReport>(nullptr, w.context(), w.operatorRight());
             form->SetCostRecord(record);
             form->PsetFormInit();
             form->CellPos->SetCellDouble(QStringLiteral("drc1zfdtdcrj"), 1000);
             return [form] { form->btnSave->click(); };
         },
         QStringLiteral("申报成功！")},
    };
    return table;
}

}  // namespace realty_walk
