#pragma once
// Shared set-up of the tests of the issued-invoice lists: invoices issued on template 001 through
// the issue sheet (so that their rows are what the template statements write), the reporting
// batch moved on, and a driver for the modal windows the lists open.
#include "InvoiceTestFixture.h"
#include "IssueSheet.h"

#include "qx/common/InvoiceRecords.h"
#include "qx/invoice/InvoiceList.h"
#include "qx/invoice/PrintHint.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>

// Answers the modal windows as they come up, one queued handler each, in order. A window shown for
// the first time takes the next handler queued with then(); a window that is active again after
// the window over it closed takes the next handler only when that one was queued with thenAgain()
// and is passed over otherwise: a window that closes itself right after the one over it may or may
// not be seen active again, depending on timing alone. A new window that comes up with no handler
// left, or when a thenAgain() handler is due, is closed and counted as unexpected.
class ModalDriver : public QObject {
public:
    using Handler = std::function<void(QWidget *)>;

    ModalDriver() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }
    void then(Handler h) { handlers_.push_back({std::move(h), false}); }
    // For a window that is active again (it stays open after the window over it closed).
    void thenAgain(Handler h) { handlers_.push_back({std::move(h), true}); }
    size_t pending() const { return handlers_.size(); }
    // Drops the handlers no window took.
    void clear() { handlers_.clear(); }
    QStringList seen;   // class names of the windows handled, in order
    int unexpected = 0;

    // Clicks a button once the handler has returned (so the driver keeps polling in nested loops).
    static void clickLater(QAbstractButton *button) {
        QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
    }
    template <class W>
    static W *as(QWidget *w) {
        auto *typed = qobject_cast<W *>(w);
        EXPECT_NE(typed, nullptr) << "unexpected window " << w->metaObject()->className();
        return typed;
    }

private:
    void poll() {
        QWidget *w = QApplication::activeModalWidget();
        if (w == last_) return;
        last_ = w;
        if (!w) return;
        handled_.removeAll(QPointer<QWidget>());
        const bool again = handled_.contains(QPointer<QWidget>(w));
        const bool againDue = !handlers_.empty() && handlers_.front().again;
        if (again && !againDue) return;
        if (!again) handled_.append(QPointer<QWidget>(w));
        seen << QString::fromLatin1(w->metaObject()->className());
        if (handlers_.empty() || again != againDue) {
            ++unexpected;
            QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection);
            return;
        }
        Handler h = std::move(handlers_.front().handle);
        handlers_.pop_front();
        h(w);
    }
    struct Queued {
        Handler handle;
        bool again;   // for a window already handled that is active again
    };
    QTimer timer_;
    std::deque<Queued> handlers_;
    QPointer<QWidget> last_;
    QList<QPointer<QWidget>> handled_;   // windows already handed to a handler, while they live
};

// The paper prompt: print, or decline.
inline ModalDriver::Handler printPrompt(bool print) {
    return [print](QWidget *w) {
        if (auto *hint = ModalDriver::as<qx::invoice::Tfm_PrintHint>(w))
            ModalDriver::clickLater(print ? hint->btn_DOIT : hint->btn_close);
    };
}

