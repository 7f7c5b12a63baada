// Online filing: the checks of a batch, the links to the bureau's filing pages and the browser.
#include "qx/main/OnlineFiling.h"

#include "qx/FileUtil.h"
#include "qx/ProgramFolder.h"
#include "qx/WriteFailure.h"
#include "qx/business/WorkbookSave.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/CommonClass.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/Trans.h"
#include "qx/main/DeclExport.h"
#include "qx/main/DeclNav.h"
#include "qx/main/NavPanel.h"
#include "qx/main/WebPage.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QUrl>
#include <QFileInfo>
#include <QLibrary>
#include <QVBoxLayout>

#include <dlfcn.h>

#include <exception>

namespace qx::main {

namespace {

// Percent-encodes each value so that characters like & or = inside it cannot split the query.
QString enc(const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); }

const QString kNotice = QStringLiteral(
    "操作说明：请点击上方的申报链接，核对右侧显示的申报数据后，按页面上的“申报提交”按钮。\n"
    "申报提示：进入前请插入登录网上办税系统所用的CA证书。");

}  // namespace

// The query is built from the page and parameters in a fixed order: rtpId, levyType (tax kind and
// levy type joined), then a branch-dependent tail, and CurrentVersion last in every case.
QString onlineFilingLink(const TOnlineLink &l) {
    QString url = l.levyPage + QStringLiteral("?rtpId=") + enc(l.qybh) + QStringLiteral("&&levyType=") +
                  enc(l.taxKind + l.levyType);
    const auto is = [](const QString &v, std::initializer_list<const char *> set) {
        for (const char *s : set)
            if (v == QLatin1String(s)) return true;
        return false;
    };
    const QString cellPath = QStringLiteral("&&cellPath=") + enc(l.cellPath);
    // The year is taken from characters 0–3 of dhDate and the month from characters 5–6. These are
    // only right for a date text laid out as four-digit year, one separator, two-digit month.
    const QString year = enc(l.dhDate.left(4)), month = enc(l.dhDate.mid(5, 2));
    // For these levy types under kind 51, only the year goes into the link, with no month.
    if (l.taxKind == QLatin1String("51") && is(l.levyType, {"13", "14", "34", "35"})) {
        url += cellPath + QStringLiteral("&&levyYear=") + year;
    } else if (l.taxKind == QLatin1String("51") && is(l.levyType, {"37", "38"}) && l.sdssbfs == QLatin1String("1")) {
        // Monthly declarants file the month before today, whatever month the return names.
        const QDate prev = l.today.addMonths(-1);
        // The month comes from today's date, not from dhDate, and only when sdssbfs is "1". With
        // any other sdssbfs value these levy types fall through to the last branch.
        url += cellPath + QStringLiteral("&&levyYear=") + prev.toString(QStringLiteral("yyyy")) +
               QStringLiteral("&&levyMonth=") + prev.toString(QStringLiteral("MM"));
    } else if (l.taxKind == QLatin1String("05") && is(l.levyType, {"8", "9"})) {
        // Only this branch adds rtnId, and it is placed before cellPath.
        url += QStringLiteral("&&rtnId=") + enc(l.rtnId) + cellPath + QStringLiteral("&&levyYear=") + year +
               QStringLiteral("&&levyMonth=") + month;
    } else {
        url += cellPath + QStringLiteral("&&levyYear=") + year + QStringLiteral("&&levyMonth=") + month;
    }
    return url + QStringLiteral("&&CurrentVersion=") + enc(l.version);
}

