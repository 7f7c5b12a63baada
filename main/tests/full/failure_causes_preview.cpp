// The print preview's row of the failure-cause table: the margins it keeps for a report.
#include "failure_causes.h"

#include "../../../common/tests/test_preview_support.h"

#include <QSpinBox>

namespace {

using causes::Case;

class PreviewCauses : public PreviewFixture {
public:
    // Overridden only because the gtest base needs a body; run() calls SetUp and TearDown itself
    // when its table row runs.
    void TestBody() override {}
    void run() {
        SetUp();
        qx::common::TFrm_BBView view;
        view.SheetIndex = 1;
        view.FileName = saveReturn(QStringLiteral("51HJA.dat"));
        view.StartCol = view.StartRow = 1;
        view.EndCol = 3;
        view.EndRow = 4;
        view.ReportCode = QStringLiteral("05131");
        view.ReportName = QStringLiteral("企业所得税年度申报表");
        view.FormActivate();
        // The margins are typed after FormActivate, so 150 and 320 are the values in the edits
        // when the save is clicked.
        view.edtLeft->setValue(150);
        view.edtTop->setValue(320);
        causes::runCase({QStringLiteral("print preview margins"), {QStringLiteral("打印设置保存失败!")}, false, nullptr, [&] {
                             dialogs.clear();
                             view.btnSaveClick();
                             return dialogs.messages();
                         }});
        // The failed save must leave no print design stored behind it.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from C_PRINTDESIGN")).toLongLong(), 0);
        TearDown();
    }
};

// Each run of the row builds a fresh fixture, so no state carries over from one run to the next.
const causes::Register previewRows{{"print preview", [] { PreviewCauses().run(); }}};

}  // namespace
