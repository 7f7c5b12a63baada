/*
 * Runs a two-step wizard for an annual related-party business report. The first frame collects the
 * year, filing date, phone, legal representative and address. The second frame shows a summary of
 * those values next to the taxpayer ID and name from Trans. Next checks the first frame and fills
 * the summary. Finish builds a TFrm_QYSDSGL report, writes the same values into its sheet cells,
 * shows the report and closes the wizard. FormShow must run before Next or Finish, because it
 * creates both frames.
 */
#include "qx/business/WiszardGL.h"

#include "qx/business/Qysdsgl.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/Trans.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QScreen>
#include <QSpinBox>
#include <QTextEdit>

namespace qx::business {

TFrma_WizardGL::TFrma_WizardGL(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Frma_WizardGL"));
    auto *form = new QFormLayout(this);
    sedtYear = new QSpinBox(this);
    sedtYear->setObjectName(QStringLiteral("sedtYear"));
    // Limits the year to 1900–3000, so the spin box always holds a number and its text is never
    // blank.
    sedtYear->setRange(1900, 3000);
    rdtSBRQ = new QDateEdit(this);
    rdtSBRQ->setObjectName(QStringLiteral("rdtSBRQ"));
    rdtSBRQ->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    rdtSBRQ->setCalendarPopup(true);
    edtTEL = new QLineEdit(this);
    edtTEL->setObjectName(QStringLiteral("edtTEL"));
    edtFDDB = new QLineEdit(this);
    edtFDDB->setObjectName(QStringLiteral("edtFDDB"));
    redtAddr = new QTextEdit(this);
    redtAddr->setObjectName(QStringLiteral("redtAddr"));
    redtAddr->setAcceptRichText(false);
    redtAddr->setMaximumHeight(80);
    form->addRow(QStringLiteral("所属年度："), sedtYear);
    form->addRow(QStringLiteral("申报日期："), rdtSBRQ);
    form->addRow(QStringLiteral("联系电话："), edtTEL);
    form->addRow(QStringLiteral("法定代表人："), edtFDDB);
    form->addRow(QStringLiteral("注册地址："), redtAddr);
}

QString TFrma_WizardGL::address() const {
    QString joined;
    // Joining the pieces split on '\n' drops the line breaks. For example, "A\r\nB" becomes "A\rB"
    // here and then "AB" after the '\r' removal below.
    for (const QString &line : redtAddr->toPlainText().split(QLatin1Char('\n'))) joined += line;
    joined.remove(QLatin1Char('\r'));
    return joined;
}

TFrm_WiszardGL::TFrm_WiszardGL(QWidget *owner) : TFrm_WiszardParent(owner) {
    setObjectName(QStringLiteral("Frm_WiszardGL"));
    setWindowTitle(QStringLiteral("企业年度关联业务往来报告表导航"));
    // Centres the wizard on the primary screen's free area using its size at construction; when
    // there is no primary screen it stays where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// qobject_cast gives null when report_ holds nothing or an object of another type.
TFrm_QYSDSGL *TFrm_WiszardGL::report() const { return qobject_cast<TFrm_QYSDSGL *>(report_.data()); }

void TFrm_WiszardGL::FormShow() {
    basic = new TFrma_WizardGL;
    finish = new common::TFram_WizardFinish;
    SetStepFrames({basic, finish});
    // Defaults to the year before the current one, so a current year Y shows Y-1; the filing date
    // defaults to today.
    basic->sedtYear->setValue(QDate::currentDate().year() - 1);
    basic->rdtSBRQ->setDate(QDate::currentDate());
    PsetWizardStatu(0);
}

void TFrm_WiszardGL::PsetWizardStatu(int step) { TFrm_WiszardParent::PsetWizardStatu(step); }

void TFrm_WiszardGL::SPNextClick() {
    PFrame->setFocus();
    // Only step 0 is checked, and nothing happens before FormShow has created basic.
    if (Step() != 0 || !basic) return;
    struct Field {
        QWidget *widget;
        QString text;
        const char *name;
    };
    // The first blank entry in this order is the one reported and focused; text is trimmed first,
    // so input made only of spaces counts as blank.
    const Field fields[] = {{basic->sedtYear, basic->sedtYear->text(), "所属年度"},
                            {basic->edtTEL, basic->edtTEL->text(), "联系电话"},
                            {basic->edtFDDB, basic->edtFDDB->text(), "法定代表人"},
                            {basic->rdtSBRQ, basic->rdtSBRQ->text(), "申报日期"},
                            {basic->redtAddr, basic->redtAddr->toPlainText(), "注册地址"}};
    for (const Field &f : fields)
        if (f.text.trimmed().isEmpty()) {
            ui::dialogs().info(QStringLiteral("请输入【") + QString::fromUtf8(f.name) + QStringLiteral("】"),
                               QStringLiteral("企业基本信息输入错误"));
            f.widget->setFocus();
            return;
        }
    PsetWizardStatu(1);
    const QStringList labels{QStringLiteral("纳税人识别号"), QStringLiteral("纳税人名称"), QStringLiteral("所属年度"),
                             QStringLiteral("法定代表人"), QStringLiteral("联系电话"), QStringLiteral("申报日期"),
                             QStringLiteral("注册地址")};
    // Each value sits at the same index as its label; without Trans the ID and name are empty.
    const QStringList values{Trans ? Trans->GetSWDJZH() : QString(),
                             Trans ? Trans->GetQYMC() : QString(),
                             basic->sedtYear->text(),
                             basic->edtFDDB->text(),
                             basic->edtTEL->text(),
                             basic->rdtSBRQ->date().toString(QStringLiteral("yyyy-MM-dd")),
                             basic->address()};
    // Row 0 of the summary holds the labels and row 1 the values, one column per field.
    for (int i = 0; i < labels.size(); ++i) {
        finish->setCell(0, i, labels[i]);
        finish->setCell(1, i, values[i]);
    }
}

void TFrm_WiszardGL::SPFinishClick() {
    if (!basic) return;
    // The report has no parent; WA_DeleteOnClose below makes closing it delete it.
    auto *form = new TFrm_QYSDSGL(nullptr, Trans);
    form->TaxKind = QStringLiteral("51");
    form->FillDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    form->FileName = TFrm_QYSDSGL::kTemplate;
    form->PSetMode(0);
    form->SetSBFS(QStringLiteral("0"));
    form->SetPolicyDir(TFrm_QYSDSGL::kPolicyDir);
    form->PsetFormInit();
    cell::SheetOps &cell = *form->Cell_BB;
    // Cells are written only when the sheet reports a file name; otherwise the report opens
    // without these values.
    if (!cell.GetFileName().isEmpty()) {
        using C = TFrm_QYSDSGL::Cells;
        const auto put = [&](const CellRef &c, const QString &text) { cell.SetCellString(c.col, c.row, c.sheet, text); };
        // The name and number are read once and written to both the main cells and the t8 cells.
        const QString name = Trans ? Trans->GetQYMC() : QString(), number = Trans ? Trans->GetSWDJZH() : QString();
        put(C::qybh, Trans ? Trans->GetQYBH() : QString());
        put(C::year, basic->sedtYear->text().trimmed());
        put(C::name, name);
        put(C::swdjzh, number);
        put(C::legal, basic->edtFDDB->text().trimmed());
        put(C::phone, basic->edtTEL->text().trimmed());
        // The date goes in through SetCellDateTime, not as plain text.
        cell.SetCellDateTime(C::date.col, C::date.row, C::date.sheet,
                             basic->rdtSBRQ->date().toString(QStringLiteral("yyyy-MM-dd")));
        put(C::t8Name, name);
        put(C::t8Swdjzh, number);
        put(C::t8Address, basic->address().trimmed());
        put(C::t8Legal, basic->edtFDDB->text().trimmed());
        // Recalculates once, after every cell has been written, so formulas see all the new
        // values.
        cell.CalculateAll();
    }
    form->Trans = Trans;
    // Keeps the report so report() can return it later.
    report_ = form;
    form->setAttribute(Qt::WA_DeleteOnClose);
    if (Area) {
        ui::showInArea(*Area, form, true);
    } else {
        form->show();
    }
    // What was typed went into the return: the wizard closes without asking.
    ui::unsavedInputOf(this).saved();
    close();
}

// Leaves the frames alone; nothing else is freed here.
void TFrm_WiszardGL::FormClose() {
    // The frames belong to the wizard and go with it.
}

}  // namespace qx::business
