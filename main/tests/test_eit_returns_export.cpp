// The enterprise income tax returns through the declaration export: an annual settlement A saved
// from the period wizard and a prepayment A saved by its form travel in the container of the
// current data and of the batch as the very bytes of their saved copies, with their FILELOG lines,
// and the returns' own check rules pass them.
#include "test_decl_export_fixture.h"

#include "qx/cell/SheetOps.h"
#include "qx/cellview/TCell.h"
#include "qx/common/FileContainer.h"
#include "qx/common/FormCatalogue.h"
#include "qx/main/BatchExport.h"
#include "qx/main/DeclExportForm.h"
#include "qx/main/FormCatalogue.h"
#include "qx/qysdshj/Settlement.h"
#include "qx/qysdshj/Wizard.h"
#include "qx/qysdsyj/Prepayment.h"

#include <QApplication>
#include <QDateEdit>
#include <QPointer>
#include <QTableWidget>

using namespace qx::main;

class EitReturnExport : public ExportFixture {
protected:
    EitReturnExport()
        : ExportFixture(qx::testing::ClientSetup().withTemplates().withCertificates().withCodeLists()) {}

    void SetUp() override {
        ExportFixture::SetUp();
        // The returns' own rules run on the saved workbooks.
        qx::main::resetDeclarationCheckHooks();
        trans.SetQYMC(QStringLiteral("泽尔巴测试商贸有限公司"));
        trans.SetSWDJZH(QStringLiteral("330100000000001"));
        trans.SetCYL(QStringLiteral("0"));
        trans.Setqysdshjlx(1);
        trans.SetSDSSBFS(QStringLiteral("0"));
        trans.SetSDSYJBZ(QStringLiteral("1"));
        trans.SetSDSYJJE(QStringLiteral("1000.00"));
        trans.SetQYSDSYJ_ZJGYFTBL(25);
        trans.SetQYSDSYJ_ZYCZJZFPBL(25);
        trans.SetQYSDSYJ_FJJGFTBL(50);
        const QDate today = QDate::currentDate();
        qx::common::GsSBRQ = QString::number(today.year()) + QString::number(today.month());
        execMain(QStringLiteral("insert into D_RTPBATCH (RTP_ID,DH_BATCHID,IFEXP,ZBTAX_DATE,EXP_MONTH,DH_DATE,SBFS) "
                                "values (:R,:B,'0',:D,:M,:M,'0')"),
                 {{QStringLiteral("R"), qybh()}, {QStringLiteral("B"), batchId()},
                  {QStringLiteral("D"), today.toString(QStringLiteral("yyyy-MM-dd"))},
                  {QStringLiteral("M"), today.toString(QStringLiteral("yyyy-MM"))}});
        saveSettlementA();
        savePrepaymentA();
    }
    void TearDown() override {
        for (auto &f : forms)
            if (f) delete f.data();
        forms.clear();
        qx::common::GsSBRQ.clear();
        ExportFixture::TearDown();
    }

