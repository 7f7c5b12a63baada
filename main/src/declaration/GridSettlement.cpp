// The annual settlement summary grid and the income tax adjustment grid.
#include "qx/main/GridSettlement.h"

#include "qx/FileUtil.h"
#include "qx/ProgramFolder.h"
#include "qx/business/GridSupport.h"
#include "qx/common/DataModules.h"
#include "qx/common/Trans.h"
#include "qx/common/LineFiles.h"
#include "qx/main/LoginWindow.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/FormStop.h"

#include <QCheckBox>
#include <QColor>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEventLoop>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qx::main {

namespace {
QString dataPath(const QString &stem) { return programPath(stem + common::GsSBRQ + QStringLiteral(".dat")); }
const Decimal kHundredth = *Decimal::fromText(QStringLiteral("0.01"));
// An amount of the grid, exact: a blank cell, "." or a text that is no number counts as 0.
Decimal amountOf(const QString &text) { return Decimal::fromText(text).value_or(Decimal()); }
// Column 3 of the lines read-only on an aqua ground (the derived lines).
void lockLines(business::TFrm_Prent &form, const std::vector<int> &lines) {
    for (int r : lines) {
        if (r > form.tgBB->rowCount()) continue;
        QTableWidgetItem *it = form.tgBB->item(r - 1, 2);
        if (!it) {
            it = new QTableWidgetItem;
            form.tgBB->setItem(r - 1, 2, it);
        }
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
        it->setBackground(QColor(0, 255, 255));
    }
}
}  // namespace

// ---------------------------------------------------------------- adjustments

TFrm_QYSDSTZ::TFrm_QYSDSTZ(QWidget *owner, common::TTrans *trans) : TFrm_Prent(owner, trans) {
    setWindowTitle(QStringLiteral("企业所得税调整"));
}

QString TFrm_QYSDSTZ::layoutName() {
    const QString type = GTrans ? GTrans->GetQYLX() : QString();
    if (type == QLatin1String("1")) return QStringLiteral("transsdstz.xml");
    if (type == QLatin1String("2")) return QStringLiteral("transyqsdstz.xml");
    return {};
}

void TFrm_QYSDSTZ::FormActivate() {
    TFrm_Prent::FormActivate();
    QueryData();
}

void TFrm_QYSDSTZ::QueryData() {
    ToolBar1->setFocus();
    const QString name = layoutName();
    // A layout that cannot be read raises with its cause; the saved values are not laid over no rows.
    if (!name.isEmpty() && !GetXMLControl(programPath(name))) return;
    // dropped: a return not saved yet has no file; one that cannot be read raises and stops the form
    (void)LoadData(dataPath(QStringLiteral("sdstz")));
}

void TFrm_QYSDSTZ::btnsearchClick() {
    TFrm_Prent::btnsearchClick();
    // The reload stops the form on a file it cannot read, as its activation does.
    ui::runOrStop(this, [this] { QueryData(); });
}

void TFrm_QYSDSTZ::btnSaveClick() {
    // dropped: the save steps say the outcome, saved or not, to the operator
    (void)saveSteps(false, [this] { return SaveData(dataPath(QStringLiteral("sdstz")), programPath(QStringLiteral("sdstz.dat"))); });
    TFrm_Prent::btnSaveClick();
}

// ---------------------------------------------------------------- settlement

int settlementRate(const Decimal &v, int month) {
    if (month < 1 || month > 12) month = 12;
    // The annual figure v / month x 12 against each bound b, exactly: v x 12 against b x month.
    const Decimal annualTimesMonth = v * Decimal::fromInt(12);
    if (annualTimesMonth < Decimal()) return 0;
    if (!(Decimal::fromInt(30000LL * month) < annualTimesMonth)) return 18;
    if (!(Decimal::fromInt(100000LL * month) < annualTimesMonth)) return 27;
    return 33;
}

namespace {
// The lines of the adjustment values file the totals read: its two period lines and rows to line 75.
constexpr int kAdjustmentLines = 76;
}  // namespace

