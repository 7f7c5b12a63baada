// The keys a date cell takes in the issue form and in the stub record: a cell that holds a date
// takes no typing, whichever of the two date styles it shows, and a cell that only carries a date
// style over text, or holds a plain number, takes what is typed.
#include "IssueSheet.h"
#include "StubRecordSupport.h"

#include "qx/cell/Style.h"

#include <functional>

using namespace qx;
using namespace qx::invoice;

TEST_F(StubTest, OnlyACellThatHoldsADateRefusesTypingInEitherForm) {
    IssueSheet issue(nullptr, trans.get(), &user);
    issue.ModelType = QStringLiteral("001");
    issue.PsetFormInit();
    auto &stub = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    const TCellInfo date = stub.Entry1->GetPos_MakeOutDate();
    ASSERT_GT(date.Col, 0);
    struct Form {
        const char *what;
        cellview::TCell *sheet;
        int col, row;
        // The form's answer to a key typed into (col, row): 1 passes it, 0 refuses it.
        std::function<int(int key)> approve;
    };
    const Form forms[] = {
        {"the issue form", issue.Cell_BB, 9, 18,
         [&](int key) {
             int approve = 0;
             issue.Cell_BBKeyDown2(issue.Cell_BB, 9, 18, 0, key, 0, approve);
             return approve;
         }},
        {"the stub record", stub.Cell_BB_1, date.Col, date.Row,
         [&](int key) {
             int approve = 1;
             stub.Cell_BB_1KeyDown2(date.Col, date.Row, 0, key, 0, approve);
             return approve;
         }},
    };
    const struct {
        const char *what;
        cell::NumType type;
        int dateStyle;
        bool holdsDate;
    } cells[] = {
        {"a date shown as text", cell::NumType::Date, cell::DateStyle::IsoDate, true},
        {"a date picked from a calendar", cell::NumType::Date, cell::DateStyle::PickedDate, true},
        {"text under a date style", cell::NumType::Text, cell::DateStyle::IsoDate, false},
        {"a number of no date style", cell::NumType::General, cell::DateStyle::None, false},
    };
    for (const Form &f : forms) {
        for (const auto &c : cells) {
            SCOPED_TRACE(std::string(f.what) + ", " + c.what);
            f.sheet->SetCellNumType(f.col, f.row, 0, int(c.type));
            f.sheet->SetCellDateStyle(f.col, f.row, 0, c.dateStyle);
            if (c.type == cell::NumType::Text)
                f.sheet->SetCellString(f.col, f.row, 0, QStringLiteral("2012-05-08"));
            else
                f.sheet->SetCellDouble(f.col, f.row, 0, 41037);
            ASSERT_EQ(f.sheet->GetCellDataType(f.col, f.row, 0), c.type == cell::NumType::Text ? 1 : 2);
            EXPECT_EQ(f.approve(int('5')), c.holdsDate ? 0 : 1) << "a digit typed";
            EXPECT_EQ(f.approve(9), 1) << "Tab";
        }
    }
    ui::unsavedInputOf(&stub).saved();
}
