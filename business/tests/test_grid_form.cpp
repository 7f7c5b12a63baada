// The grid return form base: layout files, the two line files of a grid return, number entry.
#include "BusinessFixture.h"

#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/business/GridSupport.h"
#include "qx/business/Prent.h"
#include "qx/common/ConvertError.h"
#include "qx/common/LineFiles.h"
#include "qx/business/SimpleReturns.h"
#include "qx/testing/Faults.h"

#include <cerrno>

#include <QDateEdit>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>

using namespace qx;
using namespace qx::business;

// Each test gets a new TFrm_Prent on the fixture's transaction, with the global period set and the
// form activated before the test body runs. Its pickers therefore start in May 2009, and its file
// names carry "20095".
class GridForm : public BusinessFixture {
protected:
    void SetUp() override {
        BusinessFixture::SetUp();
        // The period must be in place before FormActivate, which derives the date pickers from it.
        // Here "20095" gives 2009-05-01 to 2009-05-31, as the save test checks.
        common::GsSBRQ = QStringLiteral("20095");
        form = new TFrm_Prent(nullptr, trans.get());
        forms << form;
        form->FormActivate();
    }
    // The period is a global, so it is cleared here to keep one test's month out of the next test.
    void TearDown() override {
        common::GsSBRQ.clear();
        BusinessFixture::TearDown();
    }
    // Writes the bytes to programPath(name) and returns that path. The QFile closes when it leaves
    // scope, so the bytes are on disk before the caller reads them. A failed open is only an
    // EXPECT, so the test goes on with whatever is at the path.
    QString writeLayout(const QString &name, const QByteArray &xml) {
        const QString path = programPath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
        return path;
    }
    // The words a value file of these bytes is refused with when the form loads it.
    QString loadRefusal(const QString &name, const QByteArray &bytes) {
        // A value file is written through the layout writer too, so it lands in the same program
        // folder.
        const QString path = writeLayout(name, bytes);
        // The answer is "loaded" whenever LoadData returns, true or false. Only a ReadError turns
        // into its words.
        try {
            (void)form->LoadData(path);
            return QStringLiteral("loaded");
        } catch (const qx::ReadError &e) {
            return e.text();
        }
    }
    // Each saved file must end in CR LF. Splitting on CR LF leaves one empty piece after the last
    // line end, and that piece is dropped: "5\r\n0\r\n" gives ["5", "0"]. A file that cannot be
    // opened gives an empty list.
    static QStringList lines(const QString &path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray all = f.readAll();
        EXPECT_TRUE(all.endsWith("\r\n"));
        QStringList out = QString::fromUtf8(all).split(QStringLiteral("\r\n"));
        out.removeLast();
        return out;
    }
    // The fixture's form under test, set in SetUp.
    TFrm_Prent *form = nullptr;
};

namespace {
// The layout has three rows with line codes 13, 14 and 15, and period codes 11 and 12. Only two
// Columns carry Calculate, so CalculateList has two entries. One Column gives ColToRow before Col,
// and an unknown element sits among the Columns.
const QByteArray kLayout =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<BB><SZ CountRows=\"3\">"
    "<StartDate><ColToRow>11</ColToRow></StartDate><EndDate><ColToRow>12</ColToRow></EndDate>"
    "<Column><Col>一、营业收入</Col><ColToRow>13</ColToRow><Calculate>A1</Calculate></Column>"
    "<Other>skipped</Other>"
    "<Column><ColToRow>14</ColToRow><Col>减：营业成本</Col></Column>"
    "<Column><Col>二、营业利润</Col><ColToRow>15</ColToRow><Calculate>A1-A2</Calculate></Column>"
    "</SZ></BB>";
}

