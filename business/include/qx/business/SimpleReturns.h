#pragma once
// The six monthly grid returns on TFrm_Prent: business tax (rows from the taxpayer's business-tax
// items, two amounts a row) and five returns laid out by a layout file (wage income tax, property,
// vehicle and vessel, land, the items formerly declared with the national tax office). The five
// are one class over a table of profiles; the named classes are thin shells over it.
//
// Files, in <program folder>/OutFile/<QYBH>/: the value file <code><GsSBRQ>.dat and the line-code
// file <code>.dat, written as a pair.
#include "qx/business/Prent.h"

#include <array>
#include <optional>

namespace qx::business {

// What differs between the layout returns.
struct GridReturnProfile {
    const char *formClass;
    const char *caption;
    const char *code;       // file code and layout code: trans<code>.xml, transyq<code>.xml, transwz<code>.xml
    int wholeNumberEvery;   // rows 1, 1+n, 1+2n, ... hold whole numbers (0: none)
    bool vScrollAlways;
};
const std::vector<GridReturnProfile> &gridReturnProfiles();
const GridReturnProfile &gridReturnProfile(const char *formClass);

// A return laid out by its layout file.
class TFrm_LayoutReturn : public TFrm_Prent {
    Q_OBJECT
public:
    TFrm_LayoutReturn(QWidget *owner, common::TTrans *trans, const GridReturnProfile &profile);

    const GridReturnProfile &Profile;

    // Base activation, then the layout of the enterprise type and the value file of the month.
    void FormActivate() override;
    void QueryData();
    void btnSaveClick() override;
    // The base's number check, then the whole-number rows keep their integer part.
    void tgBBEndCellEdit(int dataCol, int dataRow, bool &cancel) override;
};

class TFrm_FCSSB : public TFrm_LayoutReturn {
    Q_OBJECT
public:
    TFrm_FCSSB(QWidget *owner, common::TTrans *trans);
};
class TFrm_CCSSB : public TFrm_LayoutReturn {
    Q_OBJECT
public:
    TFrm_CCSSB(QWidget *owner, common::TTrans *trans);
};
class TFrm_TDSSB : public TFrm_LayoutReturn {
    Q_OBJECT
public:
    TFrm_TDSSB(QWidget *owner, common::TTrans *trans);
};
class TFrm_YGSXMSB : public TFrm_LayoutReturn {
    Q_OBJECT
public:
    TFrm_YGSXMSB(QWidget *owner, common::TTrans *trans);
};

// The wage income-tax return: nine wage brackets in rows of three (persons, total wages, tax).
class TFrm_GRSDSSB : public TFrm_LayoutReturn {
    Q_OBJECT
public:
    TFrm_GRSDSSB(QWidget *owner, common::TTrans *trans);
    // Checks the average wage of the bracket row that the cursor leaves; only warns.
    void tgBBRowChanged(int oldRow);
    // The warning for the average wage `average` in bracket row `row` (2, 5, ... 26) under the
    // levy threshold `threshold`; nothing when it lies inside the bracket or the row is no
    // bracket row.
    [[nodiscard]] static std::optional<QString> bracketMessage(int row, double average, double threshold);
};

// The business-tax return: one row per business-tax item of the taxpayer (at most nine), the
// turnover and the deduction of each.
class TFrm_YYSSB : public TFrm_Prent {
    Q_OBJECT
public:
    TFrm_YYSSB(QWidget *owner, common::TTrans *trans);

    // The line codes of the enterprise type: period start, period end, and two for each of the
    // nine rows (turnover, deduction).
    struct Codes {
        QString start, end;
        std::array<QString, 18> rows;
    };
    static Codes lineCodes(const QString &enterpriseType);
    static constexpr int MaxItems = 9;

    void FormActivate() override;
    void InitData();
    void QueryData();
    [[nodiscard]] bool LoadData(const QString &fileName);
    [[nodiscard]] bool SaveData(const QString &valueFile, const QString &codeFile);
    void btnSaveClick() override;

    std::array<QString, 18> RowCodes;
};

// The forms of the units; nothing assigns them.
extern TFrm_YYSSB *Frm_YYSSB;
extern TFrm_GRSDSSB *Frm_GRSDSSB;
extern TFrm_FCSSB *Frm_FCSSB;
extern TFrm_CCSSB *Frm_CCSSB;
extern TFrm_TDSSB *Frm_TDSSB;
extern TFrm_YGSXMSB *Frm_YGSXMSB;

}  // namespace qx::business