bool adjustmentTotals(const QString &path, Decimal &increase, Decimal &decrease) {
    // The sums reach line 75: a file that is there and shorter (or cannot be read) raises with its
    // name, never giving sums of lines it does not hold.
    const std::optional<QStringList> lines = business::readSavedLines(path, kAdjustmentLines);
    if (!lines) return false;
    const auto at = [&](int i) { return amountOf(lines->at(i)); };
    increase = Decimal();
    decrease = Decimal();
    for (int i = 2; i <= 10; ++i) increase = increase + at(i);
    for (int i = 20; i <= 30; ++i) increase = increase + at(i);
    for (int i = 31; i <= 35; ++i) decrease = decrease + at(i);
    decrease = decrease + at(75);
    for (int i = 36; i <= 39; ++i) decrease = decrease + at(i);
    return true;
}

TFrm_QYSDSHJ::TFrm_QYSDSHJ(QWidget *owner, common::TTrans *trans) : TFrm_Prent(owner, trans) {
    setWindowTitle(QStringLiteral("企业所得税(汇缴)"));
    btnSDSTZB = new QToolButton(this);
    btnSDSTZB->setObjectName(QStringLiteral("btnSDSTZB"));
    btnSDSTZB->setText(QStringLiteral("所得税调整表"));
    ToolBar1->addWidget(btnSDSTZB);
    connect(btnSDSTZB, &QToolButton::clicked, this, &TFrm_QYSDSHJ::btnSDSTZBClick);
    cbhjbz = new QCheckBox(QStringLiteral("汇缴标志"), this);
    cbhjbz->setObjectName(QStringLiteral("cbhjbz"));
    cbhjbz->setChecked(true);
    cbhjbz->setVisible(false);
    openAdjustment = [this] {
        auto *form = new TFrm_QYSDSTZ(nullptr, Trans);
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
        form->show();
        loop.exec();
    };
}

bool TFrm_QYSDSHJ::pureProfitRate() const { return !Trans || Trans->GetCYL() != QLatin1String("0"); }

QString TFrm_QYSDSHJ::layoutName(const QString &enterpriseType, bool pure) {
    if (enterpriseType == QLatin1String("1")) return pure ? QStringLiteral("transsdsyssdl.xml") : QStringLiteral("transqysds.xml");
    if (enterpriseType == QLatin1String("2")) return pure ? QStringLiteral("transyqsdsyssdl.xml") : QStringLiteral("transqysds.xml");
    return {};
}

bool TFrm_QYSDSHJ::GetXMLControl(const QString &path) {
    CalculateList.clear();
    LineCodeList.clear();
    if (path.isEmpty()) return false;
    // A layout that cannot be read whole raises: the form stops with its cause.
    const business::GridLayout layout = business::readGridLayout(path);
    if (layout.SumRows.trimmed().isEmpty()) return false;
    BB->SetSumRows(layout.SumRows);
    BB->SetQRLine(layout.QRLine);
    BB->SetZRLine(layout.ZRLine);
    tgBB->setRowCount(layout.rows);
    int row = 0;
    for (int i = 0; i < layout.captions.size(); ++i) {
        if (layout.captions[i].trimmed() == kFlagColumn) continue;
        ++row;
        if (row > tgBB->rowCount()) tgBB->setRowCount(row);
        setCellText(1, row, layout.captions[i]);
        setCellText(2, row, QString::number(row));
    }
    LineCodeList = layout.lineCodes;
    CalculateList = layout.calculations;
    return true;
}

bool TFrm_QYSDSHJ::LoadData(const QString &path) {
    const bool qr = !BB->GetQRLine().trimmed().isEmpty(), zr = !BB->GetZRLine().trimmed().isEmpty();
    // The date lines, the flag line and a line for each row.
    const std::optional<QStringList> read = business::readSavedLines(path, periodLineCount() + 1 + tgBB->rowCount(), periodLineCount());
    if (!read) return false;
    const QStringList &lines = *read;
    if (qr)
        if (const QDate d = business::dateOfLine(lines.value(0)); d.isValid()) dtqr->setDate(d);
    if (zr)
        if (const QDate d = business::dateOfLine(lines.value(1)); d.isValid()) dtZR->setDate(d);
    // The flag follows the date lines there are (both, in the layouts of the installation).
    const int flagLine = (qr ? 1 : 0) + (zr ? 1 : 0);
    cbhjbz->setChecked(lines.value(flagLine) == QLatin1String("1"));
    for (int i = flagLine + 1, row = 1; i < lines.size() && row <= tgBB->rowCount(); ++i, ++row)
        setCellText(3, row, lines[i]);
    return true;
}