// The enterprise type picks the layout file: "1" has no prefix, "2" adds "yq", "3" adds "wz", and
// any other type gives an empty name. GetXMLControl refuses the empty name.
TEST_F(GridForm, LayoutFillsCaptionsNumbersAndLineCodes) {
    EXPECT_EQ(TFrm_Prent::layoutFileName(QStringLiteral("1"), QStringLiteral("syb")), QStringLiteral("transsyb.xml"));
    EXPECT_EQ(TFrm_Prent::layoutFileName(QStringLiteral("2"), QStringLiteral("syb")), QStringLiteral("transyqsyb.xml"));
    EXPECT_EQ(TFrm_Prent::layoutFileName(QStringLiteral("3"), QStringLiteral("syb")), QStringLiteral("transwzsyb.xml"));
    EXPECT_EQ(TFrm_Prent::layoutFileName(QStringLiteral("4"), QStringLiteral("syb")), QString());
    EXPECT_FALSE(form->GetXMLControl(QString()));

    // cellText takes a column and a row, both counted from 1. Column 1 holds the caption, column 2
    // the row's number and column 3 the value. QTableWidget::item, used below, counts from 0.
    ASSERT_TRUE(form->GetXMLControl(writeLayout(QStringLiteral("transsyb.xml"), kLayout)));
    EXPECT_EQ(form->rowCount(), 3);
    EXPECT_EQ(form->cellText(1, 1), QStringLiteral("一、营业收入"));
    EXPECT_EQ(form->cellText(1, 2), QStringLiteral("减：营业成本"));
    EXPECT_EQ(form->cellText(2, 3), QStringLiteral("3"));
    EXPECT_EQ(form->LineCodeList, (QStringList{"13", "14", "15"}));
    EXPECT_EQ(form->CalculateList, (QStringList{"A1", "A1-A2"}));
    // The period codes and the row count come back from BB as text, just as the layout gave them.
    EXPECT_EQ(form->BB->GetQRLine(), QStringLiteral("11"));
    EXPECT_EQ(form->BB->GetZRLine(), QStringLiteral("12"));
    EXPECT_EQ(form->BB->GetSumRows(), QStringLiteral("3"));
    // Item and line columns are not for typing.
    EXPECT_FALSE(form->tgBB->item(0, 0)->flags() & Qt::ItemIsEditable);

    // A GBK layout reads as well.
    const QByteArray gbkLayout = QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?><BB><SZ CountRows=\"1\"><Column><Col>") +
                                 gbk::encode(QStringLiteral("房产税")) + "</Col></Column></SZ></BB>";
    // The GBK declaration is honoured, so the encoded caption decodes to the same characters.
    ASSERT_TRUE(form->GetXMLControl(writeLayout(QStringLiteral("gbk.xml"), gbkLayout)));
    EXPECT_EQ(form->cellText(1, 1), QStringLiteral("房产税"));
}

