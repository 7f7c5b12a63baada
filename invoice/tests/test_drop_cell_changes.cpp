// A drop cell's name and the code it fills change together, whatever changes the name: every
// drop cell that fills another, of every template the issue form offers and of the stub records,
// is picked, deleted, emptied, pasted over or taken back with undo on a filled invoice, which is
// then issued or saved; the stored invoice shown again on a fresh sheet names in each drop cell
// what the sheet named. The sheet emptied for the next invoice keeps no code beside a name it
// emptied.
#include "qx/testing/Support.h"
#include "IssueFormSupport.h"
#include "StubRecordSupport.h"

#include "qx/invoice/stubrecord/StubLayouts.h"

#include "qx/testing/Picks.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <functional>
#include <iostream>

using namespace qx;
using namespace qx::invoice;
using qx::testing::pickFromDropList;
using qx::testing::writtenByPick;
using qx::testing::DropCellAction;
using qx::testing::dropCellActions;

namespace {

using Cells = QMap<QString, QString>;   // "col:row" -> text


class DropCellChanges : public IssueFixture {
protected:
    void SetUp() override {
        IssueFixture::SetUp();
        addOwnTemplates();
        // Every issue template the program folder holds: fpNNN.cll, and the roll template 009. The
        // hand-written invoice (018) and the real-estate sale (020) have forms of their own.
        const QDir cll(qx::testing::distDir() + QStringLiteral("/cll"));
        for (const QString &file : cll.entryList({QStringLiteral("fp*.cll")}, QDir::Files, QDir::Name))
            if (file != QLatin1String("fp018.cll") && file != QLatin1String("fp020.cll")) templates << file.mid(2, 3);
        if (cll.exists(Tfm_InvoiceMakeOutParent::RollTemplateFile())) templates << QStringLiteral("009");
        templates.sort();
        QStringList offered, rest;
        db::Query q(inv(), QStringLiteral("select ZPT_ID from ZN_PRINTTEMPLATE"));
        for (q.open(); !q.eof(); q.next()) offered << q.text(0);
        for (const QString &n : templates)
            if (!offered.contains(n)) rest << n;
        offerTemplates(rest);
        // The roll template issues on its own form, for a roll printer.
        ASSERT_TRUE(common::TInvoiceCommonClass::SetSystemSetInfo(inv(), QStringLiteral("PrintType"), QStringLiteral("TM-U220D")));
        // Room in the lot for an invoice a step.
        exec(QStringLiteral("update CN_SELLLIST set CNSL_NUM=5000, CNSL_INVOICENOEND='00005000'"));
        exec(QStringLiteral("update CN_STOREBOOK set INVOICE_NUM=5000, INVOICE_ENDCODE='00005000'"));
        ASSERT_EQ(trans->LoadFromDB(), 1);
    }
    void reopen(const QString &model) {
        delete form.data();
        openForm(model);
        form->show();
        ASSERT_TRUE(qx::testing::waitUntilExposed(form.data()));
    }
    QList<std::pair<int, int>> dropCells() {
        QList<std::pair<int, int>> cells;
        const cell::Workbook &wb = sheet().workbook();
        wb.sheet(0).forEachCell([&](int col, int row, const cell::Cell &) {
            if (!wb.inputRule(col, row, 0).dropItems.isEmpty() && wb.inputRule(col, row, 0).inputType != cell::InputType::Locked)
                cells << std::pair(col, row);
        });
        std::sort(cells.begin(), cells.end(), [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
        return cells;
    }
    // The drop cells of the filled sheet whose pick writes another cell (two of its items picked
    // in turn change more than the cell itself), each with the cells ("col:row") its pick wrote:
    // the code, the rate, the lists that depend on it.
    QMap<std::pair<int, int>, QStringList> fillingCells(const QString &model) {
        QMap<std::pair<int, int>, QStringList> filling;
        reopen(model);
        fillTemplate(model);
        for (const auto &[col, row] : dropCells()) {
            reopen(model);
            fillTemplate(model);
            const QStringList written = writtenByPick(sheet(), col, row);
            if (!written.isEmpty()) filling.insert(std::pair(col, row), written);
        }
        return filling;
    }
    Cells shown(const QList<std::pair<int, int>> &cells) {
        Cells out;
        for (const auto &[col, row] : cells) out.insert(QStringLiteral("%1:%2").arg(col).arg(row), text(col, row).trimmed());
        return out;
    }
    // Issues the sheet; the file code of the invoice stored, empty when the form refused it.
    QString issue() {
        const int before = scalar(QStringLiteral("select count(*) from CN_UPINVOICEINFO")).toInt();
        // The paper prompt of an issued invoice is closed unprinted; the check window of a refused one
        // is closed as read.
        ModalScript script;
        script.then([](QWidget *w) {
            if (auto *hint = qobject_cast<Tfm_PrintHint *>(w)) hint->btn_close->click();
            else w->close();
        });
        dialogs.clear();
        const bool roll = form->ModelType == QLatin1String("009");
        if (roll) form->act1Execute();
        else form->btnSaveClick();
        if (!dialogs.messages().contains(roll ? QStringLiteral("保存成功！") : QStringLiteral("开票成功！"))) {
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from CN_UPINVOICEINFO")).toInt(), before)
 << "stored without its success said: " << dialogs.messages().join('|').toStdString();
            return {};
        }
        // The roll form keeps the saved invoice on its sheet until it goes on to the next.
        if (roll) form->btn_Next->click();
        return scalar(QStringLiteral("select CUL_FILECODE from CN_UPINVOICEINFO order by rowid desc limit 1")).toString();
    }
    // The stored invoice shown again, as its reprint shows it.
    Cells reprinted(const QString &model, const QString &fileCode, const QList<std::pair<int, int>> &cells) {
        reopen(model);
        form->SetCellRecord(fileCode);
        return shown(cells);
    }
    QStringList templates;
};

// The walks below take every template in turn, each step a fresh invoice; run in one piece they
// are the suite's longest tests, so each is cut into slices that take every kSlices-th template,
// and CTest runs the slices side by side.
std::string sliceName(const ::testing::TestParamInfo<size_t> &info, size_t slices) {
    return "Slice" + std::to_string(info.param + 1) + "Of" + std::to_string(slices);
}

class DropCellChangesIssued : public DropCellChanges, public ::testing::WithParamInterface<size_t> {
public:
    static constexpr size_t kSlices = 5;
};

}  // namespace

TEST_P(DropCellChangesIssued, WhatIsIssuedNamesInEveryDropCellWhatTheSheetShowed) {
    const QString clipboard = QApplication::clipboard()->text();
    int issued = 0, walked = 0;
    QStringList refused;
    for (int i = 0; i < templates.size(); ++i) {
        if (size_t(i) % kSlices != GetParam()) continue;
        const QString &model = templates[i];
        SCOPED_TRACE(model.toStdString());
        const auto fills = fillingCells(model);
        EXPECT_FALSE(fills.isEmpty()) << "no drop cell of template " << model.toStdString() << " fills another";
        const QList<std::pair<int, int>> filling = fills.keys();
        for (const auto &[col, row] : filling) {
            for (const DropCellAction &action : dropCellActions()) {
                SCOPED_TRACE(QStringLiteral("(%1,%2) %3").arg(col).arg(row).arg(QString::fromUtf8(action.what)).toStdString());
                reopen(model);
                fillTemplate(model);
                const QStringList items = sheet().workbook().inputRule(col, row, 0).dropItems;
                const QString other = items.value(items.indexOf(text(col, row).trimmed()) == 0 ? 1 : 0);
                action.act(sheet(), col, row, other);
                sheet().CalculateAll();
                const Cells before = shown(filling);
                ++walked;
                const QString fileCode = issue();
                if (fileCode.isEmpty()) {
                    refused << QStringLiteral("%1 (%2,%3) %4").arg(model).arg(col).arg(row).arg(QString::fromUtf8(action.what));
                    continue;
                }
                ++issued;
                EXPECT_EQ(reprinted(model, fileCode, filling), before);
            }
        }
    }
    QApplication::clipboard()->setText(clipboard);
    std::cout << issued << " of " << walked << " steps issued; refused by the sheet's checks: "
              << refused.join(QStringLiteral(", ")).toStdString() << std::endl;
    EXPECT_GT(issued, walked / 2) << "most steps leave an invoice the form issues";
}

INSTANTIATE_TEST_SUITE_P(Slices, DropCellChangesIssued, ::testing::Range(size_t(0), DropCellChangesIssued::kSlices),
                         [](const ::testing::TestParamInfo<size_t> &info) { return sliceName(info, DropCellChangesIssued::kSlices); });

// The sheet emptied for the next invoice empties the code of every name it empties: each drop cell
// it leaves without a name leaves empty every cell its pick writes (a code, a rate), so the next
// invoice stores none of the last one's codes beside names it does not show.
TEST_F(DropCellChanges, TheClearingForTheNextInvoiceKeepsNoCodeOfANameItEmptied) {
    int emptied = 0;
    for (const QString &model : templates) {
        SCOPED_TRACE(model.toStdString());
        const auto fills = fillingCells(model);
        reopen(model);
        fillTemplate(model);
        ASSERT_FALSE(issue().isEmpty()) << dialogs.messages().join('|').toStdString();
        for (auto it = fills.begin(); it != fills.end(); ++it) {
            const auto [col, row] = it.key();
            if (!text(col, row).trimmed().isEmpty()) continue;
            ++emptied;
            for (const QString &at : it.value())
                EXPECT_EQ(text(at.section(QLatin1Char(':'), 0, 0).toInt(), at.section(QLatin1Char(':'), 1, 1).toInt()), QString())
                    << "(" << col << "," << row << ") emptied, its " << at.toStdString() << " kept";
        }
    }
    EXPECT_GT(emptied, 0);
}

// Whatever the program writes into a drop cell through the sheet (a trade class shown again, a
// cell emptied, an area cleared) takes the code of the name it replaced away with it: every drop
// cell that fills another, of every issue template, is declared with the cell of its code.
TEST_F(DropCellChanges, TheProgramsWritesToADropCellTakeItsCodeWithTheName) {
    // A second trade class, so that the trade class offers a choice as well.
    exec(QStringLiteral("insert into CN_INVOICEWRITE (CBI_INVOICECODE, TT_CODE, IT_CODE, MODEL_TYPE, IFdefault) values "
                        "('P7112', '11', '013', '0', '0'), ('P7112', '11', '013', '1', '0'), ('P7112', '10', '012', '1', '1')"));
    for (const QString &model : templates) {
        SCOPED_TRACE(model.toStdString());
        const auto fills = fillingCells(model);
        ASSERT_FALSE(fills.isEmpty());
        reopen(model);
        fillTemplate(model);
        qx::testing::expectProgramWritesKeepNamesAndCodes(sheet(), fills);
    }
}

namespace {

class StubDropCellChanges : public StubTest {
protected:
    void SetUp() override {
        StubTest::SetUp();
        // Room in the lot for a record a step.
        exec(QStringLiteral("update CN_SELLLIST set CNSL_NUM=5000, CNSL_INVOICENOEND='00005000'"));
        exec(QStringLiteral("update CN_STOREBOOK set INVOICE_NUM=5000, INVOICE_ENDCODE='00005000'"));
        // Two currencies besides the yuan, so that a foreign record's currency can be changed.
        exec(QStringLiteral("insert into ZN_CURRENCYTYPE (MCT_ID, MCT_NAME) values ('156', '人民币元'), ('840', '美元'), "
                            "('978', '欧元')"));
        ASSERT_EQ(trans->PRefresh(), 1);
    }
    // A stub record of `model` keyed into both entries as its layout asks, shown.
    // `known`: whether the keying knows the layout's items.
    TFrm_IssuedInvoiceStubRecord &keyed(const QString &model, bool *known = nullptr) {
        auto &f = open<TFrm_IssuedInvoiceStubRecord>(model);
        f.show();
        EXPECT_TRUE(qx::testing::waitUntilExposed(&f));
        const bool byLayout = keyByLayout(f, model, number());
        if (known) *known = byLayout;
        return f;
    }
    QString number() const { return QStringLiteral("%1").arg(next, 8, 10, QLatin1Char('0')); }
    bool save(TFrm_IssuedInvoiceStubRecord &f) {
        f.CellValueChange();
        f.Cell_BB_1->CalculateAll();
        f.Cell_BB_2->CalculateAll();
        dialogs.clear();
        dialogs.queueButton(qx::ui::Ok);
        // The check window of a refused record is closed as read.
        ModalScript script;
        script.then([](QWidget *w) { w->close(); });
        const bool saved = f.Save();
        EXPECT_EQ(saved, dialogs.messages().contains(QStringLiteral("保存成功！"))) << dialogs.messages().join('|').toStdString();
        EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO where CUL_STARTNUM='") + number() +
                                 QLatin1Char('\'')),
                  saved ? QStringLiteral("1") : QStringLiteral("0"));
        return saved;
    }
    static Cells shownIn(cellview::TCell &sheet, const QList<std::pair<int, int>> &cells) {
        Cells out;
        for (const auto &[col, row] : cells)
            out.insert(QStringLiteral("%1:%2").arg(col).arg(row), sheet.GetCellString(col, row, 0).trimmed());
        return out;
    }
    int next = 1;
};

class StubDropCellChangesSaved : public StubDropCellChanges, public ::testing::WithParamInterface<size_t> {
public:
    static constexpr size_t kSlices = 3;
};

}  // namespace

