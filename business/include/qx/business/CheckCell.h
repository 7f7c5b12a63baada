#pragma once
// The check runner: finds the check-rule class of a (tax kind, report type), runs it over the
// sheets it lists and turns its findings into check report lines "<level>/<text>":
//
//   returns (mode 1)                 financial statements (any other mode)
//   0/申报税种:<kind>;     报表类型:<type>   3/财务报表类:<type>          once per run with findings
//   1/<sheet title>                  4/<sheet title>              a sheet with findings
//   2/<message>                      5/<message>                  one finding
//
// and the two checks the main shell runs before it opens an investor return or re-opens a saved
// enterprise-income-tax return. The lines go to a caller-owned list that is never cleared here,
// so several declarations can be checked into one report (TShowError::ShowCheckError shows it).
#include "qx/common/CheckDialogs.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qx::cell {
class SheetOps;
}
namespace qx::common {
class TTrans;
}

namespace qx::business {

// The factory of the check-rule classes. Only the 24 keys of the catalogue (CheckRules.h) can
// have a class; codes compare exactly.
class T_BtkLevyFactory {
public:
    using Creator = std::function<std::unique_ptr<common::TCellControl>()>;

    // A new object of the key's class, owned by the caller; null when the key has none.
    static std::unique_ptr<common::TCellControl> GetLevyClass(const QString &taxKind, const QString &reportType);

    // Makes `creator` the class of a catalogue key and answers the one it replaces (empty when
    // none); an empty creator removes the key's class. A key outside the catalogue is refused:
    // nothing changes and `accepted` (when given) is set false.
    static Creator RegisterClass(const QString &taxKind, const QString &reportType, Creator creator,
                                 bool *accepted = nullptr);
    static bool hasClass(const QString &taxKind, const QString &reportType);
    // The class names of the catalogue keys that have no class yet, in catalogue order.
    static QStringList missingClasses();
};

// Registers a rule class when the library loads; put one at namespace scope in the class's unit:
//   static const LevyClassRegistrar<T_check_C_44> registrar("C", "44");
template <class T>
struct LevyClassRegistrar {
    LevyClassRegistrar(const char *taxKind, const char *reportType) {
        T_BtkLevyFactory::RegisterClass(QString::fromUtf8(taxKind), QString::fromUtf8(reportType),
                                        [] { return std::make_unique<T>(); });
    }
};

class TCheckCell {
public:
    TCheckCell() = default;
    TCheckCell(const TCheckCell &) = delete;
    TCheckCell &operator=(const TCheckCell &) = delete;

    // Runs the key's class over the workbook open in `cell` and appends its report lines to
    // `errors`; true when no rule failed. Without a class for the key: the warning
    // "没有找到对应的校验类,请联系所在分局", nothing appended, true. An error raised by a rule
    // reaches the caller (the check object is freed first).
    bool fCheckCellData(common::TTrans *trans, int mode, int citType, const QString &taxKind,
                        const QString &reportType, cell::SheetOps &cell, QStringList &errors);
    // The run itself with the check object of the run in progress (true when there is none).
    [[nodiscard]] bool fCheckCellNew(int mode, int citType, const QString &taxKind, const QString &reportType,
                       cell::SheetOps &cell, QStringList &errors);

    // Whether the initialisation data allow an investor return (tax kind "05"; any other kind is
    // allowed at once). Shows the first reason it finds and answers false.
    [[nodiscard]] bool fCheckCSHData(common::TTrans *trans, const QString &taxKind, const QString &reportType);
    // Whether the settings stored with a saved enterprise-income-tax declaration still match the
    // taxpayer context. Shows the first difference and answers false; "申报数据查询错误" and false
    // when the declaration is not found. A record that cannot be read is said with that look-up's
    // message and the cause, and answers false.
    [[nodiscard]] bool fCheckExistData(common::TTrans *trans, const QString &taxKind, const QString &reportType,
                         const QString &dtId);

    // The names the head line uses: the name of the code in the data module's code lists, or the
    // code itself when the list does not hold it.
    static QString taxKindName(const QString &code);
    static QString reportTypeName(const QString &code);

private:
    [[nodiscard]] bool checkSettlement(common::TTrans &trans, const QString &reportType, const QString &storedType,
                         const QString &dtId);
    [[nodiscard]] bool checkPrepayment(common::TTrans &trans, const QString &reportType, const QString &storedType,
                         const QString &dtId);
    [[nodiscard]] bool checkLiquidation(common::TTrans &trans, const QString &dtId);
    // Whether the branch lists saved with a prepayment are the taxpayer's; raises db::Error when
    // they cannot be read.
    [[nodiscard]] static bool branchesMatch(const common::TTrans &trans, int storedKind, const QString &storedFlag,
                              const QString &dtId);

    std::unique_ptr<common::TCellControl> check_;
};

}  // namespace qx::business