// A layout that cannot be read whole is no layout: the reader raises with the file's words and
// the cause, and never answers the part it walked.
TEST_F(GridForm, ALayoutThatCannotBeReadWholeRaisesWithItsCause) {
    // One layout that must be refused: the file's name, its bytes or no file at all, and the cause
    // the message must give.
    struct Case {
        const char *name;
        const char *xml;  // null: the file is not there
        const char *cause;
    };
    const Case cases[] = {
        {"transnone.xml", nullptr, "文件不存在"},
        {"notxml.xml", "<BB><SZ CountRows=\"1\">", "文件内容已损坏"},
        {"empty.xml", "", "文件内容已损坏"},
        {"blank.xml", "<BB><SZ CountRows=\" \"><Column><Col>甲</Col></Column></SZ></BB>", "文件内容已损坏"},
        {"nocount.xml", "<BB><SZ><Column><Col>甲</Col></Column></SZ></BB>", "文件内容已损坏"},
        {"letters.xml", "<BB><SZ CountRows=\"3a\"/></BB>", "文件内容已损坏"},
        {"negative.xml", "<BB><SZ CountRows=\"-1\"/></BB>", "文件内容已损坏"},
        {"huge.xml", "<BB><SZ CountRows=\"10001\"/></BB>", "文件内容已损坏"},
        // The second SZ is read as well: a bad count there stops the walk as the first one would.
        {"second.xml", "<BB><SZ CountRows=\"1\"><Column><Col>甲</Col></Column></SZ><SZ CountRows=\"\"/></BB>",
         "文件内容已损坏"},
    };
    // With no bytes, only the path is built and nothing is written, so the reader finds no file.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.xml ? writeLayout(QString::fromLatin1(c.name), c.xml) : programPath(QString::fromLatin1(c.name));
        try {
            (void)readGridLayout(path);
            ADD_FAILURE() << "read as a layout";
        } catch (const qx::ReadError &e) {
            // Every refusal has the same shape: the layout's file name, then the cause after a
            // line break.
            EXPECT_EQ(e.text(), QStringLiteral("报表格式文件【%1】不能读取！\n原因：%2").arg(QString::fromLatin1(c.name), QString::fromUtf8(c.cause)));
        }
    }
    // The limit itself is a layout.
    EXPECT_EQ(readGridLayout(writeLayout(QStringLiteral("limit.xml"), "<BB><SZ CountRows=\"10000\"/></BB>")).rows, 10000);
    // A count of 0 and a count of 10000 are both accepted, while 10001 and negative counts are
    // refused. So CountRows must be a whole number from 0 to 10000.
    EXPECT_EQ(readGridLayout(writeLayout(QStringLiteral("none.xml"), "<BB><SZ CountRows=\"0\"/></BB>")).rows, 0);
    // A layout is read up to 16 MiB: one byte more is refused as too large, before it is parsed.
    // bound held: business/grid/GridSupport.cpp:readGridLayout
    QByteArray atBound("<BB><SZ CountRows=\"2\"/></BB>");
    // The document is 28 bytes, so 16777188 spaces are added to make exactly 16 MiB. The trailing
    // whitespace after the root keeps the XML valid, and the count of 2 still reads.
    atBound.append(16 * 1024 * 1024 - atBound.size(), ' ');
    EXPECT_EQ(readGridLayout(writeLayout(QStringLiteral("bound.xml"), atBound)).rows, 2);
    try {
        (void)readGridLayout(writeLayout(QStringLiteral("over.xml"), atBound + ' '));
        ADD_FAILURE() << "a layout over the bound was read";
    } catch (const qx::ReadError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("报表格式文件【over.xml】不能读取！\n原因：文件过大"));
    }
    // A file that is there and may not be read.
    const QString good = writeLayout(QStringLiteral("transsyb.xml"), kLayout);
    {
        // The fault refuses the read of this one file with EACCES. hits shows that exactly one
        // read was refused, so GetXMLControl made no second attempt.
        qx::testing::FileFault refused(qx::FileStep::Read, EACCES, good);
        EXPECT_THROW((void)form->GetXMLControl(good), qx::ReadError);
        EXPECT_EQ(refused.hits(), 1);
    }
    // The cause stays recorded after the fault's scope closes.
    EXPECT_EQ(qx::lastWriteCause(), qx::WriteCause::NoReadPermission);
}

