#pragma once
// The form "系统设置" opened on taxpayer T1 of the main database (its threshold, types and share
// rows set), with helpers that read back what a save stored.
#include "MainFixture.h"

#include "qx/cellview/TCell.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/Trans.h"
#include "qx/main/SysSettings.h"
#include "qx/testing/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

class SettingsFormTest : public MainFixture {
protected:
    void SetUp() override {
        MainFixture::SetUp();
        const QString tpl = qx::testing::distDir() + QStringLiteral("/cll/systemParameter.cll");
        QDir().mkpath(folder->file(QStringLiteral("cll")));
        ASSERT_TRUE(QFile::copy(tpl, folder->file(QStringLiteral("cll/systemParameter.cll"))));
        addTaxpayer(QStringLiteral("T1"), QStringLiteral("甲公司"), QString());
        exec(dm->AC_CON(),
             QStringLiteral("update R_TAXPAYER set R_STARTPOINT=5000.4, IF_MINI=1, D_ENTERDECFLAG='1', D_ENTERCOLTYPE=2, "
                            "RTP_CWBBTYPE='3', RTP_CWBBTYPE_NEW='0' where RTP_ID='T1'"));
        for (const auto &[name, value] : {std::pair{"QYSDSYJ_ZJGYFTBL", "40"}, std::pair{"QYSDSYJ_ZYCZJZFPBL", "20"},
                                          std::pair{"QYSDSYJ_FJJGFTBL", "40"}})
            exec(dm->AC_CON(), QStringLiteral("insert into C_RTPSYSPARA (RTP_ID,CST_NAME,CST_VALUE) values ('T1',:N,:V)"),
                 {{QStringLiteral("N"), QString::fromLatin1(name)}, {QStringLiteral("V"), QString::fromLatin1(value)}});
        trans.SetQYBH(QStringLiteral("T1"));
        trans.Setqysdssblx(1);
        trans.SetEXISTFZJG(QStringLiteral("01"));
    }
    void TearDown() override {
        delete form.data();
        MainFixture::TearDown();
    }

    qx::main::TFrm_Mana &open(bool invoices = false) {
        delete form.data();
        form = new qx::main::TFrm_Mana(nullptr, qx::main::GTrans_Invoice, qx::main::GUserRight, &trans);
        form->IsFPYH = invoices;
        form->FormShow();
        return *form;
    }
    // The form of an invoicing taxpayer T1 whose invoice context holds money type 1, 50 invoices a
    // file and issuing from external data unlocked; answers the context.
    qx::common::TInvoiceTrans &openWithInvoiceSettings() {
        makeInvoiceDb(QStringLiteral("T1"));
        EXPECT_TRUE(qx::common::TInvoiceCommonClass::PointInvoiceDb(QStringLiteral("T1")));
        auto &ctx = *qx::main::GTrans_Invoice;
        ctx.SetMoneyType(1);
        ctx.SetMax_Page(50);
        ctx.SetIfLockInvoiceMakeout_WBZL(0);
        open(true);
        return ctx;
    }
    // Backups (of the program folder and of its data alike) go to `place`. Answers where the copy of
    // the program folder stands there, and the two places a backup or a restore leaves beside it:
    // the earlier copy set aside, and a copy still being made.
    struct BackupPlace {
        QString copy, aside, copying;
    };
    BackupPlace backUpIn(const QString &place) {
        exec(dm->AC_CON(), QStringLiteral("insert into BkupInfo (BackupPath,DataBackupPath) values (:P,:P)"),
             {{QStringLiteral("P"), place}});
        const QString name = QFileInfo(folder->path()).fileName();
        return {place + QLatin1Char('/') + name, place + QStringLiteral("/.") + name + QStringLiteral(".replaced"),
                place + QStringLiteral("/.") + name + QStringLiteral(".copying")};
    }
    qx::cellview::TCell &sheet() { return *form->systemParameter; }
    QString taxpayerColumn(const QString &column) {
        return scalar(dm->AC_CON(), QStringLiteral("select %1 from R_TAXPAYER where RTP_ID='T1'").arg(column)).toString();
    }
    QString share(const char *name) {
        return scalar(dm->AC_CON(), QStringLiteral("select CST_VALUE from C_RTPSYSPARA where RTP_ID='T1' and CST_NAME=:N"),
                      {{QStringLiteral("N"), QString::fromLatin1(name)}})
            .toString();
    }
    QString invoiceSetting(const char *name) {
        return scalar(*invoiceCon, QStringLiteral("select DS_VALUE from CN_SYSTEMSETINFO where DS_NAME=:N"),
                      {{QStringLiteral("N"), QString::fromLatin1(name)}})
            .toString();
    }

    qx::common::TTrans trans;
    QPointer<qx::main::TFrm_Mana> form;
};
