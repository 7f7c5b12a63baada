#include "qx/business/SimpleReturns.h"

#include "qx/Gbk.h"
#include "qx/ProgramFolder.h"
#include "qx/business/GridSupport.h"
#include "qx/common/DataModules.h"
#include "qx/common/LineFiles.h"
#include "qx/common/Trans.h"
#include "qx/ui/Dialogs.h"

#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>
#include <QToolBar>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace qx::business {

TFrm_YYSSB *Frm_YYSSB = nullptr;
TFrm_GRSDSSB *Frm_GRSDSSB = nullptr;
TFrm_FCSSB *Frm_FCSSB = nullptr;
TFrm_CCSSB *Frm_CCSSB = nullptr;
TFrm_TDSSB *Frm_TDSSB = nullptr;
TFrm_YGSXMSB *Frm_YGSXMSB = nullptr;

namespace {

const QString kPlaceholder = QStringLiteral("////////");

// The export's row 11 holds the pure-profit-rate flag, so the foreign-funded business tax keeps
// its period start in its value file under a line code the export does not place.
const QString kUnplacedLine = QStringLiteral("0");



}  // namespace

// ---------------------------------------------------------------- profiles

const std::vector<GridReturnProfile> &gridReturnProfiles() {
    static const std::vector<GridReturnProfile> p{
        {"TFrm_GRSDSSB", "个人所得税申报", "grsds", 3, false},
        {"TFrm_FCSSB", "房产税申报", "fcs", 0, false},
        {"TFrm_CCSSB", "车船税申报", "ccs", 2, false},
        {"TFrm_TDSSB", "土地税申报", "tds", 0, false},
        {"TFrm_YGSXMSB", "原国税项目申报", "lsfj", 0, true},
    };
    return p;
}

const GridReturnProfile &gridReturnProfile(const char *formClass) {
    for (const GridReturnProfile &p : gridReturnProfiles())
        if (std::strcmp(p.formClass, formClass) == 0) return p;
    throw std::logic_error("no grid return profile");
}

// ---------------------------------------------------------------- layout returns