bool TFrm_QYSDSHJ::SaveData(const QString &valuePath, const QString &codePath) {
    if (tgBB->rowCount() == 0) return false;
    if (!ui::dialogs().askYesNo(QStringLiteral("请确认您申报的所属期限是否正确?"), ui::titleSystemInfo())) return false;
    QStringList values, codes;
    rowLines(values, codes, LineCodeList.mid(1));
    const int flagLine = (BB->GetQRLine().trimmed().isEmpty() ? 0 : 1) + (BB->GetZRLine().trimmed().isEmpty() ? 0 : 1);
    values.insert(flagLine, cbhjbz->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    codes.insert(flagLine, LineCodeList.value(0));
    QString error;
    if (!business::writeFilePair(valuePath, business::gbkLines(values, "\r\n"), codePath,
                                 business::gbkLines(codes, "\r\n"), &error))
        throw std::runtime_error(error.toStdString());
    return true;
}

bool TFrm_QYSDSHJ::QueryData() {
    ToolBar1->setFocus();
    const QString type = Trans ? Trans->GetQYLX() : QString();
    const bool pure = !Trans || Trans->GetCYL().trimmed() != QLatin1String("0");
    const QString name = layoutName(type, pure);
    // A layout that cannot be read raises with its cause; the saved values are not laid over no rows.
    if (!name.isEmpty() && !GetXMLControl(programPath(name))) return false;
    return LoadData(dataPath(QStringLiteral("qysdshj")));
}

void TFrm_QYSDSHJ::lockDerivedLines() {
    lockLines(*this, pureProfitRate() ? std::vector<int>{9, 11, 17, 20}
                                      : std::vector<int>{7, 15, 26, 27, 28, 29, 31, 32, 33, 39, 42});
    btnSDSTZB->setVisible(!pureProfitRate());
}

void TFrm_QYSDSHJ::FormActivate() {
    TFrm_Prent::FormActivate();
    // dropped: a layout or a saved file that cannot be read raises and stops the form, and a return not saved yet is no failure
    (void)QueryData();
    lockDerivedLines();
}

void TFrm_QYSDSHJ::btnsearchClick() {
    TFrm_Prent::btnsearchClick();
    ui::runOrStop(this, [this] {
        // dropped: a layout or a saved file that cannot be read raises and stops the form, and a return not saved yet is no failure
        (void)QueryData();
    });
}

void TFrm_QYSDSHJ::btnSaveClick() {
    // dropped: the save steps say the outcome, saved or not, to the operator
    (void)saveSteps(false, [this] {
        return SaveData(dataPath(QStringLiteral("qysdshj")), programPath(QStringLiteral("qysdshj.dat")));
    });
    TFrm_Prent::btnSaveClick();
}

Decimal TFrm_QYSDSHJ::line(int row) const { return amountOf(cellText(3, row)); }

void TFrm_QYSDSHJ::setLine(int row, const Decimal &v) {
    if (row <= rowCount()) setCellText(3, row, business::gridAmountText(v));
}

void TFrm_QYSDSHJ::GetsdsPTYYLR() { setLine(15, line(7) + line(8) + line(9) - line(12) - line(13) - line(14)); }
void TFrm_QYSDSHJ::GetsdsPTLRZE() {
    setLine(26, line(15) + line(16) + line(21) + line(22) - line(23) + line(25));
}
void TFrm_QYSDSHJ::GetsdsPTSDE() { setLine(29, line(26) + line(27) - line(28)); }
void TFrm_QYSDSHJ::GetsdsPTYNSDE() {
    const Decimal v = line(29) - line(30);
    setLine(31, v);
    setLine(32, Decimal::fromInt(settlementRate(v, dtZR->date().month())));
}
void TFrm_QYSDSHJ::GetsdsPTYNSDSE() { setLine(33, line(31) * line(32) * kHundredth); }
void TFrm_QYSDSHJ::GetsdsPTYJRKSDS() {
    setLine(39, line(33) - line(34) - line(35) + line(36) + line(37) + line(38));
}
void TFrm_QYSDSHJ::GetsdsPTYBTSDS() { setLine(42, line(39) + line(40) - line(41)); }
void TFrm_QYSDSHJ::GetsdsCYLYNSDE() { setLine(11, line(9) * line(10) * kHundredth); }
void TFrm_QYSDSHJ::GetsdsCYLYJRKSDS() {
    setLine(17, line(11) - line(12) - line(13) + line(14) + line(15) + line(16));
}
void TFrm_QYSDSHJ::GetsdsYBTSDE() { setLine(20, line(17) + line(18) - line(19)); }

void TFrm_QYSDSHJ::chainFrom(int first) {
    using Step = void (TFrm_QYSDSHJ::*)();
    static const Step chain[] = {&TFrm_QYSDSHJ::GetsdsPTYYLR,  &TFrm_QYSDSHJ::GetsdsPTLRZE,
                                 &TFrm_QYSDSHJ::GetsdsPTSDE,   &TFrm_QYSDSHJ::GetsdsPTYNSDE,
                                 &TFrm_QYSDSHJ::GetsdsPTYNSDSE, &TFrm_QYSDSHJ::GetsdsPTYJRKSDS,
                                 &TFrm_QYSDSHJ::GetsdsPTYBTSDS};
    for (int i = first; i < 7; ++i) (this->*chain[i])();
}

void TFrm_QYSDSHJ::tgBBEndCellEdit(int dataCol, int dataRow, bool &cancel) {
    TFrm_Prent::tgBBEndCellEdit(dataCol, dataRow, cancel);
    const int r = dataRow;
    auto in = [r](std::initializer_list<int> set) { return std::find(set.begin(), set.end(), r) != set.end(); };
    auto truncate = [&] { setCellText(3, r, line(r).rounded(0, RoundMode::Down).toPlainString()); };
    if (!pureProfitRate()) {
        if (r >= 1 && r <= 5) {
            setLine(7, line(1) - line(2) - line(3) - line(4) - line(5));
            chainFrom(0);
        } else if (in({7, 8, 9, 12, 13, 14})) chainFrom(0);
        else if (in({15, 16, 21, 22, 23, 25})) chainFrom(1);
        else if (in({26, 27, 28})) chainFrom(2);
        else if (in({29, 30})) chainFrom(3);
        else if (in({31, 32})) chainFrom(4);
        else if (r >= 33 && r <= 38) chainFrom(5);
        else if (r >= 39 && r <= 41) chainFrom(6);
        else if (r >= 44 && r <= 46) truncate();
        return;
    }
    if (in({7, 8})) {
        const Decimal v = line(7) - line(8);
        setLine(9, v);
        setLine(10, Decimal::fromInt(settlementRate(v, dtZR->date().month())));
    }
    if (r >= 7 && r <= 10) GetsdsCYLYNSDE();
    if (r >= 7 && r <= 16) GetsdsCYLYJRKSDS();
    if (r >= 7 && r <= 19) GetsdsYBTSDE();
    if (r >= 23 && r <= 25) truncate();
}

bool TFrm_QYSDSHJ::GetNSTZZJE(const QString &path, Decimal &increase, Decimal &decrease) {
    return adjustmentTotals(path, increase, decrease);
}

void TFrm_QYSDSHJ::btnSDSTZBClick() {
    if (openAdjustment) openAdjustment();
    Decimal increase, decrease;
    try {
        if (!GetNSTZZJE(dataPath(QStringLiteral("sdstz")), increase, decrease) || pureProfitRate()) return;
    } catch (const qx::ReadError &e) {
        // caught: the adjustment file's failure is said with its name and cause, and no totals are taken
        ui::dialogs().warn(e.text(), ui::titleSystemInfo());
        return;
    }
    // Plain numbers, with the decimals the sums have.
    setCellText(3, 27, increase.normalized().toPlainString());
    setCellText(3, 28, decrease.normalized().toPlainString());
    chainFrom(1);
}

// ---------------------------------------------------------------- investors

const TFrm_InvestorGrid::Profile TFrm_GRTZQYHD::kProfile{"个人投资企业和合伙企业投资者个人所得税核定申报",
                                                         "transgrdzqyhhhqytzzgrsdshdsb.xml", "transgrdzqyhhh"};
const TFrm_InvestorGrid::Profile TFrm_GRTZQYHH::kProfile{"个人投资企业和合伙企业投资者个人所得税查账申报",
                                                         "transgrdzqyhhhqytzzgrsdsczsb.xml", "transgrdzqyhhhqy"};

TFrm_InvestorGrid::TFrm_InvestorGrid(QWidget *owner, common::TTrans *trans, const Profile &p)
    : TFrm_Prent(owner, trans), profile(p) {
    setWindowTitle(QString::fromUtf8(p.caption));
}

void TFrm_InvestorGrid::FormActivate() {
    TFrm_Prent::FormActivate();
    QueryData();
}

void TFrm_InvestorGrid::QueryData() {
    ToolBar1->setFocus();
    const QString layout = programPath(QString::fromLatin1(profile.layout));
    // A layout that cannot be read raises with its cause; the saved values are not laid over no rows.
    if (!GetXMLControl(layout)) return;
    // dropped: a return not saved yet has no file; one that cannot be read raises and stops the form
    if (const auto path = valueFilePath(QString::fromLatin1(profile.fileStem))) (void)LoadData(*path);
}

void TFrm_InvestorGrid::btnsearchClick() {
    TFrm_Prent::btnsearchClick();
    ui::runOrStop(this, [this] { QueryData(); });
}

void TFrm_InvestorGrid::btnSaveClick() {
    // The taxpayer's folder is made by the common save steps.
    const QString stem = QString::fromLatin1(profile.fileStem);
    // dropped: the save steps say the outcome, saved or not, to the operator
    (void)saveSteps(false, [&] {
        const auto values = valueFilePath(stem), codes = codeFilePath(stem);
        return values && codes && SaveData(*values, *codes);
    });
    TFrm_Prent::btnSaveClick();
}

Decimal TFrm_InvestorGrid::line(int row) const { return amountOf(cellText(3, row)); }
void TFrm_InvestorGrid::setLine(int row, const Decimal &v) {
    if (row <= rowCount()) setCellText(3, row, business::gridAmountText(v));
}

void TFrm_GRTZQYHH::FormActivate() {
    TFrm_InvestorGrid::FormActivate();
    lockLines(*this, {5, 6, 7, 19, 30, 33, 38});
}

void TFrm_GRTZQYHH::PQYLRZE() { setLine(5, line(1) - line(2) - line(3) - line(4)); }
void TFrm_GRTZQYHH::PNSTZZJE() { setLine(6, line(7) + line(19) + line(30)); }
void TFrm_GRTZQYHH::PCGGDBZKZXM() {
    Decimal sum;
    for (int r = 8; r <= 18; ++r) sum = sum + line(r);
    setLine(7, sum);
}
void TFrm_GRTZQYHH::PBYXKCXM() {
    Decimal sum;
    for (int r = 20; r <= 29; ++r) sum = sum + line(r);
    setLine(19, sum);
}
void TFrm_GRTZQYHH::PYSSYX() { setLine(30, line(31) + line(32)); }
void TFrm_GRTZQYHH::PNSTZJSE() { setLine(33, line(34) + line(35) + line(36) + line(37)); }
void TFrm_GRTZQYHH::PJNSTZHJYSD() { setLine(38, line(5) + line(6) - line(33)); }

void TFrm_GRTZQYHH::tgBBEndCellEdit(int dataCol, int dataRow, bool &cancel) {
    TFrm_Prent::tgBBEndCellEdit(dataCol, dataRow, cancel);
    const int r = dataRow;
    if (r >= 1 && r <= 4) {
        PQYLRZE();
    } else if (r == 7 || r == 19 || r == 30) {
        PNSTZZJE();
    } else if (r >= 8 && r <= 18) {
        PCGGDBZKZXM();
        PNSTZZJE();
    } else if (r >= 20 && r <= 29) {
        PBYXKCXM();
        PNSTZZJE();
    } else if (r == 31 || r == 32) {
        PYSSYX();
        PNSTZZJE();
    } else if (r >= 34 && r <= 37) {
        PNSTZJSE();
    } else if (r == 5 || r == 6 || r == 33) {
        PJNSTZHJYSD();
        PQYLRZE();
        PNSTZZJE();
        PNSTZJSE();
        return;
    } else {
        return;
    }
    PJNSTZHJYSD();
}

}  // namespace qx::main
