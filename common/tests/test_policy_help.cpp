// Policy help: loading the policy texts of a page and filling the help panel of a cell.
#include "qx/Gbk.h"
#include "qx/common/PolicyHelp.h"
#include "qx/FileUtil.h"
#include "qx/testing/Faults.h"
#include "qx/testing/ProgramFolderFixture.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTextEdit>

#include <gtest/gtest.h>
#include <memory>

using namespace qx;
using namespace qx::common;

namespace {

class PolicyTest : public qx::testing::ProgramFolderFixture {
protected:
    void SetUp() override {
        ProgramFolderFixture::SetUp();
        ASSERT_TRUE(QDir(folder->path()).mkpath(QStringLiteral("policy/QYSDSHJA")));
        for (int i = 0; i < 3; ++i) {
            owned.push_back(std::make_unique<QLabel>(QStringLiteral("旧标签")));
            labels.push_back(owned.back().get());
            Tpolicy::setHelpKeyword(labels.back(), QStringLiteral("old.doc"));
            labels.back()->show();
        }
    }
    void write(const QString &relative, const QByteArray &data) {
        QFile f(folder->file(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QStringList shownLabels() const {
        QStringList out;
        for (QLabel *l : labels)
            if (!l->isHidden())
                out << l->text() + QLatin1Char('@') + Tpolicy::helpKeyword(l);
        return out;
    }

    std::vector<std::unique_ptr<QLabel>> owned;
    std::vector<QLabel *> labels;
    QWidget panel;
    QTextEdit memo;
};

TEST_F(PolicyTest, LinesBecomeKeyedEntries) {
    write(QStringLiteral("policy/QYSDSHJA/policy3.txt"),
          QStringLiteral("1【2【条例@tiaoli.doc\r\n"
                         "4【10【细则@xize.doc|通知@tongzhi.pdf【第一#13第二\r\n"
                         "\r\n"
                         "x【3【坏行@bad.doc【非数字\r\n"
                         "5【6\r\n"
                         "4【10【重复@dup.doc【后一条\r\n")
              .toUtf8());
    Tpolicy p;
    p.loadPolicy(QStringLiteral("QYSDSHJA"), 3);
    ASSERT_TRUE(p.isPolicyHelp());
    // field 1, field 0 and the page: key "3=2=1" is the cell (a=2, b=1) of page 3.
    EXPECT_EQ(p.keys(), (QStringList{QStringLiteral("3=2=1"), QStringLiteral("3=10=4"), QStringLiteral("3=10=4")}));
    EXPECT_EQ(p.getLink(2, 1, 3), QStringLiteral("条例@tiaoli.doc"));
    EXPECT_EQ(p.getMemo(2, 1, 3), QString());
    EXPECT_EQ(p.getLink(1, 2, 3), QString());   // the numbers do not swap
    EXPECT_EQ(p.getLink(2, 1, 4), QString());   // another page
    // The first entry of a key wins; "#13" becomes a carriage return and four spaces.
    EXPECT_EQ(p.getLink(10, 4, 3), QStringLiteral("细则@xize.doc|通知@tongzhi.pdf"));
    EXPECT_EQ(p.getMemo(10, 4, 3), QStringLiteral("第一\r    第二"));
}

TEST_F(PolicyTest, PanelShowsTheLinksAndTheTextOfTheCell) {
    Tpolicy p;
    p.add(2, 1, 3, QString(), QStringLiteral("条例@tiaoli.doc"));
    p.add(10, 4, 3, QStringLiteral("第一#13第二"), QStringLiteral("细则@xize.doc|通知@tongzhi.pdf|多余@a.doc|再多@b.doc"));

    // One link and no text: one label, nothing in the box.
    p.writelink(&panel, 2, 1, 3, labels, &memo);
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(shownLabels(), QStringList{QStringLiteral("条例@tiaoli.doc")});
    EXPECT_TRUE(memo.toPlainText().isEmpty());

    // More links than labels: the labels there are; the text under its heading.
    p.writelink(&panel, 10, 4, 3, labels, &memo);
    EXPECT_EQ(shownLabels(), (QStringList{QStringLiteral("细则@xize.doc"), QStringLiteral("通知@tongzhi.pdf"),
                                          QStringLiteral("多余@a.doc")}));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("\n政策导航：\n第一\n    第二"));

    // A cell without help: every label hidden and cleared, nothing added, the panel stays.
    p.writelink(&panel, 7, 7, 3, labels, &memo);
    EXPECT_TRUE(shownLabels().isEmpty());
    for (QLabel *l : labels) EXPECT_EQ(Tpolicy::helpKeyword(l), QString());
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("\n政策导航：\n第一\n    第二"));

    // A page without any help hides the panel.
    Tpolicy empty;
    empty.writelink(&panel, 2, 1, 3, labels, &memo);
    EXPECT_TRUE(panel.isHidden());
}

TEST_F(PolicyTest, APageWithoutAFileKeepsThePreviousEntries) {
    write(QStringLiteral("policy/QYSDSHJA/policy0.txt"), "1【2【a@a.doc【text\n");
    write(QStringLiteral("policy/QYSDSHJA/policy1.txt"), "3【4【b@b.doc【other\n");
    Tpolicy p;
    p.loadPolicy(QStringLiteral("QYSDSHJA"), 0);
    p.loadPolicy(QStringLiteral("QYSDSHJA"), 7);   // no file
    EXPECT_EQ(p.keys(), QStringList{QStringLiteral("0=2=1")});
    p.loadPolicy(QStringLiteral("QYSDSHJA"), 1);   // a file replaces them
    EXPECT_EQ(p.keys(), QStringList{QStringLiteral("1=4=3")});
    write(QStringLiteral("policy/QYSDSHJA/policy2.txt"), "");
    p.loadPolicy(QStringLiteral("QYSDSHJA"), 2);   // an empty file empties them
    EXPECT_FALSE(p.isPolicyHelp());
}

// Notes that are there and cannot be read are no notes of the page: the reader raises with the
// file's words and the cause, and the notes of the page before are not shown for this one.
// bound held: common/src/dialogs/PolicyHelp.cpp:loadPolicy
TEST_F(PolicyTest, NotesThatCannotBeReadRaiseWithTheCauseAndShowNothing) {
    write(QStringLiteral("policy/QYSDSHJA/policy0.txt"), "1【2【a@a.doc【text\n");
    write(QStringLiteral("policy/QYSDSHJA/policy1.txt"), "3【4【b@b.doc【other\n");
    write(QStringLiteral("policy/QYSDSHJA/policy2.txt"), QByteArray(4 * 1024 * 1024 + 1, 'x'));
    struct Case {
        int page;
        int error;  // injected on the read; 0: none
        const char *text;
    };
    for (const Case c : {Case{1, EACCES, "政策导航文件【policy1.txt】不能读取！\n原因：没有读取权限"},
                         Case{1, EIO, "政策导航文件【policy1.txt】不能读取！\n原因：磁盘读写错误"},
                         Case{2, 0, "政策导航文件【policy2.txt】不能读取！\n原因：文件过大"}}) {
        SCOPED_TRACE(c.text);
        Tpolicy p;
        p.loadPolicy(QStringLiteral("QYSDSHJA"), 0);
        ASSERT_TRUE(p.isPolicyHelp());
        std::unique_ptr<qx::testing::FileFault> fault;
        if (c.error) fault = std::make_unique<qx::testing::FileFault>(FileStep::Read, c.error, QStringLiteral("policy1.txt"));
        try {
            p.loadPolicy(QStringLiteral("QYSDSHJA"), c.page);
            ADD_FAILURE() << "read";
        } catch (const qx::ReadError &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.text));
        }
        EXPECT_FALSE(p.isPolicyHelp());
    }
}