// The work runs in a fixed order: check every workbook, read the page addresses and version, mark
// the batch, then build the links. Any failure before the mark returns nullopt, so nothing is
// marked and no page opens.
std::optional<TOnlineFilingPages> prepareOnlineFiling(common::TTrans &trans, cell::SheetOps &cell,
                                                      const TDeclBatch &batch, const std::vector<TDeclListRow> &rows,
                                                      const std::function<void(QStringList &)> &showFindings) {
    const QString qybh = trans.GetQYBH();
    auto pathOf = [&](const TDeclListRow &r) {
        // A return with no saved path yields an empty path, which is passed to the check and into
        // the link as is.
        return business::savedReturnPath(qybh, r.ZBTAX_DATE, batch.DH_BATCHID, r.UPLOADFILE).value_or(QString());
    };
    QStringList findings;
    TDeclarationPackage package(trans, cell);
    for (const TDeclListRow &r : rows) {
        DeclarationRow row;
        row[DeclarationRow::TaxKind] = r.BTK_ID;
        row[DeclarationRow::LevyType] = r.DT_LEVYTYPE;
        row[DeclarationRow::DtId] = r.DT_ID;
        try {
            // A false result stops at once. Findings, by contrast, are gathered across all rows
            // and judged only after the loop.
            if (!package.checkWorkbook(pathOf(r), row, findings)) return std::nullopt;
        } catch (const std::exception &e) {
            // A check that could not run is no clean check: nothing is marked, no page opens.
            ui::dialogs().warn(QStringLiteral("申报数据校验错误：") + db::failureText(e, QStringLiteral("数据库异常错误！")));
            return std::nullopt;
        }
    }
    if (!findings.isEmpty()) {
        // showFindings may be empty; the filing still stops, whether or not the findings are
        // shown.
        if (showFindings) showFindings(findings);
        return std::nullopt;
    }
    // The bureau's addresses and the program's version are read before the batch is marked: a
    // filing whose pages cannot be named marks nothing and opens nothing.
    TOnlineFilingPages pages;
    TOnlineLink link;
    try {
        pages.startPage = common::TCommonClass::fGetKeyStr(QStringLiteral("UPLOADINDEX"));
        link.levyPage = common::TCommonClass::fGetKeyStr(QStringLiteral("LEVYPAGE"));
        // Every link carries the program's version: one that cannot be read opens no page either.
        link.version = common::TCommonClass::fsGetCurrentVersion(programPath(QStringLiteral("CurrentVersion.ini")));
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("网上申报地址读取失败！"), e));
        return std::nullopt;
    } catch (const qx::ReadError &e) {
        // caught: a version file that holds no version is said with its name and why; nothing is marked
        ui::dialogs().warn(db::failureText(e, QStringLiteral("网上申报地址读取失败！")));
        return std::nullopt;
    }
    // A mark that cannot be stored is said with its cause and the links still open; the batch
    // stays open, so the next filing tries the mark again.
    if (!rows.empty() && batch.IFEXP != QLatin1String("1")) {
        // The cause is reset first, so the cause reported below belongs to this mark and not to an
        // earlier write.
        qx::setLastWriteCause(qx::WriteCause::None);
        // The mark is attempted only for a batch whose export flag is not "1" and that has rows. A
        // failed mark is reported but does not stop the links.
        pages.batchMarked = markBatchExported(qybh, batch.DH_BATCHID, trans.GetUserID());
        if (!pages.batchMarked)
            ui::dialogs().warn(qx::withCause(QStringLiteral("本批申报数据的导出标记未能保存，下次网上申报时将再次标记！"),
                                             qx::lastWriteCause()));
    }

    link.qybh = qybh;
    link.sdssbfs = trans.GetSDSSBFS();
    link.today = common::TInvoiceCommonClass::now().date();
    const common::TDM_DB *dm = common::DM_DB;
    for (const TDeclListRow &r : rows) {
        link.taxKind = r.BTK_ID;
        link.levyType = r.DT_LEVYTYPE;
        link.cellPath = pathOf(r);
        link.dhDate = r.DH_DATE;
        link.rtnId = r.RTN_ID;
        // Links and captions are appended in the same order, so index i of urls and of captions
        // refer to the same row.
        pages.urls << onlineFilingLink(link);
        // Without the data module the raw codes are shown in place of names.
        const QString kind = r.BTK_ID == QLatin1String("C") ? QStringLiteral("财务报表")
                             : dm ? codeName(dm->BTK_IDList, dm->BTK_NAMEList, r.BTK_ID) : r.BTK_ID;
        const QString type = dm ? codeName(dm->BT_CODEList, dm->BT_NAMEList, r.DT_LEVYTYPE) : r.DT_LEVYTYPE;
        pages.captions << kind + QLatin1Char('(') + type + QStringLiteral(")  ");
    }
    return pages;
}

// ---------------------------------------------------------------- TFrm_SBSJEXP

