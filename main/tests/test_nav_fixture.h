#pragma once
// The main window with a logged-in taxpayer's contexts, for the navigation panels: helpers that
// read what a panel opened, add declaration batches and saved returns, and give the taxpayer an
// invoice database with an approval, a lock row and a selling list in stock.
#include "MainFixture.h"

#include "qx/business/WorkbookSave.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/Trans.h"
#include "qx/main/NavPanel.h"
#include "qx/main/ShellHooks.h"
#include "qx/testing/ProgramFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <functional>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

class NavFixture : public MainFixture {
protected:
    NavFixture() = default;
    explicit NavFixture(qx::testing::ClientSetup setup) : MainFixture(std::move(setup)) {}

    static QString qybh() { return QStringLiteral("3301000001"); }

    void SetUp() override {
        // A test before this one in the same process may have ended the application outside any
        // event loop (the exit path), which makes every later modal loop return at once; one run
        // of the application's loop clears that.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        MainFixture::SetUp();
        using namespace qx::main;
        GTrans->QYBH = qybh();
        GTrans->QYMC = QStringLiteral("测试企业");
        GTrans->QYLX = QStringLiteral("1");
        GTrans->UserID = QStringLiteral("admin");
        setNow(QDateTime(QDate(2012, 5, 10), QTime(10, 0, 0)));
        mainFrm->show();
    }
    void TearDown() override {
        qx::common::GsSBRQ.clear();
        MainFixture::TearDown();
    }