TEST_F(PolicyTest, GbkFilesAreRead) {
    write(QStringLiteral("policy/QYSDSHJA/policy5.txt"),
          gbk::encode(QStringLiteral("8【9【企业所得税法@sds.doc【应纳税所得额#13说明\r\n")));
    Tpolicy p;
    p.loadPolicy(QStringLiteral("QYSDSHJA"), 5);
    EXPECT_EQ(p.getLink(9, 8, 5), QStringLiteral("企业所得税法@sds.doc"));
    EXPECT_EQ(p.getMemo(9, 8, 5), QStringLiteral("应纳税所得额\r    说明"));
}

TEST_F(PolicyTest, FolderAndDocumentNamesStayInsideThePolicyFolder) {
    ASSERT_TRUE(QDir(folder->path()).mkpath(QStringLiteral("secret")));
    write(QStringLiteral("secret/policy0.txt"), "1【2【x@x.doc【leak\n");
    Tpolicy p;
    p.loadPolicy(QStringLiteral("../secret"), 0);
    p.loadPolicy(folder->file(QStringLiteral("secret")), 0);
    EXPECT_FALSE(p.isPolicyHelp());

    EXPECT_EQ(Tpolicy::policyDocumentPath(QStringLiteral("QYSDSHJA"), QStringLiteral("sds.doc")),
              folder->file(QStringLiteral("policy/QYSDSHJA/sds.doc")));
    for (const QString &keyword : {QStringLiteral("../../QxClient.ini"), QStringLiteral("/etc/passwd"),
                                   QStringLiteral("a/b.doc"), QStringLiteral("..\\x.doc"), QString()})
        EXPECT_FALSE(Tpolicy::policyDocumentPath(QStringLiteral("QYSDSHJA"), keyword)) << keyword.toStdString();
    EXPECT_FALSE(Tpolicy::policyDocumentPath(QStringLiteral(".."), QStringLiteral("a.doc")));
}

