#pragma once
// A fresh program folder (databases, settings, templates) with the data module, scripted
// dialogs, a taxpayer context with an open declaration batch, and a small return form over the
// business-tax deduction detail template.
#include "qx/ProgramFolder.h"
#include "qx/business/SingleParent.h"
#include "qx/cellview/TCell.h"
#include "qx/common/DataModules.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/testing/ClientFixture.h"
#include "qx/ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace bt {

inline const QString kTemplate = QStringLiteral("D_ESALE_BALANCELEVY.cll");
inline const QString kSavedFile = QStringLiteral("02CEZS.dat");
inline const QString kTaxpayer = QStringLiteral("Q1001");
inline const QString kBatch = QStringLiteral("200905001");

// The deduction detail return as its form would open it: one sheet, header cells of the taxpayer.
class TFrm_TestReturn : public qx::business::TFrm_SingleParent {
public:
    using TFrm_SingleParent::TFrm_SingleParent;
    void PsetFormInit() override {
        SetInitCellFile(kTemplate);
        TaxKind = QStringLiteral("02");
        SheetIndexList = {QStringLiteral("0")};
        HelpKeyList.clear();
        HelpTextList.clear();
        HelpLinkList.clear();
        cbBBSelect->clear();
        cbBBSelect->addItem(QStringLiteral("营业税差额征税扣除项目明细申报表"));
        PcellInit();
        if (Cell_BB->GetFileName().isEmpty()) return;
        Cell_BB->SetCellString(3, 4, 0, Trans->GetQYMC());
        Cell_BB->SetCellString(3, 5, 0, Trans->GetQYBH());
        cbBBSelect->setCurrentIndex(0);
        cbBBSelectChange();
    }
    // The header record the form fills before saving.
    qx::common::D_TaxKindRec record() const {
        qx::common::D_TaxKindRec rec;
        PinitDtaxkind(rec);
        rec.Btk_ID = QStringLiteral("02");
        rec.DT_LEVYTYPE = QStringLiteral("66");
        rec.UPLOADFILE = kSavedFile;
        rec.DH_BEGINDATE = QStringLiteral("2009-05-01");
        rec.DH_ENDDATE = QStringLiteral("2009-05-31");
        rec.DH_TOTAL = Cell_BB->GetCellDouble(7, 14, 0);
        return rec;
    }
};

// Runs `show` while `inspect` answers the modal dialog it opens, then closes that dialog.
using qx::testing::withModal;

}  // namespace bt

class BusinessFixture : public qx::testing::ReturnFixture {
protected:
    void SetUp() override {
        ReturnFixture::SetUp();
        openReturnTaxpayer({bt::kTaxpayer, QStringLiteral("泽尔巴测试商贸有限公司"), {}, bt::kBatch, QStringLiteral("2009-05")});
    }

    // A new return opened from the template.
    template <class Form = bt::TFrm_TestReturn>
    Form *openNew() {
        auto *f = new Form(nullptr, trans.get());
        forms << f;
        f->SetPolicyDir(QStringLiteral("YYSCE"));
        f->SetSBFS(QStringLiteral("0"));
        f->FillDate = QStringLiteral("2009-05-20");
        f->FileName = bt::kTemplate;
        f->PSetMode(0);
        f->PsetFormInit();
        return f;
    }
    // A saved return re-opened from its saved copy.
    bt::TFrm_TestReturn *openSaved(const QString &dtid) {
        qx::common::D_TaxKindRec rec;
        rec.Btk_ID = QStringLiteral("02");
        EXPECT_TRUE(qx::common::TCommonClass::fGetIfExp(dtid, rec));
        auto *f = new bt::TFrm_TestReturn(nullptr, trans.get());
        forms << f;
        f->SetPolicyDir(QStringLiteral("YYSCE"));
        f->SetSBFS(rec.DH_SBFS);
        f->PSetMode(1);
        f->FileName = rec.UPLOADFILE;
        f->PSetdtid(rec.DT_ID);
        f->TaxKind = rec.Btk_ID;
        f->PSetbatchid(rec.DT_BANCHID);
        f->SetSendsign(rec.DH_SENDSIGN);
        f->FillDate = rec.ZBTAX_DATE;
        f->Trans = trans.get();
        f->PsetFormInit();
        return f;
    }
    // Fills detail row `row` of sheet 0 (columns 2, 3, 5, 7, 9, 10, 11, 12, 13).
    static void fillRow(qx::cell::SheetOps &cell, int row, const QString &item, double amount) {
        cell.SetCellString(2, row, 0, QStringLiteral("服务业"));
        cell.SetCellString(3, row, 0, QStringLiteral("代理业"));
        cell.SetCellDouble(4, row, 0, 0.05);
        cell.SetCellString(5, row, 0, item);
        cell.SetCellDouble(7, row, 0, amount);
        cell.SetCellString(9, row, 0, QStringLiteral("发票"));
        cell.SetCellDateTime(10, row, 0, QStringLiteral("2009-05-0%1").arg(row - 9));
        cell.SetCellString(11, row, 0, QStringLiteral("2310009%1").arg(row));
        cell.SetCellString(12, row, 0, QStringLiteral("0012%1").arg(row));
        cell.SetCellDouble(13, row, 0, amount);
    }
    QString savedPath() const {
        return qx::programPath(QStringLiteral("OutFile/%1/2009-05/%2/%3").arg(bt::kTaxpayer, bt::kBatch, bt::kSavedFile));
    }

};