    // ---- what the panels opened
    QList<QMdiSubWindow *> windows() const { return mainFrm->mdiArea->subWindowList(QMdiArea::CreationOrder); }
    QWidget *lastForm() const {
        const auto w = windows();
        return w.isEmpty() ? nullptr : w.last()->widget();
    }
    template <class T>
    T *last() const {
        return qobject_cast<T *>(lastForm());
    }
    // The function class the newest window stands in for, or the class of the form itself once a
    // library provides it ("" when there is no window).
    QString lastTarget() const {
        if (auto *s = last<qx::main::TFrm_StandIn>()) return s->property("target").toString();
        QWidget *w = lastForm();
        return w ? QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1) : QString();
    }
    QVariant lastState(const char *name) const {
        QWidget *w = lastForm();
        return w ? w->property(name) : QVariant();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The files the forms read at their opening, as the program folder holds them: templates,
    // position maps, help and policy texts, pictures, the grid returns' layouts and the investor
    // returns' settings.
    void installProgramFiles() {
        for (const char *sub : {"cll", "cellpos", "help", "policy", "bmp"})
            ASSERT_TRUE(qx::testing::copyTree(qx::testing::distDir() + QLatin1Char('/') + QLatin1String(sub),
                                              folder->file(QLatin1String(sub))));
        const QDir dist(qx::testing::distDir());
        for (const QFileInfo &f : dist.entryInfoList({QStringLiteral("trans*.xml"), QStringLiteral("*.ini")}, QDir::Files)) {
            if (f.fileName() == QLatin1String("QxClient.ini") || f.fileName() == QLatin1String("CurrentVersion.ini")) continue;
            ASSERT_TRUE(QFile::copy(f.filePath(), folder->file(f.fileName()))) << f.fileName().toStdString();
        }
    }

    // ---- declarations
    // The annual income-tax settlement of 2009 as the declaration month, its type A.
    static void settlementOf2009() {
        qx::common::GsSBRQ = QStringLiteral("20095");
        qx::main::GTrans->Setqysdshjlx(1);
    }
    void addBatch(const QString &id, const QString &month, const QString &ifexp = QStringLiteral("0")) {
        exec(dm->AC_CON(),
             QStringLiteral("insert into D_RTPBATCH (RTP_ID,DH_BATCHID,IFEXP,ZBTAX_DATE,EXP_MONTH,SBFS) "
                            "values (:R,:B,:E,'2024-03-01',:M,'0')"),
             {{QStringLiteral("R"), qybh()}, {QStringLiteral("B"), id}, {QStringLiteral("E"), ifexp},
              {QStringLiteral("M"), month}});
    }
    void addSaved(const QString &dtId, const QString &kind, const QString &levy, const QString &file,
                  const QString &batch) {
        const QVariantMap p{{QStringLiteral("ID"), dtId},   {QStringLiteral("K"), kind}, {QStringLiteral("R"), qybh()},
                            {QStringLiteral("T"), levy},    {QStringLiteral("F"), file}, {QStringLiteral("B"), batch}};
        if (kind == QLatin1String("C")) {
            QVariantMap q = p;
            q.remove(QStringLiteral("K"));
            exec(dm->AC_CON(),
                 QStringLiteral("insert into D_TAXKINDCWBB (DT_ID,RTP_ID,ZBTAX_DATE,UPLOADFILE,DT_LEVYTYPE,DT_BANCHID,"
                                "DH_SBFS,DH_SENDSIGN) values (:ID,:R,'2024-03-15',:F,:T,:B,'1','0')"),
                 q);
        } else {
            exec(dm->AC_CON(),
                 QStringLiteral("insert into D_TAXKIND (DT_ID,BTK_ID,RTP_ID,ZBTAX_DATE,UPLOADFILE,DT_LEVYTYPE,DT_BANCHID,"
                                "DH_SBFS,DH_SENDSIGN) values (:ID,:K,:R,'2024-03-15',:F,:T,:B,'1','0')"),
                 p);
        }
    }
    // The saved copy of a declaration added by addSaved, as a workbook that opens: the shipped
    // template `templateName`.
    void addSavedWorkbook(const QString &batch, const QString &file, const QString &templateName) {
        const auto path = qx::business::savedReturnPath(qybh(), QStringLiteral("2024-03-15"), batch, file);
        ASSERT_TRUE(path.has_value());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(*path).path()));
        ASSERT_TRUE(QFile::copy(qx::testing::distDir() + QStringLiteral("/cll/") + templateName, *path));
    }
    QVariant mainScalar(const QString &sql, const QVariantMap &params = {}) { return scalar(dm->AC_CON(), sql, params); }

    // ---- invoices: an approval with its deadline, a lock row and one selling list of kind P1111
    // with its stock, then the invoice context loaded.
    static QString kind() { return QStringLiteral("P1111"); }
    void invoiceTaxpayer(const QString &lockStatus = QStringLiteral("0"), bool withLockRow = true,
                         bool withSellList = true) {
        makeInvoiceDb(qybh());
        dm->AC_Sys_InvoiceBeforeConnect(qx::common::invoiceDbFileName(qybh()));
        mainFrm->IsFPYH = true;
        if (withLockRow)
            execInv(QStringLiteral("insert into CN_LOCKINVOICE (CUL_CURRENTUNLOCKDATE,CNLI_UNLOCKSTATUS,CNLI_LOCKDATE) "
                                   "values ('2012-04-01 08:00:00',:S,'2012-05-31')"),
                    {{QStringLiteral("S"), lockStatus}});
        execInv(QStringLiteral("insert into CN_CONFIRMLIST (RTP_ID,RTP_NAME,RTP_IDENTIFYID,INVOICE_DOT,INVOICE_LIMMIT,"
                               "CCLS_SUMTOTAL) values (:R,'测试企业','330100000000001','0007','2012-05-31',10000)"),
                {{QStringLiteral("R"), qybh()}});
        if (withSellList) {
            const QString code = QStringLiteral("144001100001");
            const QString first = qx::common::T_InvoiceAccount::toNumberText(1),
                          last = qx::common::T_InvoiceAccount::toNumberText(100);
            execInv(QStringLiteral("insert into CN_SELLLIST (CNSL_VOUCHERNUM,ZBI_INVOICECODE,ZIC_INVOICECODE,CNSL_NUM,"
                                   "CNSL_INVOICENOSTART,CNSL_INVOICENOEND,CNSL_OPERATESTYLE,CNSL_CURRENTINVOICECODE,"
                                   "CNSL_USESIGN) values ('S1',:K,:C,0,:F,:L,'0',:F,'2')"),
                    {{QStringLiteral("K"), kind()}, {QStringLiteral("C"), code}, {QStringLiteral("F"), first},
                     {QStringLiteral("L"), last}});
            execInv(QStringLiteral("insert into CN_STOREBOOK (CNS_VOUCHERNUM,INVOICSERIAL,INVOICE_CODE,INVOICE_STARTCODE,"
                                   "INVOICE_ENDCODE,INVOICE_NUM,USEFLAG) values ('V1',:K,:C,:F,:L,100,1)"),
                    {{QStringLiteral("K"), kind()}, {QStringLiteral("C"), code}, {QStringLiteral("F"), first},
                     {QStringLiteral("L"), last}});
        }
        execInv(QStringLiteral("update CN_SYSPARAM set CST_DATE='2012-05-01 09:00:00' where CST_NAME='CUL_FILECODE'"));
        ASSERT_EQ(qx::main::GTrans_Invoice->LoadFromDB(), 1);
    }
    void execInv(const QString &sql, const QVariantMap &params = {}) { exec(dm->AC_Sys_Invoice(), sql, params); }
    QVariant invScalar(const QString &sql, const QVariantMap &params = {}) {
        return scalar(dm->AC_Sys_Invoice(), sql, params);
    }
    // The logged-in operator: type and menu rights.
    static void operatorWith(const QString &type, const QStringList &rights) {
        auto *r = qx::main::GUserRight;
        r->SetUSERID(QStringLiteral("001"));
        r->SetUSERTYPE(type);
        std::vector<qx::common::TMENU> menu;
        for (const QString &id : rights) menu.push_back({id, QString()});
        r->SetMENU(menu);
    }

    // Print templates offered for the kind ("001" .. with the files fpNNN.cll copied into cll/).
    void offerTemplates(const QStringList &numbers) {
        execInv(QStringLiteral("insert into CN_HISTORYINVOICENAME (DH_INVOICENO,DH_INVOICENAME) values (:K,'服务业发票')"),
                {{QStringLiteral("K"), kind()}});
        QDir().mkpath(qx::programPath(QStringLiteral("cll")));
        // The issue form also opens the roll-printing layout.
        QFile::copy(qx::testing::distDir() + QStringLiteral("/cll/celljsjdmodal.cll"),
                    qx::programPath(QStringLiteral("cll/celljsjdmodal.cll")));
        for (const QString &n : numbers) {
            const QString file = QStringLiteral("fp%1.cll").arg(n);
            execInv(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID,ZPT_NAME,ZPT_IFWB,ZPT_IFHD,ZPT_CELLNAME) "
                                   "values (:ID,:NAME,0,0,:FILE)"),
                    {{QStringLiteral("ID"), n}, {QStringLiteral("NAME"), QStringLiteral("模板") + n}, {QStringLiteral("FILE"), file}});
            execInv(QStringLiteral("insert into CN_INVOICECODETOCELL (ZBI_INVOICECODE,ZPT_ID,CNI_USEFLAG) values (:K,:ID,'1')"),
                    {{QStringLiteral("K"), kind()}, {QStringLiteral("ID"), n}});
            QFile::copy(qx::testing::distDir() + QStringLiteral("/cll/") + file, qx::programPath(QStringLiteral("cll/") + file));
        }
    }

    // The kind's default trade class and item for the ordinary templates (服务业, 咨询业), at the
    // cells of template 001; the vehicle-trade item is not among the kind's items.
    void defaultTradeAndItem() {
        execInv(QStringLiteral("insert into ZN_TRADETYPE (TT_CODE,TT_NAME) values ('10','服务业')"));
        execInv(QStringLiteral("insert into ZN_ITEMTYPE (IT_CODE,IT_NAME) values ('013','咨询业')"));
        execInv(QStringLiteral("insert into CN_INVOICEWRITE (CBI_INVOICECODE,TT_CODE,IT_CODE,MODEL_TYPE,IFdefault) "
                               "values (:K,'10','013','0','1')"),
                {{QStringLiteral("K"), kind()}});
        execInv(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_CELLPOSINFO='TTName_C=7;TTName_R=6;ITName_C=2;ITName_R=11' "
                               "where ZPT_ID='001'"));
        QDir().mkpath(qx::programPath(QStringLiteral("cellpos")));
        QFile::copy(qx::testing::distDir() + QStringLiteral("/cellpos/fp022.xml"),
                    qx::programPath(QStringLiteral("cellpos/fp022.xml")));
    }

    // Runs `show`; the first modal window it brings up is handed to `answer`, which must close it.
    // Answers whether a modal window came up.
    static bool withModal(const std::function<void()> &show, const std::function<void(QWidget *)> &answer) {
        bool seen = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || seen) return;
            seen = true;
            poll.stop();
            answer(w);
        });
        poll.start();
        show();
        return seen;
    }

    // Captions of the visible groups of a panel, and of the enabled items of a group.
    static QStringList visibleGroups(const qx::main::TNavPanel &p) {
        QStringList out;
        for (int g = 0; g < p.groupBar->groupCount(); ++g)
            if (!p.groupBar->isGroupHidden(g)) out << p.groupBar->groupCaption(g);
        return out;
    }
    static QStringList enabledItems(const qx::main::TNavPanel &p, const QString &group) {
        QStringList out;
        const int g = p.groupBar->groupIndex(group);
        for (QPushButton *b : p.groupBar->items(g))
            if (b->isEnabled() && !b->isHidden()) out << b->text();
        return out;
    }
};