// A grid return shown with its layout unreadable does not stay open: the operator reads the
// layout's words and the cause once, and no window of it is left to save from.
TEST_F(GridForm, AReturnWhoseLayoutCannotBeReadClosesWithTheCause) {
    // The grid needs a visible MDI area, so that showing it goes through subwindow activation.
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    // Type "1" selects the layout without a prefix, transfcs.xml, for this return.
    trans->SetQYLX(QStringLiteral("1"));
    dialogs.clear();
    // A QPointer shows afterwards whether the window was deleted.
    QPointer<TFrm_FCSSB> grid = new TFrm_FCSSB(nullptr, trans.get());
    {
        qx::testing::FileFault refused(qx::FileStep::Read, EACCES, QStringLiteral("transfcs.xml"));
        QMdiSubWindow *frame = area.addSubWindow(grid);
        grid->show();
        // At least one read was refused, yet the message list holds exactly one entry: the refusal
        // is shown once, and the form is disabled.
        EXPECT_GE(refused.hits(), 1);
        EXPECT_FALSE(grid->isEnabled());
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("报表格式文件【transfcs.xml】不能读取！\n原因：没有读取权限")});
        (void)frame;
    }
    // Posted events run first, then deferred deletes, so a window that closed itself is really
    // gone before the checks.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(grid.isNull() || !grid->isVisible());
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_F(GridForm, SaveAndLoadTheTwoLineFiles) {
    EXPECT_EQ(form->dtqr->date(), QDate(2009, 5, 1));
    EXPECT_EQ(form->dtZR->date(), QDate(2009, 5, 31));
    ASSERT_TRUE(form->GetXMLControl(writeLayout(QStringLiteral("transsyb.xml"), kLayout)));
    // Row 2 is left empty, and the save writes it as "0".
    form->setCellText(3, 1, QStringLiteral("5"));
    form->setCellText(3, 3, QStringLiteral("7.5"));
    ASSERT_TRUE(QDir().mkpath(programPath(QStringLiteral("OutFile/") + bt::kTaxpayer)));
    // gridFilePath answers an optional. This name is valid, so it is dereferenced. The folder
    // under OutFile is made first, because the save writes there.
    const QString values = *form->gridFilePath(QStringLiteral("syb") + common::GsSBRQ + QStringLiteral(".dat"));
    const QString codes = *form->gridFilePath(QStringLiteral("syb.dat"));

    // Answering No to the period question returns false and writes neither file.
    dialogs.queueButton(ui::No);
    EXPECT_FALSE(form->SaveData(values, codes));
    EXPECT_FALSE(QFile::exists(values));
    EXPECT_FALSE(QFile::exists(codes));

    dialogs.queueButton(ui::Yes);
    ASSERT_TRUE(form->SaveData(values, codes));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请确认您申报的所属期限是否正确?"));
    EXPECT_TRUE(values.endsWith(QStringLiteral("/OutFile/Q1001/syb20095.dat")));
    // The value file pairs line by line with the code file: start date against 11, end date
    // against 12, then each row's value against its line code.
    EXPECT_EQ(lines(values), (QStringList{"20090501", "20090531", "5", "0", "7.5"}));
    EXPECT_EQ(lines(codes), (QStringList{"11", "12", "13", "14", "15"}));

    // Loading on the next activation.
    form->FormActivate();
    // The picker is moved away first, so the check below proves that LoadData restored the start
    // date from the file.
    form->dtqr->setDate(QDate(2000, 1, 1));
    ASSERT_TRUE(form->GetXMLControl(programPath(QStringLiteral("transsyb.xml"))));
    ASSERT_TRUE(form->LoadData(values));
    EXPECT_EQ(form->cellText(3, 1), QStringLiteral("5"));
    EXPECT_EQ(form->cellText(3, 2), QStringLiteral("0"));
    EXPECT_EQ(form->cellText(3, 3), QStringLiteral("7.5"));
    EXPECT_EQ(form->dtqr->date(), QDate(2009, 5, 1));
    EXPECT_EQ(form->dtZR->date(), QDate(2009, 5, 31));
    // A missing value file returns false and does not raise. A name that climbs out with ".." gets
    // no path at all.
    EXPECT_FALSE(form->LoadData(programPath(QStringLiteral("OutFile/Q1001/none.dat"))));
    EXPECT_FALSE(form->gridFilePath(QStringLiteral("../x.dat")));
}