// The stub records: each drop cell of the first entry that fills another, changed the same way in
// both entries, is saved with the code of the name it shows; the record loaded again shows it.
TEST_P(StubDropCellChangesSaved, WhatIsSavedNamesInEveryDropCellWhatTheEntryShowed) {
    const QString clipboard = QApplication::clipboard()->text();
    int saved = 0, walked = 0;
    const QStringList models = stubTemplateNumbers();
    for (int i = 0; i < models.size(); ++i) {
        if (size_t(i) % kSlices != GetParam()) continue;
        const QString &model = models[i];
        SCOPED_TRACE(model.toStdString());
        // Every template with a layout is keyed as it asks: its record must save as keyed.
        bool known = false;
        auto &plain = keyed(model, &known);
        const bool keyable = save(plain);
        plain.hide();
        if (known) {
            EXPECT_TRUE(keyable) << plain.Messages.join('|').toStdString();
        }
        if (!keyable) continue;
        ++next;
        QList<std::pair<int, int>> filling;
        {
            auto &f = keyed(model);
            const cell::Workbook &wb = f.Cell_BB_1->workbook();
            QList<std::pair<int, int>> drops;
            wb.sheet(0).forEachCell([&](int col, int row, const cell::Cell &) {
                if (wb.inputRule(col, row, 0).dropItems.size() >= 2 && !wb.inputRule(col, row, 0).locked()) drops << std::pair(col, row);
            });
            for (const auto &[col, row] : drops)
                if (!writtenByPick(*f.Cell_BB_1, col, row).isEmpty()) filling << std::pair(col, row);
            f.hide();
        }
        EXPECT_FALSE(filling.isEmpty()) << "no drop cell of stub template " << model.toStdString() << " fills another";
        std::cout << "stub " << model.toStdString() << ": " << filling.size() << " drop cells fill another" << std::endl;
        for (const auto &[col, row] : filling) {
            for (const DropCellAction &action : dropCellActions()) {
                SCOPED_TRACE(QStringLiteral("(%1,%2) %3").arg(col).arg(row).arg(QString::fromUtf8(action.what)).toStdString());
                auto &f = keyed(model);
                const QStringList items = f.Cell_BB_1->workbook().inputRule(col, row, 0).dropItems;
                // The cell holds a name before the step, in both entries where both key it.
                const cell::InputRule again = f.Cell_BB_2->workbook().inputRule(col, row, 0);
                const bool both = !again.dropItems.isEmpty() && !again.locked();
                std::vector<cellview::TCell *> sheets{f.Cell_BB_1};
                if (both) sheets.push_back(f.Cell_BB_2);
                for (cellview::TCell *sheet : sheets) EXPECT_TRUE(pickFromDropList(*sheet, col, row, items[0]));
                for (cellview::TCell *sheet : sheets) action.act(*sheet, col, row, items[1]);
                const Cells before = shownIn(*f.Cell_BB_1, filling);
                ++walked;
                const bool stored = save(f);
                f.hide();
                if (!stored) continue;
                ++saved;
                auto &shown = open<TFrm_IssuedInvoiceStubRecord>(model, 1);
                shown.Entry1->QueryAndShowInvoice(code(), number());
                EXPECT_EQ(shownIn(*shown.Cell_BB_1, filling), before);
                ++next;
            }
        }
    }
    QApplication::clipboard()->setText(clipboard);
    std::cout << saved << " of " << walked << " stub steps saved" << std::endl;
    EXPECT_GE(saved * 2, walked) << "half the steps or more leave a record the form saves";
}