TFrm_SBSJEXP::TFrm_SBSJEXP(QWidget *owner, common::TTrans *trans, const QString &caption)
    : QWidget(owner), trans_(trans) {
    // The argument records that this form keeps no typed input.
    ui::keepsNoInput(this, "picks the declarations to file; nothing typed is kept");
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    QHBoxLayout *bar = newSearchPanel(this, Panel1, dtStart, dtend);
    btnSearch = new QPushButton(QStringLiteral("查询"), Panel1);
    btnexp = new QPushButton(QStringLiteral("导出"), Panel1);
    btnClose = new QPushButton(QStringLiteral("退出"), Panel1);
    // Export stays off until a search or a batch row brings up declarations.
    btnexp->setEnabled(false);
    for (QPushButton *b : {btnSearch, btnexp, btnClose}) bar->addWidget(b);
    bar->addStretch();
    connect(btnSearch, &QPushButton::clicked, this, &TFrm_SBSJEXP::btnSearchClick);
    connect(btnexp, &QPushButton::clicked, this, [this] { btnexpClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { windowOfForm(this)->close(); });

    tgMain = newBatchGrid(this);
    tgsub = newDeclarationGrid(this, {QStringLiteral("自然人编号")});
    connect(tgMain, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int oldRow, int) { tgMainRowChanged(oldRow, row); });
    lbNotice = new QLabel(kNotice, this);
    layOutSearchForm(this, Panel1, lbNotice, tgMain, tgsub);
    // FormActivate runs once here and again through the activation object each time the form is
    // shown.
    FormActivate();
}

TFrm_SBSJEXP::~TFrm_SBSJEXP() = default;

void TFrm_SBSJEXP::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // The activation object is made on the first show and reused on later shows.
    if (!activation_) activation_ = std::make_unique<ui::FormActivation>([this] { FormActivate(); });
    activation_->shown(this);
}

void TFrm_SBSJEXP::closeEvent(QCloseEvent *e) {
    // The declaration panel that opened the filing goes with it.
    if (Frm_Nav) windowOfForm(Frm_Nav)->close();
    QWidget::closeEvent(e);
}

void TFrm_SBSJEXP::FormActivate() { setCurrentMonth(dtStart, dtend); }

void TFrm_SBSJEXP::btnSearchClick() {
    Panel1->setFocus();
    if (!trans_ || !common::DM_DB) return;
    std::vector<TDeclBatch> found;
    try {
        // The search covers the enterprise from trans_ between the two dates on the panel.
        found = TDeclSearchStore(common::DM_DB->AC_CON()).batches(trans_->GetQYBH(), dtStart->date(), dtend->date());
    } catch (const db::Error &e) {
        rows_.clear();
        // On a read failure the kept rows are cleared as well as the grids, so a later export
        // cannot use the rows of an earlier list.
        showListUnread(e, {tgMain, tgsub}, {btnexp});
        return;
    }
    fillBatchGrid(tgMain, found);
    btnexp->setEnabled(!found.empty());
    // The lower grid is refilled for whichever batch row is current after the refill, and is
    // emptied when there is none.
    tgMainRowChanged(tgMain->currentRow(), tgMain->currentRow());
}

QString TFrm_SBSJEXP::currentBatchId() const {
    const int r = tgMain->currentRow();
    const QTableWidgetItem *it = r >= 0 ? tgMain->item(r, 0) : nullptr;
    return it ? it->text() : QString();
}

std::optional<TDeclBatch> TFrm_SBSJEXP::currentBatch() const {
    const int r = tgMain->currentRow();
    if (r < 0 || !tgMain->item(r, 0)) return std::nullopt;
    // Column 3 holds the batch's export flag. It is carried as the batch's third field, which
    // prepareOnlineFiling compares with "1" before marking.
    const QTableWidgetItem *code = tgMain->item(r, 3);
    return TDeclBatch{tgMain->item(r, 0)->text(), QString(), code ? code->text() : QString()};
}

std::vector<TDeclListRow> TFrm_SBSJEXP::listDeclarations(const QString &batchId) {
    return TDeclSearchStore(common::DM_DB->AC_CON()).declarations(batchId);
}

void TFrm_SBSJEXP::fillDeclarations(const std::vector<TDeclListRow> &rows) {
    rows_ = rows;
    // Setting the count to 0 first drops every old item, so no cell of the previous batch is left
    // in the grid.
    tgsub->setRowCount(0);
    tgsub->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        fillDeclarationRow(tgsub, r, rows[r]);
        tgsub->setItem(r, 11, new QTableWidgetItem(rows[r].DH_DATE));
        tgsub->setItem(r, 13, new QTableWidgetItem(rows[r].RTN_ID));
    }
}