// Without period codes, the value file holds only the row values, starting at its first line.
TEST_F(GridForm, LayoutWithoutPeriodCodesSavesAndLoadsRowsFromTheFirstLine) {
    ASSERT_TRUE(form->GetXMLControl(writeLayout(
        QStringLiteral("transfcs.xml"),
        "<BB><SZ CountRows=\"2\"><Column><Col>a</Col><ColToRow>1</ColToRow></Column>"
        "<Column><Col>b</Col><ColToRow>2</ColToRow></Column></SZ></BB>")));
    form->setCellText(3, 1, QStringLiteral("-3"));
    // A value of blanks is saved as "0", like an empty cell.
    form->setCellText(3, 2, QStringLiteral("  "));
    const QString values = programPath(QStringLiteral("v.dat")), codes = programPath(QStringLiteral("c.dat"));
    ASSERT_TRUE(form->SaveData(values, codes));   // the scripted answer defaults to Yes
    EXPECT_EQ(lines(values), (QStringList{"-3", "0"}));
    EXPECT_EQ(lines(codes), (QStringList{"1", "2"}));
    form->emptyGrid();
    ASSERT_TRUE(form->LoadData(values));
    EXPECT_EQ(form->cellText(3, 1), QStringLiteral("-3"));
    EXPECT_EQ(form->cellText(3, 2), QStringLiteral("0"));

    // A value file whose second line holds a byte pair that is not GBK is refused, naming the
    // file and the line: the reader raises, so that the form stops; the grid keeps what it shows.
    dialogs.clear();
    // The second line holds a byte pair the reader refuses as not GBK. The ReadError carries the
    // words, no dialog is shown, and the grid keeps its earlier "-3".
    EXPECT_EQ(loadRefusal(QStringLiteral("w.dat"), "7\n\x81\x7F\n"),
              QStringLiteral("文件“w.dat”第2行含有不是GBK编码的字符，无法读取！"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(form->cellText(3, 1), QStringLiteral("-3"));

    // With no rows left, SaveData returns false.
    form->tgBB->setRowCount(0);
    EXPECT_FALSE(form->SaveData(values, codes));
}

// A layout with one of the two period codes saves one period line before the rows, and reads
// back as many: the line comes back to its own date picker, and a file cut by a line is refused.
TEST_F(GridForm, ALayoutWithOnePeriodCodeReadsOnePeriodLine) {
    // A member pointer to the matching date picker lets one loop check both the start code and the
    // end code.
    const struct {
        const char *period;
        QString date;
        QDateEdit *TFrm_Prent::*picker;
    } cases[] = {
        {"<StartDate><ColToRow>11</ColToRow></StartDate>", QStringLiteral("20090501"), &TFrm_Prent::dtqr},
        {"<EndDate><ColToRow>12</ColToRow></EndDate>", QStringLiteral("20090531"), &TFrm_Prent::dtZR},
    };
    const QString values = programPath(QStringLiteral("v.dat")), codes = programPath(QStringLiteral("c.dat"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.period);
        form->FormActivate();
        ASSERT_TRUE(form->GetXMLControl(writeLayout(
            QStringLiteral("transone.xml"),
            QByteArray("<BB><SZ CountRows=\"2\">") + c.period +
                "<Column><Col>a</Col><ColToRow>1</ColToRow></Column>"
                "<Column><Col>b</Col><ColToRow>2</ColToRow></Column></SZ></BB>")));
        form->setCellText(3, 1, QStringLiteral("5"));
        ASSERT_TRUE(form->SaveData(values, codes));
        // A single period line comes before the two row values.
        EXPECT_EQ(lines(values), (QStringList{c.date, "5", "0"}));

        form->emptyGrid();
        (form->*c.picker)->setDate(QDate(2000, 1, 1));
        ASSERT_TRUE(form->LoadData(values));
        EXPECT_EQ((form->*c.picker)->date().toString(QStringLiteral("yyyyMMdd")), c.date);
        EXPECT_EQ(form->cellText(3, 1), QStringLiteral("5"));
        EXPECT_EQ(form->cellText(3, 2), QStringLiteral("0"));

        // One period line plus two rows makes three lines. A file cut to two lines is refused with
        // both counts.
        EXPECT_EQ(loadRefusal(QStringLiteral("v.dat"), c.date.toLatin1() + "\r\n5\r\n"),
                  QStringLiteral("文件“v.dat”只有2行，少于应有的3行，无法读取！\n原因：文件内容已损坏"));
    }
}

// A six-digit period reads as December. The file name keeps the period exactly as set.
TEST_F(GridForm, DecemberNamesItsMonth) {
    common::GsSBRQ = QStringLiteral("200912");
    form->FormActivate();
    EXPECT_EQ(form->dtqr->date(), QDate(2009, 12, 1));
    EXPECT_EQ(form->dtZR->date(), QDate(2009, 12, 31));
    EXPECT_EQ(*form->gridFilePath(QStringLiteral("fcs") + common::GsSBRQ + QStringLiteral(".dat")),
              programPath(QStringLiteral("OutFile/Q1001/fcs200912.dat")));
}

// tgBBKeyPress takes the character by reference. It leaves digits, '-', '.', backspace, tab and CR
// unchanged, and sets every other character shown here to null.
TEST_F(GridForm, OnlyNumbersCanBeTypedAndAnInvalidAmountBecomesZero) {
    QChar key;
    for (QChar c : QStringLiteral("0123456789-.\b\t\r")) {
        key = c;
        form->tgBBKeyPress(key);
        EXPECT_EQ(key, c);
    }
    for (QChar c : QStringLiteral("aZ ,+e中")) {
        key = c;
        form->tgBBKeyPress(key);
        EXPECT_TRUE(key.isNull()) << QString(c).toStdString();
    }

    // The first show activates the form, which is why the layout is loaded after it.
    form->show();   // the first showing activates the form
    ASSERT_TRUE(form->GetXMLControl(writeLayout(QStringLiteral("transsyb.xml"), kLayout)));
    // Typing into an open editor: the letters never arrive.
    form->setCellText(3, 1, QString());
    // Cell (0, 2), counted from 0, is the value cell of row 1, the one cellText(3, 1) reads.
    form->tgBB->setCurrentCell(0, 2);
    form->tgBB->editItem(form->tgBB->item(0, 2));
    auto *editor = form->tgBB->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    for (QChar c : QStringLiteral("1x-2")) {
        // Each character goes to the open editor. The 'x' is dropped, but "1-2" arrives because
        // each of its characters is allowed on its own.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(editor, &press);
    }
    EXPECT_EQ(editor->text(), QStringLiteral("1-2"));
    // Ending the edit checks the whole text. "1-2" is no number, so the message is shown and the
    // cell becomes "0".
    form->btnSaveClick();   // ends the edit
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("无效的数字,请重新输入"));
    EXPECT_EQ(form->cellText(3, 1), QStringLiteral("0"));

    form->setCellText(3, 2, QStringLiteral("12.5"));
    bool cancel = false;
    dialogs.clear();
    // A valid amount ends its edit with no message, and the text stays as typed.
    form->tgBBEndCellEdit(3, 2, cancel);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(form->cellText(3, 2), QStringLiteral("12.5"));

    // A dot between blanks reads as 0, but letters raise ConvertError instead of reading as 0.
    EXPECT_DOUBLE_EQ(form->GetCellDoubleData(3, 2), 12.5);
    form->setCellText(3, 3, QStringLiteral(" . "));
    EXPECT_DOUBLE_EQ(form->GetCellDoubleData(3, 3), 0);
    form->setCellText(3, 3, QStringLiteral("abc"));
    EXPECT_THROW(form->GetCellDoubleData(3, 3), common::ConvertError);
}

TEST_F(GridForm, ClosingEmptiesTheGridAndClearsTheUnitsForm) {
    // The global points at the form, so the test can see the close reset it.
    Frm_Prent = form;
    ASSERT_TRUE(form->GetXMLControl(writeLayout(QStringLiteral("transsyb.xml"), kLayout)));
    QPointer<QWidget> alive(form);
    form->show();
    form->close();
    // The grid is emptied at close, before the form is deleted.
    EXPECT_EQ(form->rowCount(), 0);
    // The form is deleted on the deferred delete, and the global is cleared along with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(Frm_Prent, nullptr);
}

namespace {
// Counts the calls to FormActivate, each one after the base activation has run.
class CountingGrid : public TFrm_Prent {
public:
    using TFrm_Prent::TFrm_Prent;
    void FormActivate() override {
        TFrm_Prent::FormActivate();
        ++activations;
    }
    int activations = 0;
};
}  // namespace

// Inside an MDI area, every activation of the form's subwindow calls FormActivate. Switching to
// another subwindow and back adds exactly one.
TEST_F(GridForm, ActivationInsideTheMainWindowReloadsEachTime) {
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    // addSubWindow gives the area ownership of the grid's subwindow.
    auto *grid = new CountingGrid(nullptr, trans.get());
    QMdiSubWindow *mine = area.addSubWindow(grid);
    grid->show();
    const int first = grid->activations;
    EXPECT_GE(first, 1);
    auto *other = new QWidget;
    QMdiSubWindow *theirs = area.addSubWindow(other);
    other->show();
    area.setActiveSubWindow(theirs);
    area.setActiveSubWindow(mine);
    EXPECT_EQ(grid->activations, first + 1);
    // Outside an MDI area: once, when first shown.
    auto *alone = new CountingGrid(nullptr, trans.get());
    forms << alone;
    alone->show();
    alone->hide();
    alone->show();
    EXPECT_EQ(alone->activations, 1);
}