INSTANTIATE_TEST_SUITE_P(Slices, StubDropCellChangesSaved, ::testing::Range(size_t(0), StubDropCellChangesSaved::kSlices),
                         [](const ::testing::TestParamInfo<size_t> &info) { return sliceName(info, StubDropCellChangesSaved::kSlices); });

// The stub records: every drop cell of the first entry that fills another is declared with the
// cell of its code, and the program's writes to it take that code with the name.
TEST_F(StubDropCellChanges, TheProgramsWritesToADropCellTakeItsCodeWithTheName) {
    // A second trade class and a second operator, so that these two offer a choice as well.
    exec(QStringLiteral("insert into CN_INVOICEWRITE (CBI_INVOICECODE, TT_CODE, IT_CODE, MODEL_TYPE, IFdefault) values "
                        "('P7112', '11', '013', '0', '0'), ('P7112', '11', '013', '1', '0'), ('P7112', '10', '012', '1', '1')"));
    exec(QStringLiteral("insert into U_USER (U_USERID, U_USERNAME, U_PASSWD, U_USERTYPE, U_USERSTATUS) "
                        "values ('002', '李出纳', '', '1', '0')"));
    int choices = 0;
    for (const QString &model : stubTemplateNumbers()) {
        SCOPED_TRACE(model.toStdString());
        auto &f = keyed(model);
        const auto fills = qx::testing::fillingDropCells(*f.Cell_BB_1);
        EXPECT_FALSE(fills.isEmpty());
        for (const TCellInfo &p : {f.Entry1->GetPos_TtName(), f.Entry1->GetPos_InvoiceUserName()}) {
            if (!p.Col || f.Cell_BB_1->workbook().inputRule(p.Col, p.Row, 0).dropItems.size() < 2) continue;
            ++choices;
            EXPECT_TRUE(fills.contains({p.Col, p.Row})) << "(" << p.Col << "," << p.Row << ") fills nothing";
        }
        qx::testing::expectProgramWritesKeepNamesAndCodes(*f.Cell_BB_1, fills);
        f.hide();
    }
    EXPECT_GT(choices, 0) << "no template offered a choice of trade class or operator";
}