void TFrm_SBSJEXP::tgMainRowChanged(int, int newRow) {
    const QTableWidgetItem *it = newRow >= 0 ? tgMain->item(newRow, 0) : nullptr;
    std::vector<TDeclListRow> rows;
    // With no row or no data module the list is empty, which clears the lower grid and disables
    // export.
    if (it && common::DM_DB) {
        try {
            rows = listDeclarations(it->text());
        } catch (const db::Error &e) {
            rows_.clear();
            showListUnread(e, {tgsub}, {btnexp});
            return;
        }
    }
    fillDeclarations(rows);
    btnexp->setEnabled(!rows.empty());
}

void TFrm_SBSJEXP::btnexpClick() { Panel1->setFocus(); }

// ---------------------------------------------------------------- TFrm_Online

TFrm_Online::TFrm_Online(QWidget *owner, common::TTrans *trans, QMdiArea *area)
    : TFrm_SBSJEXP(owner, trans, QStringLiteral("网上申报")),
      showCheckError(&common::TShowError::ShowCheckError),
      area_(area),
      cell_(std::make_unique<cell::WorkbookOps>()) {
    setObjectName(QStringLiteral("TFrm_Online"));
    btnexp->setText(QStringLiteral("网上申报"));
}

TFrm_Online::~TFrm_Online() = default;

std::vector<TDeclListRow> TFrm_Online::listDeclarations(const QString &batchId) {
    // The online list is narrowed to the current enterprise; an empty code is passed when there is
    // no trans.
    return TDeclSearchStore(common::DM_DB->AC_CON()).onlineDeclarations(trans_ ? trans_->GetQYBH() : QString(), batchId);
}

void TFrm_Online::btnexpClick() {
    Panel1->setFocus();
    const auto batch = currentBatch();
    if (!trans_ || !batch) return;
    // The checks, marking and links all work on rows_, the declarations last loaded for the
    // current batch.
    const auto pages = prepareOnlineFiling(*trans_, *cell_, *batch, rows_, showCheckError);
    if (!pages) return;
    // Writing "1" into column 3 makes a second filing of this batch in the same session skip the
    // mark, because currentBatch reads the flag from that column.
    if (pages->batchMarked) {
        const int r = tgMain->currentRow();
        tgMain->setItem(r, 2, new QTableWidgetItem(QStringLiteral("已导出")));
        tgMain->setItem(r, 3, new QTableWidgetItem(QStringLiteral("1")));
    }
    // A new browser window opens on each filing; browser_ points to the latest one.
    auto *browser = new TFrm_OnLineLevy;
    browser_ = browser;
    if (area_) {
        ui::showInArea(*area_, browser, true);
    } else {
        browser->show();
    }
    browser->open(*pages);
}

// ---------------------------------------------------------------- the browser

QWidget *makeWebPage(QWidget *parent, const WebPageHooks &hooks, QString *cause) {
    // The browser library lies beside this library, in whichever program folder this one was
    // loaded from; once loaded it stays for the process.
    Dl_info self{};
    // dladdr on this function's own address gives the file of the library that holds it. The
    // browser library is then looked up in that same folder.
    if (dladdr(reinterpret_cast<void *>(&makeWebPage), &self) == 0 || !self.dli_fname) {
        if (cause) *cause = QStringLiteral("找不到主程序库的位置");
        return nullptr;
    }
    return makeWebPageFrom(QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absolutePath() + QStringLiteral("/libQX_WebPage.so"),
                           parent, hooks, cause);
}

QWidget *makeWebPageFrom(const QString &path, QWidget *parent, const WebPageHooks &hooks, QString *cause) {
    // The QLibrary object going out of scope does not unload the library, so the returned widget's
    // code stays loaded.
    QLibrary library(path);
    if (!library.load()) {
        if (cause) *cause = library.errorString();
        return nullptr;
    }
    using Make = QWidget *(*)(QWidget *, const WebPageHooks &);
    // The library must export a function named qxWebPage that takes a parent and the hooks and
    // returns the page widget.
    const auto make = reinterpret_cast<Make>(library.resolve("qxWebPage"));
    if (!make) {
        // The system says nothing of a name a loaded library lacks: the file is named here.
        if (cause) *cause = QStringLiteral("%1 不是网页浏览组件").arg(path);
        return nullptr;
    }
    return make(parent, hooks);
}

// ---------------------------------------------------------------- TFrm_OnLineLevy