TFrm_LayoutReturn::TFrm_LayoutReturn(QWidget *owner, common::TTrans *trans, const GridReturnProfile &profile)
    : TFrm_Prent(owner, trans), Profile(profile) {
    setObjectName(QString::fromLatin1(profile.formClass).mid(1));
    setWindowTitle(QString::fromUtf8(profile.caption));
    if (profile.vScrollAlways) tgBB->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TFrm_LayoutReturn::FormActivate() {
    TFrm_Prent::FormActivate();
    QueryData();
}

void TFrm_LayoutReturn::QueryData() {
    // dropped: a refused cell was said by the grid, and the query shows the saved values in its place
    (void)commitGridEdit();
    ToolBar1->setFocus();
    const QString code = QString::fromLatin1(Profile.code);
    const QString layout = layoutFileName(Trans ? Trans->GetQYLX() : QString(), code);
    // An enterprise type without a layout for the return leaves the grid empty; a layout that
    // cannot be read raises with its cause, and the saved values are not laid over no rows.
    if (layout.isEmpty() || !GetXMLControl(programPath(layout))) return;
    // dropped: a return not saved yet has no file; one that cannot be read raises and stops the form
    if (const std::optional<QString> values = valueFilePath(code)) (void)LoadData(*values);
}

void TFrm_LayoutReturn::btnSaveClick() {
    const QString code = QString::fromLatin1(Profile.code);
    // dropped: the save steps say the outcome, saved or not, to the operator
    (void)saveSteps(false, [this, &code] {
        const std::optional<QString> values = valueFilePath(code), codes = codeFilePath(code);
        return values && codes && SaveData(*values, *codes);
    });
    TFrm_Prent::btnSaveClick();
}

void TFrm_LayoutReturn::tgBBEndCellEdit(int dataCol, int dataRow, bool &cancel) {
    TFrm_Prent::tgBBEndCellEdit(dataCol, dataRow, cancel);
    const int n = Profile.wholeNumberEvery;
    if (n <= 0 || dataCol != 3 || (dataRow - 1) % n != 0) return;
    try {
        const double v = gridAmount(cellText(3, dataRow));
        setCellText(3, dataRow, QString::number(static_cast<qint64>(std::trunc(v))));
    } catch (const std::exception &) {
        // caught: a cell that is no number stays as typed; the save's check refuses it with its words
    }
}

TFrm_FCSSB::TFrm_FCSSB(QWidget *owner, common::TTrans *trans)
    : TFrm_LayoutReturn(owner, trans, gridReturnProfile("TFrm_FCSSB")) {}
TFrm_CCSSB::TFrm_CCSSB(QWidget *owner, common::TTrans *trans)
    : TFrm_LayoutReturn(owner, trans, gridReturnProfile("TFrm_CCSSB")) {}
TFrm_TDSSB::TFrm_TDSSB(QWidget *owner, common::TTrans *trans)
    : TFrm_LayoutReturn(owner, trans, gridReturnProfile("TFrm_TDSSB")) {}
TFrm_YGSXMSB::TFrm_YGSXMSB(QWidget *owner, common::TTrans *trans)
    : TFrm_LayoutReturn(owner, trans, gridReturnProfile("TFrm_YGSXMSB")) {}

// ---------------------------------------------------------------- wage income tax

TFrm_GRSDSSB::TFrm_GRSDSSB(QWidget *owner, common::TTrans *trans)
    : TFrm_LayoutReturn(owner, trans, gridReturnProfile("TFrm_GRSDSSB")) {
    connect(tgBB, &QTableWidget::currentCellChanged, this, [this](int row, int, int oldRow, int) {
        if (oldRow >= 0 && oldRow != row) tgBBRowChanged(oldRow + 1);
    });
}

std::optional<QString> TFrm_GRSDSSB::bracketMessage(int row, double average, double threshold) {
    if (row < 2 || row > 26 || (row - 2) % 3 != 0) return std::nullopt;
    static const double bounds[] = {0, 500, 2000, 5000, 20000, 40000, 60000, 80000, 100000};
    const int k = (row - 2) / 3;
    const double lo = threshold + bounds[k];
    const double hi = k < 8 ? threshold + bounds[k + 1] : 0;
    const QString rate = QString::number(5 * (k + 1));
    if (k == 0) {
        if (average <= hi) return std::nullopt;
        return QStringLiteral("5%率工资薪金人均收入额<=") + QString::number(hi) + QStringLiteral("请重新输入");
    }
    if (k == 8) {
        if (average > lo) return std::nullopt;
        return QStringLiteral("45%率工资薪金（人均收入额>+") + QString::number(lo) + QStringLiteral("）");
    }
    if (average > lo && average <= hi) return std::nullopt;
    return rate + QStringLiteral("%率工资薪金（人均收入额>") + QString::number(lo) + QStringLiteral("，人均收入额<=") +
           QString::number(hi) + QStringLiteral("）,请重新输入");
}

void TFrm_GRSDSSB::tgBBRowChanged(int oldRow) {
    if (oldRow < 2 || oldRow > 26 || (oldRow - 2) % 3 != 0) return;
    double wages = 0;
    try {
        wages = gridAmount(cellText(3, oldRow));
    } catch (const std::exception &) {
        // caught: wages that are no number leave no per-person check to make; the save's check refuses them
        return;
    }
    // The persons must be a number; an empty cell ends the check.
    if (!isGridNumber(cellText(3, oldRow - 1))) return;
    const double persons = gridAmount(cellText(3, oldRow - 1));
    if (persons == 0) {
        ui::dialogs().warn(QStringLiteral("请输入相应的人数"), ui::titleSystemInfo());
        return;
    }
    const std::optional<QString> message = bracketMessage(oldRow, wages / persons, Trans ? Trans->GetQZD() : 0);
    if (!message) return;
    ui::dialogs().warn(*message, ui::titleSystemInfo());
    tgBB->selectRow(oldRow - 1);
}

// ---------------------------------------------------------------- business tax

TFrm_YYSSB::TFrm_YYSSB(QWidget *owner, common::TTrans *trans) : TFrm_Prent(owner, trans) {
    setObjectName(QStringLiteral("Frm_YYSSB"));
    setWindowTitle(QStringLiteral("营业税申报"));
    tgBB->setColumnCount(4);
    tgBB->setHorizontalHeaderLabels(
        {QStringLiteral("项目"), QStringLiteral("行次"), QStringLiteral("营业额"), QStringLiteral("减除数")});
    tgBB->setColumnWidth(3, 160);
    EditableColumns = {3, 4};
}

TFrm_YYSSB::Codes TFrm_YYSSB::lineCodes(const QString &enterpriseType) {
    Codes c;
    const bool foreign = enterpriseType == QLatin1String("3");
    c.start = foreign ? kUnplacedLine : QStringLiteral("70");
    c.end = foreign ? QStringLiteral("12") : QStringLiteral("71");
    const int first = foreign ? 13 : 72;
    for (int i = 0; i < 18; ++i) c.rows[size_t(i)] = QString::number(first + i);
    return c;
}

void TFrm_YYSSB::FormActivate() {
    TFrm_Prent::FormActivate();
    InitData();
    QueryData();
}

void TFrm_YYSSB::InitData() {
    const Codes c = lineCodes(Trans ? Trans->GetQYLX() : QString());
    BB->SetQRLine(c.start);
    BB->SetZRLine(c.end);
    RowCodes = c.rows;
    const QStringList names = Trans ? Trans->ESaleNames : QStringList();
    int count = 0;
    for (const QString &n : names)
        if (n.trimmed() != kPlaceholder) ++count;
    BB->SetSumRows(QString::number(count));
    tgBB->setRowCount(count);
    for (int p = 1; p <= names.size(); ++p) {
        if (names[p - 1].trimmed() == kPlaceholder) continue;
        setCellText(1, p, names[p - 1]);
        setCellText(2, p, QString::number(p));
    }
}

void TFrm_YYSSB::QueryData() {
    // dropped: a refused cell was said by the grid, and the query shows the saved values in its place
    (void)commitGridEdit();
    ToolBar1->setFocus();
    // dropped: a return not saved yet has no file; one that cannot be read raises and stops the form
    if (const std::optional<QString> values = valueFilePath(QStringLiteral("yyssb"))) (void)LoadData(*values);
}

bool TFrm_YYSSB::LoadData(const QString &fileName) {
    // The file holds the period and a pair of amounts for each of the nine rows a save writes.
    const std::optional<QStringList> read = readSavedLines(fileName, periodLineCount() + 2 * MaxItems, periodLineCount());
    if (!read) return false;
    const QStringList &lines = *read;
    const bool start = !BB->GetQRLine().trimmed().isEmpty(), end = !BB->GetZRLine().trimmed().isEmpty();
    int next = 0;
    if (start) {
        const QDate d = dateOfLine(lines.value(next++));
        if (d.isValid()) dtqr->setDate(d);
    }
    if (end) {
        const QDate d = dateOfLine(lines.value(next++));
        if (d.isValid()) dtZR->setDate(d);
    }
    tgBB->setRowCount(BB->GetSumRows().toInt());
    for (int r = 1; r <= tgBB->rowCount(); ++r) {
        const int i = next + 2 * (r - 1);
        if (i < lines.size()) setCellText(3, r, lines[i]);
        if (i + 1 < lines.size()) setCellText(4, r, lines[i + 1]);
    }
    return true;
}

bool TFrm_YYSSB::SaveData(const QString &valueFile, const QString &codeFile) {
    if (tgBB->rowCount() == 0) return false;
    QStringList values, codes;
    periodLines(values, codes);
    // A row the grid shows saves its cell; a blank cell and a row beyond the grid's rows (an item
    // the taxpayer no longer has) save "0".
    auto amount = [this](int col, int row) {
        const QString t = row <= tgBB->rowCount() ? cellText(col, row) : QString();
        return t.trimmed().isEmpty() ? QStringLiteral("0") : t;
    };
    for (int r = 1; r <= MaxItems; ++r) {
        values << amount(3, r) << amount(4, r);
        codes << RowCodes[size_t(2 * r - 2)] << RowCodes[size_t(2 * r - 1)];
    }
    QString error;
    if (!writeFilePair(valueFile, gbkLines(values, "\r\n"), codeFile, gbkLines(codes, "\r\n"), &error))
        throw std::runtime_error(error.toStdString());
    return true;
}

void TFrm_YYSSB::btnSaveClick() {
    // dropped: the save steps say the outcome, saved or not, to the operator
    (void)saveSteps(true, [this] {
        const std::optional<QString> values = valueFilePath(QStringLiteral("yyssb")),
                                     codes = codeFilePath(QStringLiteral("yyssb"));
        return values && codes && SaveData(*values, *codes);
    });
    TFrm_Prent::btnSaveClick();
}

}  // namespace qx::business
