#pragma once
// Online filing: the operator picks a batch; every saved workbook of it that may be filed on line
// is checked once more, the batch is marked exported and the bureau's filing pages open in the
// embedded browser, one link per declaration. The client itself sends nothing.
//
//   TFrm_SBSJEXP    the base form: date range, batches, declarations, buttons
//   TFrm_Online     the filing form on it ("网上申报")
//   TFrm_OnLineLevy the browser with the links
#include "qx/main/TaxSearch.h"

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDateEdit;
class QGroupBox;
class QLabel;
class QMdiArea;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace qx::cell {
class SheetOps;
class WorkbookOps;
}
namespace qx::common {
class TTrans;
}

namespace qx::ui {
class FormActivation;
}

namespace qx::main {

class TFrm_OnLineLevy;

// What one filing link is made of.
struct TOnlineLink {
    QString levyPage;   // LEVYPAGE of C_SYSPARA
    QString qybh;
    QString taxKind, levyType;
    QString cellPath;   // the saved workbook, with "/"
    QString dhDate;     // DH_DATE of the header: "yyyy-mm"
    QString rtnId;      // the investor of an investor return
    QString sdssbfs;    // the taxpayer's income-tax declaration method
    QString version;    // the program version
    QDate today;
};
// The address of the bureau's filing page for one declaration: LEVYPAGE + "?rtpId=..." with the
// pairs separated by "&&"; every value is percent-encoded.
QString onlineFilingLink(const TOnlineLink &link);

// What the browser opens: the start page and one link (with its caption) per declaration.
struct TOnlineFilingPages {
    QString startPage;
    QStringList urls, captions;
    bool batchMarked = false;  // this filing marked the batch exported (the mark committed)
};

// The filing of one batch up to the browser: checks every listed declaration's saved workbook in
// `cell` (a failure stops with the operator told: a workbook that does not open, an outdated
// annual settlement, changed settings, check findings, an error during the checks), marks the
// batch exported when it was not (a mark that fails is left for the next filing), and builds the links. Nothing when the filing stopped.
[[nodiscard]] std::optional<TOnlineFilingPages> prepareOnlineFiling(common::TTrans &trans, cell::SheetOps &cell,
                                                      const TDeclBatch &batch, const std::vector<TDeclListRow> &rows,
                                                      const std::function<void(QStringList &)> &showFindings);

class TFrm_SBSJEXP : public QWidget {
    Q_OBJECT
public:
    TFrm_SBSJEXP(QWidget *owner, common::TTrans *trans, const QString &caption = QStringLiteral("申报数据导出"));
    ~TFrm_SBSJEXP() override;

    void FormActivate();
    void btnSearchClick();
    virtual void tgMainRowChanged(int oldRow, int newRow);
    virtual void btnexpClick();

    QDateEdit *dtStart, *dtend;
    QPushButton *btnSearch, *btnexp, *btnClose;
    QTableWidget *tgMain, *tgsub;
    QWidget *Panel1;
    QLabel *lbNotice;

protected:
    // The first showing and every later activation of its window in the area run FormActivate.
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    std::unique_ptr<ui::FormActivation> activation_;
    QString currentBatchId() const;
    [[nodiscard]] std::optional<TDeclBatch> currentBatch() const;
    // The declarations listed for the batch; the base lists every one.
    virtual std::vector<TDeclListRow> listDeclarations(const QString &batchId);
    void fillDeclarations(const std::vector<TDeclListRow> &rows);

    common::TTrans *trans_;
    std::vector<TDeclListRow> rows_;
};

class TFrm_Online : public TFrm_SBSJEXP {
    Q_OBJECT
public:
    TFrm_Online(QWidget *owner, common::TTrans *trans, QMdiArea *area = nullptr);
    ~TFrm_Online() override;

    void btnexpClick() override;
    // The browser of the last filing run (null before one).
    TFrm_OnLineLevy *lastBrowser() const { return browser_; }
    // The check findings are shown through this (the findings tree by default).
    std::function<void(QStringList &)> showCheckError;

protected:
    std::vector<TDeclListRow> listDeclarations(const QString &batchId) override;

private:
    QMdiArea *area_;
    std::unique_ptr<cell::WorkbookOps> cell_;  // the hidden workbook the checks open
    QPointer<TFrm_OnLineLevy> browser_;
};

class TFrm_OnLineLevy : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_OnLineLevy(QWidget *owner = nullptr);
    ~TFrm_OnLineLevy() override;

    // Builds one link label per entry (PSetUrlControl) and opens the start page.
    void open(const TOnlineFilingPages &pages);
    void PSetUrlControl();
    void PFreeUrlControl();
    // Navigates to the link of the label's Tag.
    void urlClick(int tag);
    void btnCloseClick();
    // The page at `url` in the browser, or the status line's word why there is none.
    void showPage(const QString &url);

    QString StartUrl;
    QStringList UrlList, UrlCaptions;
    std::vector<QLabel *> UrlLabels;
    QWidget *WebBrowser;   // the browser (WebPage.h); null when its library cannot be loaded
    QGroupBox *gbLinks;
    QProgressBar *pbLoad;
    QLabel *lbStatus;
    QPushButton *btnClose;

private:
    void sayNoBrowser();
    QString browserCause_;   // why the browser library could not be loaded
};

}  // namespace qx::main
