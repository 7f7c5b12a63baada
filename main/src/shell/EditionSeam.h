#pragma once
// What each edition of the main library defines for the shared sources, besides the routines
// whose public declarations both editions carry (login check, version label, exit backup, the
// navigation items, the export's destination). edition/full/ and edition/second/ each define every
// name below; the shared sources call them and never ask which edition runs.
#include <QString>
#include <QStringList>

namespace qx::common {
class FormCatalogue;
class TTrans;
}  // namespace qx::common

namespace qx::main::edition {

// The forms only this edition has, and the libraries only this edition links, in the catalogue.
void registerForms(common::FormCatalogue &catalogue);

// Whether an invoice purchase file of `fileVersion` may be imported by the program of
// `programVersion` (both trimmed).
[[nodiscard]] bool packageVersionMatches(const QString &fileVersion, const QString &programVersion);

// Whether the declaration icon refuses a taxpayer whose initialisation is missing.
[[nodiscard]] bool declarationsNeedInitialisation();
// Whether the declaration panel shows the older returns (personal income, property, vehicle and
// land tax) and the two pre-registrations.
[[nodiscard]] bool olderReturnsVisible();

// The codes of the invoice menu items (U_MENU) whose functions this edition does not have: the
// rights form does not offer them.
QStringList menusLeftOut();

// Whether the invoice panel offers the deduction invoices like any other item.
[[nodiscard]] bool deductionOnInvoicePanel();
// Whether the stub records may be entered for a service-invoice lot.
[[nodiscard]] bool stubRecordForServiceLots();
// Whether "发票开具(&K)" tests the auction and vehicle-trade items of the lot for templates 021 and
// 022 and writes the default trade class and item into the new sheet.
[[nodiscard]] bool issueWithTradeDefaults();
// Whether the issued-invoice query is handed the invoicing point's name for its report.
[[nodiscard]] bool issuedQueryShowsInvoicingPoint();

// The financial statement types of the settings sheet, in the order of their codes from "1".
QStringList statementTypeNames();
// Whether the settings save still says "保存成功!" after "不存在初始化信息!".
[[nodiscard]] bool settingsSuccessWithoutTaxpayer();

// Whether the declaration search may reopen or print the saved declaration of (tax kind, report
// type) for the taxpayer; a refusal shows its own message.
[[nodiscard]] bool mayReopenDeclaration(common::TTrans *trans, const QString &taxKind, const QString &levyType);

}  // namespace qx::main::edition
