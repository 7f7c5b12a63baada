/*
 * Takes review screenshots under /tmp with no assertions. It sets up taxpayer T1 and opens the
 * management form on two sheets. It then starts a local SOAP service with sample answers for T1
 * and writes its port and path into C_SYSPARA. Finally it opens the taxpayer-init form and runs
 * its download.
 */
#include "MainFixture.h"
#include "qx/bureau/SoapService.h"
#include "qx/common/Trans.h"
#include "qx/main/SoapInit.h"
#include "qx/main/SysSettings.h"
#include <QDir>
#include <QCoreApplication>
#include "qx/cellview/TCell.h"
#include <QPixmap>
TEST_F(MainFixture, ZzTmpShots) {
    QDir().mkpath(folder->file("cll"));
    // The systemParameter.cll template is copied into the test folder before the form opens,
    // because sheet 1 of that workbook is shown below.
    QFile::copy(qx::testing::distDir() + "/cll/systemParameter.cll", folder->file("cll/systemParameter.cll"));
    addTaxpayer("T1", "甲公司", QString());
    exec(dm->AC_CON(), "update R_TAXPAYER set R_STARTPOINT=5000, IF_MINI=1, D_ENTERDECFLAG='1', D_ENTERCOLTYPE=2, RTP_CWBBTYPE='3', RTP_CWBBTYPE_NEW='0' where RTP_ID='T1'");
    qx::common::TTrans trans; trans.SetQYBH("T1");
    auto *f = new qx::main::TFrm_Mana(nullptr, qx::main::GTrans_Invoice, nullptr, &trans);
    f->IsFPYH = true;
    f->show();
    // Pending show and layout events run before each grab, so the picture is not taken of an
    // unpainted window.
    QCoreApplication::processEvents();
    f->grab().save("/tmp/shot_mana.png");
    f->systemParameter->SetCurSheet(1);
    QCoreApplication::processEvents();
    f->grab().save("/tmp/shot_mana1.png");
    delete f;
    qx::bureau::SoapService s; int port = s.start(); qx::bureau::addSampleAnswers(s, "T1");
    exec(dm->AC_CON(), "update C_SYSPARA set CST_VALUE=:V where CST_NAME='WEBSERVERCEPORT'", {{"V", QString::number(port)}});
    exec(dm->AC_CON(), "update C_SYSPARA set CST_VALUE='/services/FiledeskInterfaces' where CST_NAME='WEBSERVERCEURL'");
    auto *g = new qx::main::TFrm_RTaxPayerInit(nullptr, &trans);
    g->show(); g->FormActivate(); g->btnDownLoadClick();
    QCoreApplication::processEvents();
    g->grab().save("/tmp/shot_soap.png");
    delete g;
}