TFrm_OnLineLevy::TFrm_OnLineLevy(QWidget *owner) : QWidget(owner) {
    setObjectName(QStringLiteral("TFrm_OnLineLevy"));
    setWindowTitle(QStringLiteral("网上申报"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    gbLinks = new QGroupBox(QStringLiteral("申报链接"), left);
    gbLinks->setMinimumHeight(200);
    leftLayout->addWidget(gbLinks, 1);
    auto *notice = new QLabel(kNotice, left);
    notice->setWordWrap(true);
    leftLayout->addWidget(notice);
    btnClose = new QPushButton(QStringLiteral("退出"), left);
    leftLayout->addWidget(btnClose);
    connect(btnClose, &QPushButton::clicked, this, &TFrm_OnLineLevy::btnCloseClick);

    pbLoad = new QProgressBar(this);
    pbLoad->setRange(0, 100);
    pbLoad->setValue(0);
    // The status line says in the operator's words what the page is doing.
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    WebPageHooks hooks;
    // The hooks bind the page's load progress and outcome to the bar and the status line. After
    // loading finishes, the bar is reset to 0 whether the load worked or not.
    hooks.progress = [this](int percent) { pbLoad->setValue(percent); };
    hooks.started = [this] { lbStatus->setText(QStringLiteral("正在打开网页，请稍候...")); };
    hooks.finished = [this](bool ok) {
        pbLoad->setValue(0);
        lbStatus->setText(ok ? QStringLiteral("网页已打开") : QStringLiteral("网页打开失败，请检查网络后重试"));
    };
    WebBrowser = makeWebPage(this, hooks, &browserCause_);
    QWidget *page = WebBrowser;
    if (!WebBrowser) {
        // Without the browser the links stay; the status line says why no page opens.
        page = new QWidget(this);
        sayNoBrowser();
    }

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(left);
    split->addWidget(page);
    // The page side gets four times the stretch of the links side.
    split->setStretchFactor(1, 4);
    auto *status = new QHBoxLayout;
    status->addWidget(pbLoad);
    status->addWidget(lbStatus, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(status);
}

// The link labels are freed here as well as before each rebuild.
TFrm_OnLineLevy::~TFrm_OnLineLevy() { PFreeUrlControl(); }

void TFrm_OnLineLevy::open(const TOnlineFilingPages &pages) {
    StartUrl = pages.startPage;
    UrlList = pages.urls;
    UrlCaptions = pages.captions;
    // The start page is shown before the links are built; each link then replaces it when clicked.
    showPage(StartUrl);
    PSetUrlControl();
}

void TFrm_OnLineLevy::PSetUrlControl() {
    // Earlier labels are removed first, so a repeated open leaves only the new set of links.
    PFreeUrlControl();
    // One link per line, top down; a caption longer than the list is wide goes on over the next
    // line, never cut.
    auto *links = qobject_cast<QVBoxLayout *>(gbLinks->layout());
    if (!links) {
        links = new QVBoxLayout(gbLinks);
        // The stretch stays last; labels are inserted at index i ahead of it, so the links keep to
        // the top in url order.
        links->addStretch(1);
    }
    const int n = static_cast<int>(UrlList.size());
    for (int i = 0; i < n; ++i) {
        auto *label = new QLabel(gbLinks);
        // The caption is HTML-escaped so that its text shows as written inside the link. A missing
        // caption gives an empty link text.
        label->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(UrlCaptions.value(i).toHtmlEscaped()));
        label->setProperty("Tag", i);
        label->setFont(QFont(QStringLiteral("宋体"), 9));
        label->setWordWrap(true);
        links->insertWidget(i, label);
        // The captured index picks the url at the same position in UrlList.
        connect(label, &QLabel::linkActivated, this, [this, i] { urlClick(i); });
        UrlLabels.push_back(label);
    }
}

void TFrm_OnLineLevy::PFreeUrlControl() {
    for (QLabel *l : UrlLabels) delete l;
    UrlLabels.clear();
}

void TFrm_OnLineLevy::urlClick(int tag) {
    // An index outside the list opens nothing.
    if (tag >= 0 && tag < UrlList.size()) showPage(UrlList.at(tag));
}

void TFrm_OnLineLevy::showPage(const QString &url) {
    // The page is driven only through its url property; without a browser the status line repeats
    // the load failure's cause.
    if (WebBrowser) WebBrowser->setProperty("url", QUrl(url));
    else sayNoBrowser();
}

void TFrm_OnLineLevy::sayNoBrowser() { lbStatus->setText(withCauseText(QStringLiteral("网页浏览组件无法加载"), browserCause_)); }

void TFrm_OnLineLevy::btnCloseClick() { windowOfForm(this)->close(); }

}  // namespace qx::main