class ListTest : public InvoiceTest {
protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        seedIssuing();
        qputenv("QX_PRINT_PDF", QFile::encodeName(pdfDir.path()));
    }
    void TearDown() override {
        qunsetenv("QX_PRINT_PDF");
        QApplication::processEvents();
        InvoiceTest::TearDown();
    }

    // Issues an invoice on template 001 with one settlement item (price x qty) and one
    // collected-on-behalf row (12.5 x 3); answers its key.
    QString issue(const QString &payer = QStringLiteral("青岛海川贸易有限公司"), double price = 1500, double qty = 2) {
        IssueSheet form(nullptr, trans.get(), &user);
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.ModelType = QStringLiteral("001");
        form.PsetFormInit();
        auto &s = *form.Cell_BB;
        auto choose = [&](int col, int row, const QString &t) {
            s.SetCellString(col, row, 0, t);
            form.Cell_BBDropCellSelected(form.Cell_BB, col, row);
        };
        s.SetCellString(4, 9, 0, payer);
        s.SetCellString(11, 9, 0, QStringLiteral("370200100000009"));
        choose(7, 6, QStringLiteral("服务业"));
        choose(2, 11, QStringLiteral("代理业"));
        s.SetCellString(4, 11, 0, QStringLiteral("代理服务费"));
        s.SetCellString(5, 11, 0, QStringLiteral("次"));
        s.SetCellDouble(6, 11, 0, price);
        s.SetCellDouble(7, 11, 0, qty);
        s.SetCellString(9, 11, 0, QStringLiteral("代收工本费"));
        s.SetCellString(10, 11, 0, QStringLiteral("份"));
        s.SetCellDouble(11, 11, 0, 12.5);
        s.SetCellDouble(12, 11, 0, 3);
        choose(4, 20, QStringLiteral("转帐"));
        s.SetCellString(4, 22, 0, QStringLiteral("五月代理费"));
        form.btnSaveClick();
        EXPECT_TRUE(form.CheckCell()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        form.PSetValue(form.InvoiceInfo.get(), form.InvoiceItem.get(), form.InvoiceRepItem.get());
        EXPECT_TRUE(form.SaveInvoice()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        trans->PRefresh();
        dialogs.clear();
        return form.InvoiceInfo->CUL_FILECODE;
    }

    // The print templates of the other layouts, a foreign currency and a freight trade class.
    void seedLayouts() {
        exec(QStringLiteral("insert into ZN_CURRENCYTYPE (MCT_ID, MCT_NAME) values ('156', '人民币元'), ('840', '美元')"));
        exec(QStringLiteral("insert into CN_INVOICEWRITE (CBI_INVOICECODE, TT_CODE, IT_CODE, MODEL_TYPE, IFdefault) "
                            "values ('P7112', '11', '013', '1', '1')"));
        const char *templates[][3] = {{"002", "fp002.cll", "0"}, {"003", "fp003.cll", "1"},
                                      {"004", "fp004.cll", "1"}, {"013", "fp013.cll", "0"},
                                      {"014", "fp014.cll", "0"}, {"009", "D_InvoiceMakeOut_RMB_JSJD.cll", "0"}};
        for (const auto &t : templates)
            exec(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID, ZPT_NAME, ZPT_LEFT, ZPT_TOP, ZPT_IFWB, ZPT_IFHD, "
                                "ZPT_CELLNAME) values (:ID, :ID, 0, 0, :WB, :HD, :FILE)"),
                 {{QStringLiteral("ID"), QString::fromLatin1(t[0])},
                  {QStringLiteral("WB"), QByteArray(t[0]) == "002" || QByteArray(t[0]) == "004" ? 1 : 0},
                  {QStringLiteral("HD"), QString::fromLatin1(t[2]).toInt()},
                  {QStringLiteral("FILE"), QString::fromLatin1(t[1])}});
    }

    // Issues an invoice on the template with one or two items; answers its key.
    QString issueOn(const QString &model) {
        IssueSheet form(nullptr, trans.get(), &user);
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.ModelType = model;
        form.PsetFormInit();
        qx::cellview::TCell &s = *form.Cell_BB;
        auto put = [&](int c, int r, const QVariant &v) {
            if (v.typeId() == QMetaType::Double) s.SetCellDouble(c, r, 0, v.toDouble());
            else s.SetCellString(c, r, 0, v.toString());
        };
        auto choose = [&](int c, int r, const QString &v) {
            s.SetCellString(c, r, 0, v);
            form.Cell_BBDropCellSelected(form.Cell_BB, c, r);
        };
        const int n = model.toInt();
        if (n == 9) {
            put(4, 7, QStringLiteral("零售顾客"));
            choose(7, 9, QStringLiteral("服务业"));
            choose(2, 11, QStringLiteral("咨询业"));
            put(3, 11, QStringLiteral("咨询服务"));
            put(5, 11, QStringLiteral("次"));
            put(6, 11, 88.0);
            put(7, 11, 1.0);
            choose(3, 20, QStringLiteral("现金"));
        } else if (n == 13 || n == 14) {
            const bool f013 = n == 13;
            put(4, 9, QStringLiteral("青岛付款人有限公司"));
            put(11, 9, QStringLiteral("370211200000456"));
            put(4, 10, QStringLiteral("承租人甲"));
            put(11, 10, QStringLiteral("370211200000777"));
            put(4, 11, QStringLiteral("市南区香港中路1号"));
            choose(7, 6, QStringLiteral("服务业"));
            choose(2, 13, QStringLiteral("代理业"));
            put(5, 13, QStringLiteral("房租"));
            put(8, 13, QStringLiteral("每月"));
            put(9, 13, QStringLiteral("2012年5月"));
            put(11, 13, 3000.0);
            choose(2, 14, QStringLiteral("咨询业"));
            put(5, 14, QStringLiteral("物业费"));
            put(8, 14, QStringLiteral("每月"));
            put(9, 14, QStringLiteral("2012年5月"));
            put(11, 14, 200.0);
            if (f013) {
                put(11, 19, 176.0);
                put(4, 20, QStringLiteral("WS20120501"));
                put(11, 20, 5.5);
            } else {
                put(4, 23, QStringLiteral("企业"));
            }
            choose(4, f013 ? 23 : 21, QStringLiteral("现金"));
        } else {
            const bool foreign = n == 2 || n == 4;
            const int freight = n == 3 ? 18 : n == 4 ? 20 : 0;
            const int payee = n == 2 || n == 3 ? 20 : 22;
            put(4, 9, QStringLiteral("青岛远洋物流有限公司"));
            put(11, 9, QStringLiteral("370211200000456"));
            choose(7, 6, freight ? QStringLiteral("交通运输业") : QStringLiteral("服务业"));
            choose(2, 11, QStringLiteral("咨询业"));
            put(4, 11, QStringLiteral("运费"));
            put(6, 11, 120.5);
            put(7, 11, 2.0);
            if (foreign) {
                choose(11, 18, QStringLiteral("美元"));
                put(4, 18, 6.8);
            }
            if (freight) {
                put(5, freight, QStringLiteral("中远之星/V.018"));
                s.SetCellDateTime(9, freight, 0, QStringLiteral("2012-05-08"));
                put(12, freight, QStringLiteral("COSU1234567"));
                put(3, freight + 1, QStringLiteral("青岛"));
                put(8, freight + 1, QStringLiteral("釜山"));
                put(12, freight + 1, QStringLiteral("首尔"));
            }
            choose(4, payee + 2, QStringLiteral("现金"));
        }
        s.CalculateAll();
        if (n != 9) form.btnSaveClick();
        EXPECT_TRUE(form.CheckCell()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        form.PSetValue(form.InvoiceInfo.get(), form.InvoiceItem.get(), form.InvoiceRepItem.get());
        EXPECT_TRUE(n == 9 ? form.SaveInvoice_JSJD() : form.SaveInvoice())
            << dialogs.messages().join(QLatin1Char('|')).toStdString();
        trans->PRefresh();
        dialogs.clear();
        return form.InvoiceInfo->CUL_FILECODE;
    }

    // The next bureau package: a new current unlock date, so the invoices so far count as uploaded.
    void nextBatch(const QString &date = QStringLiteral("2012-06-01 00:00:00")) {
        exec(QStringLiteral("update CN_LOCKINVOICE set CUL_CURRENTUNLOCKDATE=:D"), {{QStringLiteral("D"), date}});
        trans->PRefresh();
    }

    QString column(const QString &key, const QString &col) {
        return scalar(QStringLiteral("select ") + col + QStringLiteral(" from CN_UPINVOICEINFO where CUL_FILECODE=:K"),
                      {{QStringLiteral("K"), key}})
            .toString();
    }
    QString money(const QString &key, const QString &col) {
        return qx::common::Currency::fromVariant(
                   scalar(QStringLiteral("select ") + col + QStringLiteral(" from CN_UPINVOICEINFO where CUL_FILECODE=:K"),
                          {{QStringLiteral("K"), key}}))
            .toString();
    }
    QString currentNumber() { return scalar(QStringLiteral("select CNSL_CURRENTINVOICECODE from CN_SELLLIST")).toString(); }

    // The text of the PDF files printed so far, in print order.
    QStringList printedTexts() {
        QStringList texts;
        const QDir dir(pdfDir.path());
        for (const QString &file : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
            texts << qx::testing::pdfText(dir.filePath(file));
        return texts;
    }
    static bool havePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }
// Skips a test that reads its printed pages back when pdftotext (poppler-utils, scripts/setup) is
// missing, saying so, instead of passing it unseen.
#define QX_NEED_PDFTOTEXT()                                                                              \
    if (!havePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: printed pages cannot be read"

    template <class L>
    std::unique_ptr<L> openList() {
        std::unique_ptr<L> list(qx::invoice::Tfm_InvoiceBaseMgr::Create<L>(nullptr, trans.get(), &user));
        list->setAttribute(Qt::WA_DeleteOnClose, false);
        return list;
    }

    QTemporaryDir pdfDir;
    ModalDriver modals;
};