    // A settlement A for last year from the wizard: the main table and two schedules, checked and saved.
    void saveSettlementA() {
        qx::common::OpenState s;
        s.trans = &trans;
        s.args = {{QStringLiteral("bbType"), QStringLiteral("0")}, {QStringLiteral("sbfs"), QStringLiteral("0")}};
        (*formCatalogue().find(QStringLiteral("TFrm_Wizard_First")))(s);
        qx::qysdshj::TFrm_Wizard_First *w = qx::qysdshj::Frm_Wizard_First;
        ASSERT_TRUE(w);
        const int year = QDate::currentDate().year() - 1;
        w->FramFirst->dtkStart->setDate(QDate(year, 1, 1));
        w->FramFirst->dtkEnd->setDate(QDate(year, 12, 31));
        w->SPNextClick();
        w->SPFinishClick();
        QApplication::processEvents();
        qx::qysdshj::TFrmQYSDSHJ *f = qx::qysdshj::FrmQYSDSHJ;
        ASSERT_TRUE(f);
        forms << f;
        qx::cell::SheetOps &c = *f->Cell_BB;
        c.SetCellDouble(6, 8, 0, 5000000);
        c.SetCellDouble(6, 9, 0, 3000000);
        c.SetCellDouble(6, 41, 0, 100000);
        c.SetCellDouble(4, 10, 1, 5000000);   // sales of goods, which the schedules' line 1 adds up
        c.SetCellDouble(4, 9, 4, 3000000);    // cost of goods sold
        c.CalculateAll();
        dialogs.clear();
        f->btnSaveClick();
        ASSERT_EQ(f->fGetMode(), 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        f->close();
    }
    // A prepayment A of a single enterprise paying by instalment.
    void savePrepaymentA() {
        qx::common::OpenState s;
        s.trans = &trans;
        s.args = {{QStringLiteral("mode"), 0}};
        auto *f = dynamic_cast<qx::qysdsyj::TFrm_QYSDSYJ *>((*formCatalogue().find(QStringLiteral("TFrm_QYSDSYJ")))(s));
        ASSERT_TRUE(f);
        forms << f;
        dialogs.clear();
        f->btnSaveClick();
        ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        f->close();
    }

    struct Saved {
        QString type, file, dhDate;
        QByteArray bytes;
    };
    // The saved returns of the batch by report type, with the bytes of their saved copies.
    std::map<QString, Saved> saved() {
        std::map<QString, Saved> out;
        qx::db::Query q(con(), QStringLiteral("select DT_LEVYTYPE,UPLOADFILE,ZBTAX_DATE,DH_DATE from D_TAXKIND "
                                          "where DT_BANCHID=:B and BTK_ID='51'"));
        q.bind(QStringLiteral("B"), batchId()).open();
        for (; !q.eof(); q.next()) {
            const QString path = outFolder + QLatin1Char('/') + q.text(2).left(7) + QLatin1Char('/') + batchId() +
                                 QLatin1Char('/') + q.text(1);
            out[q.text(0)] = {q.text(0), q.text(1), q.text(3), read(path)};
        }
        return out;
    }
    std::map<QString, QByteArray> unpacked() {
        std::map<QString, QByteArray> out;
        QTemporaryDir dir;
        EXPECT_TRUE(qx::common::container::unpack(target.path() + QStringLiteral("/3301000001_trans.drg"), dir.path()));
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files)) out[name] = read(dir.filePath(name));
        return out;
    }
    // Every saved copy is a member, byte for byte, and logged in FILELOG.dat in the order saved.
    void expectMembersAreTheSavedCopies() {
        const std::map<QString, Saved> returns = saved();
        ASSERT_EQ(returns.size(), 2u);
        const auto members = unpacked();
        QStringList names;
        for (const auto &[name, data] : members) names << name;
        const Saved &a = returns.at(QStringLiteral("13")), &p = returns.at(QStringLiteral("37"));
        EXPECT_EQ(names, (QStringList{a.file, p.file, QStringLiteral("FILELOG.dat"), QStringLiteral("trans.dat")}));
        EXPECT_EQ(a.dhDate, QString::number(QDate::currentDate().year() - 1));
        for (const Saved *r : {&a, &p}) {
            EXPECT_GT(r->bytes.size(), 1000) << r->file.toStdString();
            EXPECT_TRUE(members.count(r->file) && members.at(r->file) == r->bytes) << r->file.toStdString();
        }
        const QByteArray log = members.count(QStringLiteral("FILELOG.dat")) ? members.at(QStringLiteral("FILELOG.dat")) : QByteArray();
        const QList<QByteArray> lines = log.split('\n');
        EXPECT_EQ(lines.value(1), "3301000001,,,,,,trans.dat");
        EXPECT_TRUE(lines.contains(qx::gbk::encode(QStringLiteral("3301000001,%1,51,13,,,%2").arg(a.dhDate, a.file))))
            << log.toStdString();
        EXPECT_TRUE(lines.contains(qx::gbk::encode(QStringLiteral("3301000001,,51,37,,,%1").arg(p.file)))) << log.toStdString();
        EXPECT_EQ(lines.size(), 5);   // version, trans.dat, two returns, the closing newline
    }

    QList<QPointer<QWidget>> forms;
};

TEST_F(EitReturnExport, TheCurrentDataCarriesTheSavedCopies) {
    auto exportForm = std::make_unique<TFrm_CurrentTransDataExp>(nullptr, nullptr, &rights, &trans);
    exportForm->setTargetFolder(target.path());
    dialogs.clear();
    exportForm->btnexpClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导出成功！")});
    expectMembersAreTheSavedCopies();
}

TEST_F(EitReturnExport, TheBatchCarriesTheSavedCopies) {
    TFrm_TRANSDATAEXPTMP form(nullptr, &trans);
    form.setTargetFolder(target.path());
    QStringList shown;
    form.showCheckError = [&](QStringList &l) { shown << l; };
    form.dtpBegin->setDate(QDate::currentDate().addMonths(-1));
    form.dtpEnd->setDate(QDate::currentDate().addMonths(1));
    form.btnSearchClick();
    ASSERT_EQ(form.tgMain->rowCount(), 1);
    form.tgMain->setCurrentCell(0, 0);
    ASSERT_EQ(form.tgsub->rowCount(), 2);
    dialogs.clear();
    form.btnexpClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导出成功")});
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    expectMembersAreTheSavedCopies();
}