TEST(PolicySplit, PiecesBetweenSeparators) {
    const struct {
        const char *text;
        const char *sep;
        QStringList pieces;
    } cases[] = {
        {"a;b;c", ";", {"a", "b", "c"}},
        {"a;;b", ";", {"a", "", "b"}},        // an empty piece between two separators stays
        {"a;b;", ";", {"a", "b"}},            // an empty last piece does not
        {";a", ";", {"", "a"}},
        {"", ";", {}},
        {"abc", ";", {"abc"}},
        {"1.0,a.zip;1.1,b.zip", ";", {"1.0,a.zip", "1.1,b.zip"}},
        {"一【二【【三", "【", {"一", "二", "", "三"}},
        {"abc", "", {"abc"}},
    };
    for (const auto &c : cases) {
        QStringList list{QStringLiteral("kept")};
        Tpolicy::Split(QString::fromUtf8(c.text), QString::fromUtf8(c.sep), list);
        EXPECT_EQ(list, QStringList{QStringLiteral("kept")} + c.pieces) << c.text;
    }
}

TEST(PolicyReplace, SearchesAgainFromTheStart) {
    EXPECT_EQ(Tpolicy::Replace(QStringLiteral("a#13b#13c"), QStringLiteral("#13"), QStringLiteral("\r")),
              QStringLiteral("a\rb\rc"));
    // A replacement that forms a new occurrence is replaced again.
    EXPECT_EQ(Tpolicy::Replace(QStringLiteral("##1313"), QStringLiteral("#13"), QString()), QString());
    // A replacement that holds what it replaces is made once (searching again would never end).
    EXPECT_EQ(Tpolicy::Replace(QStringLiteral("a-b"), QStringLiteral("-"), QStringLiteral("--")), QStringLiteral("a--b"));
    EXPECT_EQ(Tpolicy::Replace(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
}

}  // namespace
