// The way into the declaration panel: the open batch and its month, the month dialog that opens a
// new batch, and the state a workbook return of the open batch opens with.
#include "qx/business/SingleParent.h"
#include "qx/ui/AreaWindow.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/main/DeclNav.h"
#include "shell/EditionSeam.h"
#include "qx/ui/Dialogs.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace qx::main {

using common::DM_DB;
using common::TCommonClass;

namespace {

// Written as yyyy-MM-dd; used for a new batch's ZBTAX_DATE and for the fill date of an unsaved
// return.
QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

void showDatabaseError(const std::exception &e) { ui::dialogs().error(common::databaseErrorText(e)); }

}  // namespace

// ---------------------------------------------------------------- entry

QString declarationMonthOf(const QString &expMonth) { return expMonth.left(4) + expMonth.mid(5); }

// Refused returns without a message only when trans or DM_DB is missing; every other refusal has
// already warned the operator.
DeclarationEntry enterDeclarations(QMdiArea *area, QWidget *mainWindow, common::TTrans *trans,
                                   common::TUserRight *rights, bool isFPYH) {
    if (!trans || !DM_DB) return DeclarationEntry::Refused;
    // Applies only in editions that need initialisation, and only to QYLX "9".
    if (edition::declarationsNeedInitialisation() && trans->GetQYLX() == QLatin1String("9")) {
        ui::dialogs().warn(QStringLiteral("您没有做介质初始化,不能申报！"));
        return DeclarationEntry::Refused;
    }
    // Rights are checked only for FPYH: an administrator (USERTYPE "0") or any menu entry "020" is
    // enough, while a null rights pointer counts as neither and is refused.
    if (isFPYH) {
        const bool administrator = rights && rights->USERTYPE == QLatin1String("0");
        const auto granted = rights ? std::count_if(rights->MENU.begin(), rights->MENU.end(),
                                                    [](const common::TMENU &m) { return m.U_MENUID == QLatin1String("020"); })
                                    : 0;
        if (!administrator && granted == 0) {
            ui::dialogs().warn(QStringLiteral("您没有申报权限！"));
            return DeclarationEntry::Refused;
        }
    }
    QString expMonth;
    bool open = false;
    try {
        // Looks for a batch not yet exported; if several match, the first row's month is used,
        // with no ordering.
        db::Query q(DM_DB->AC_CON(),
                    QStringLiteral("select exp_month,ifexp from d_rtpbatch WHERE rtp_id=:rtp_id and ifexp='0'"));
        q.bind(QStringLiteral("rtp_id"), trans->GetQYBH()).open();
        if (!q.eof()) {
            open = true;
            expMonth = q.text(QStringLiteral("exp_month"));
        }
    } catch (const std::exception &e) {
        showDatabaseError(e);
        return DeclarationEntry::Refused;
    }
    if (open) {
        // Drops the fifth character: "2023-7" becomes "20237", the same text startDeclarationBatch
        // stores for year 2023 and month 7.
        common::GsSBRQ = declarationMonthOf(expMonth);
        openDeclarationPanel(area, trans);
        return DeclarationEntry::PanelOpened;
    }
    // With no open batch, the non-modal month dialog opens and MonthAsked is returned at once,
    // before the operator picks; the dialog deletes itself on close.
    auto *dlg = new TfrmSBYF(mainWindow, area, trans);
    dlg->show();
    return DeclarationEntry::MonthAsked;
}

TFrm_Nav *openDeclarationPanel(QMdiArea *area, common::TTrans *trans) {
    // The panel has no owner widget and is handed to the MDI area by showIn.
    auto *panel = new TFrm_Nav(nullptr, trans);
    panel->setWindowTitle(QStringLiteral("开始申报"));
    panel->showIn(area, true);
    return panel;
}

bool startDeclarationBatch(const QString &taxpayerId, int year, int month) {
    // Only the month is checked here; the year comes unchecked, or bounded to 1900–9999 when it
    // comes from the dialog's spin box.
    if (month <= 0 || month > 12) {
        ui::dialogs().warn(QStringLiteral("请选择正确申报月份！"));
        return false;
    }
    if (!DM_DB) return false;
    // No zero padding: year 2023 and month 7 give "2023-7".
    const QString expMonth = QString::number(year) + QLatin1Char('-') + QString::number(month);
    try {
        db::Connection &c = DM_DB->AC_CON();
        // The counter moves inside the batch's transaction, so a batch that cannot be written
        // takes no number.
        db::Transaction t(c);
        const int64_t next = TCommonClass::fGetNextKeyID(QStringLiteral("BATCH_ID"));
        // The id is padded with zeros to at least 15 digits, so 42 becomes "000000000000042"; a
        // longer number is kept whole.
        const QString batchId = QStringLiteral("%1").arg(next, 15, 10, QLatin1Char('0'));
        db::Query q(c, QStringLiteral("insert into D_RTPBATCH (RTP_ID,DH_BATCHID,ZBTAX_DATE,EXP_MONTH,IFEXP,SBFS) "
                                      "values (:RTP_ID,:DH_BATCHID,:ZBTAX_DATE,:EXP_MONTH,'0','0')"));
        q.bind(QStringLiteral("RTP_ID"), taxpayerId)
            .bind(QStringLiteral("DH_BATCHID"), batchId)
            .bind(QStringLiteral("ZBTAX_DATE"), today())
            .bind(QStringLiteral("EXP_MONTH"), expMonth);
        q.exec();
        t.commit();
    } catch (const std::exception &e) {
        // On any database error the operator sees it, false is returned, and GsSBRQ keeps its
        // earlier value.
        showDatabaseError(e);
        return false;
    }
    // Set only after the commit, in the same unpadded year-month form that declarationMonthOf
    // produces.
    common::GsSBRQ = QString::number(year) + QString::number(month);
    return true;
}

