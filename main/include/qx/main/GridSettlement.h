#pragma once
// The older grid screens of the enterprise income tax annual settlement, on the grid return base:
//   TFrm_QYSDSHJ "企业所得税(汇缴)"  the settlement summary, with its derived lines and a hidden
//                                     settlement flag saved as a line of its own;
//   TFrm_QYSDSTZ "企业所得税调整"    the tax adjustments, whose totals the summary carries into
//                                     its lines 27 and 28.
// Their files lie directly in the program folder: qysdshj<GsSBRQ>.dat with qysdshj.dat, and
// sdstz<GsSBRQ>.dat with sdstz.dat. No menu opens them; they are built and tested on their own.
// (The workbook return of the annual settlement is another class, TFrmQYSDSHJ, of its own library.)
#include "qx/Decimal.h"
#include "qx/business/Prent.h"

class QCheckBox;
class QToolButton;

namespace qx::main {

class TFrm_QYSDSTZ : public business::TFrm_Prent {
    Q_OBJECT
public:
    TFrm_QYSDSTZ(QWidget *owner, common::TTrans *trans);
    void FormActivate() override;
    void QueryData();
    void btnsearchClick() override;
    void btnSaveClick() override;
    // "transsdstz.xml" (enterprise type 1) or "transyqsdstz.xml" (2) of the logged-in taxpayer;
    // "" for another type.
    static QString layoutName();
};

// The rate of the settlement in percent for the taxable income `v` of `month` months of the year
// (1 to 12): the annual figure v / month x 12 up to 30000 gives 18, up to 100000 27, above 33, a
// negative one 0; compared exactly.
int settlementRate(const Decimal &v, int month);

// The adjustment totals of an adjustment values file (lines from 0; 0 and 1 the period): the
// increase is lines 2-10 and 20-30, the decrease lines 31-35, 75 and 36-39. A line that is no
// number counts 0. Exact sums. False when the file is missing; a file that is there and cannot be
// read, or is shorter than those lines, raises qx::ReadError naming it.
[[nodiscard]] bool adjustmentTotals(const QString &path, Decimal &increase, Decimal &decrease);

class TFrm_QYSDSHJ : public business::TFrm_Prent {
    Q_OBJECT
public:
    TFrm_QYSDSHJ(QWidget *owner, common::TTrans *trans);

    static inline const QString kFlagColumn = QStringLiteral("汇缴标志");
    // "transqysds.xml" / "transsdsyssdl.xml" / "transyqsdsyssdl.xml" by enterprise type and mode.
    static QString layoutName(const QString &enterpriseType, bool pureProfitRate);
    [[nodiscard]] bool pureProfitRate() const;

    void FormActivate() override;
    [[nodiscard]] bool QueryData();
    // The layout without a row for the settlement-flag column (its code stays first in the list).
    [[nodiscard]] bool GetXMLControl(const QString &path);
    [[nodiscard]] bool LoadData(const QString &path);
    [[nodiscard]] bool SaveData(const QString &valuePath, const QString &codePath);
    void btnsearchClick() override;
    void btnSaveClick() override;
    void tgBBEndCellEdit(int dataCol, int dataRow, bool &cancel) override;
    void btnSDSTZBClick();
    [[nodiscard]] bool GetNSTZZJE(const QString &path, Decimal &increase, Decimal &decrease);

    // Derived lines, ordinary mode.
    void GetsdsPTYYLR();
    void GetsdsPTLRZE();
    void GetsdsPTSDE();
    void GetsdsPTYNSDE();
    void GetsdsPTYNSDSE();
    void GetsdsPTYJRKSDS();
    void GetsdsPTYBTSDS();
    // Derived lines, pure-profit-rate mode.
    void GetsdsCYLYNSDE();
    void GetsdsCYLYJRKSDS();
    void GetsdsYBTSDE();

    QToolButton *btnSDSTZB;
    QCheckBox *cbhjbz;
    // Opens the adjustment form modally (replaced in tests).
    std::function<void()> openAdjustment;

private:
    // Column 3 of a line, exact (blank, "." or no number: 0); a computed amount written rounded once to "0.00".
    Decimal line(int row) const;
    void setLine(int row, const Decimal &v);
    // The ordinary chain from step `first` (0 GetsdsPTYYLR .. 6 GetsdsPTYBTSDS).
    void chainFrom(int first);
    void lockDerivedLines();
};

}  // namespace qx::main

namespace qx::main {

// The investors' income tax grid returns of sole-proprietorship and partnership enterprises, in
// the taxpayer's OutFile folder:
//   TFrm_GRTZQYHD (assessed collection): transgrdzqyhhh<GsSBRQ>.dat / transgrdzqyhhh.dat, plain entry;
//   TFrm_GRTZQYHH (audited accounts):    transgrdzqyhhhqy<GsSBRQ>.dat / transgrdzqyhhhqy.dat, with
//                                        seven derived lines.
class TFrm_InvestorGrid : public business::TFrm_Prent {
    Q_OBJECT
public:
    struct Profile {
        const char *caption;
        const char *layout;
        const char *fileStem;
    };
    TFrm_InvestorGrid(QWidget *owner, common::TTrans *trans, const Profile &profile);
    const Profile &profile;
    void FormActivate() override;
    void QueryData();
    void btnsearchClick() override;
    void btnSaveClick() override;

protected:
    Decimal line(int row) const;
    void setLine(int row, const Decimal &v);
};

class TFrm_GRTZQYHD : public TFrm_InvestorGrid {
    Q_OBJECT
public:
    static const Profile kProfile;
    TFrm_GRTZQYHD(QWidget *owner, common::TTrans *trans) : TFrm_InvestorGrid(owner, trans, kProfile) {}
};

class TFrm_GRTZQYHH : public TFrm_InvestorGrid {
    Q_OBJECT
public:
    static const Profile kProfile;
    TFrm_GRTZQYHH(QWidget *owner, common::TTrans *trans) : TFrm_InvestorGrid(owner, trans, kProfile) {}
    void FormActivate() override;
    void tgBBEndCellEdit(int dataCol, int dataRow, bool &cancel) override;
    void PQYLRZE();
    void PNSTZZJE();
    void PCGGDBZKZXM();
    void PBYXKCXM();
    void PYSSYX();
    void PNSTZJSE();
    void PJNSTZHJYSD();
};

}  // namespace qx::main