// ---------------------------------------------------------------- month dialog

TfrmSBYF::TfrmSBYF(QWidget *owner, QMdiArea *area, common::TTrans *trans)
    : ui::FormDialog(owner), area_(area), trans_(trans) {
    ui::keepsNoInput(this, "a choice of the declaration month that opens the panel");
    setObjectName(QStringLiteral("frmSBYF"));
    // Both buttons end in close(), which deletes the dialog; enterDeclarations keeps no pointer to
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("请选择申报月份"));
    lblQYBH = new QLabel(trans ? trans->GetQYBH() : QString(), this);
    lblQYMC = new QLabel(trans ? trans->GetQYMC() : QString(), this);
    lblQYBH->setObjectName(QStringLiteral("lblQYBH"));
    lblQYMC->setObjectName(QStringLiteral("lblQYMC"));
    const QDate now = QDate::currentDate();
    seYear = new QSpinBox(this);
    seYear->setObjectName(QStringLiteral("seYear"));
    seYear->setRange(1900, 9999);
    seYear->setValue(now.year());
    seMonth = new QSpinBox(this);
    seMonth->setObjectName(QStringLiteral("seMonth"));
    seMonth->setRange(1, 12);
    // Wrapping lets the month step from 12 to 1 and back; the year does not follow.
    seMonth->setWrapping(true);
    seMonth->setValue(now.month());
    // The month picks the declarations the panel opens for.
    ui::notInput(seYear);
    ui::notInput(seMonth);
    RzBitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    RzBitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    // Enter confirms the month.
    RzBitBtn1->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("企业编号："), lblQYBH);
    form->addRow(QStringLiteral("企业名称："), lblQYMC);
    auto *when = new QHBoxLayout;
    when->addWidget(seYear);
    when->addWidget(new QLabel(QStringLiteral("年"), this));
    when->addWidget(seMonth);
    when->addWidget(new QLabel(QStringLiteral("月"), this));
    when->addStretch();
    form->addRow(QStringLiteral("申报月份："), when);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(340);

    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { RzBitBtn2Click(); });
}

void TfrmSBYF::RzBitBtn1Click() {
    if (!trans_) return;
    // A null trans or a failed batch leaves the dialog open so the operator can retry or cancel.
    if (!startDeclarationBatch(trans_->GetQYBH(), seYear->value(), seMonth->value())) return;  // the dialog stays
    // If a panel already exists, the new batch is recorded but no second panel opens.
    if (!Frm_Nav) openDeclarationPanel(area_, trans_);
    close();
}

void TfrmSBYF::RzBitBtn2Click() { close(); }

// ---------------------------------------------------------------- workbook returns

QVariantMap TWorkbookOpening::state() const {
    // taxKind comes from the record's Btk_ID for a saved return and from the caller otherwise;
    // levyType is always the caller's, and mode is 1 for saved and 0 for new.
    QVariantMap m{{QStringLiteral("taxKind"), saved ? rec.Btk_ID : taxKind},
                  {QStringLiteral("levyType"), levyType},
                  {QStringLiteral("mode"), saved ? 1 : 0}};
    if (saved) {
        m.insert(QStringLiteral("fileName"), rec.UPLOADFILE);
        m.insert(QStringLiteral("dtid"), rec.DT_ID);
        m.insert(QStringLiteral("batchId"), rec.DT_BANCHID);
        m.insert(QStringLiteral("sbfs"), rec.DH_SBFS);
        m.insert(QStringLiteral("sendSign"), rec.DH_SENDSIGN);
        m.insert(QStringLiteral("fillDate"), rec.ZBTAX_DATE);
    } else {
        m.insert(QStringLiteral("fileName"), templateName);
        m.insert(QStringLiteral("sbfs"), QStringLiteral("0"));
        m.insert(QStringLiteral("fillDate"), fillDate);
    }
    return m;
}

std::optional<TWorkbookOpening> findWorkbookReturn(const QString &taxpayerId, const QString &taxKind,
                                                   const QString &levyType, const QString &templateName) {
    TWorkbookOpening o;
    o.taxKind = taxKind;
    o.levyType = levyType;
    o.templateName = templateName;
    o.rec.DT_LEVYTYPE = levyType;
    try {
        const QString batchId = TCommonClass::fGetBatch_ID(taxpayerId);
        // The return counts as saved only when an open batch id is found and fGetIfExp fills rec;
        // an empty batch id skips that second query.
        o.saved = !batchId.isEmpty() && TCommonClass::fGetIfExp(taxpayerId, taxKind, batchId, o.rec);
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("申报数据查询错误"), e));
        return std::nullopt;
    }
    // Only a new return gets today's date; a saved one keeps the ZBTAX_DATE in its record.
    if (!o.saved) o.fillDate = today();
    return o;
}

// Writes to the form the same fields that state() puts into a map; Trans is assigned in both
// cases, even when null.
void applyWorkbookOpening(business::TFrm_SingleParent &form, const TWorkbookOpening &o, common::TTrans *trans) {
    if (o.saved) {
        form.SetSBFS(o.rec.DH_SBFS);
        form.PSetMode(1);
        form.FileName = o.rec.UPLOADFILE;
        form.PSetdtid(o.rec.DT_ID);
        form.TaxKind = o.rec.Btk_ID;
        form.PSetbatchid(o.rec.DT_BANCHID);
        form.SetSendsign(o.rec.DH_SENDSIGN);
        form.FillDate = o.rec.ZBTAX_DATE;
    } else {
        form.SetSBFS(QStringLiteral("0"));
        form.FillDate = o.fillDate;
        form.FileName = o.templateName;
        form.PSetMode(0);
    }
    form.Trans = trans;
}

}  // namespace qx::main
