/*
 * Provides the base form for filling in one return. It has a page with a sheet chooser above a
 * workbook grid, a help panel beside the grid, and a button bar below. PcellInit opens the
 * workbook: a template under the program folder in mode 0, otherwise a saved copy; if neither
 * opens, the form is stopped. Choosing a sheet loads that sheet's help lines into the parallel
 * lists HelpKeyList, HelpTextList and HelpLinkList, and selection changes look these up by
 * "col,row". Saving hands the form's filing state to a TWorkbookSave and takes the updated state
 * back when the save commits, while the grid's input events are passed on to workbookinput.
 */
#include "qx/business/SingleParent.h"
#include "qx/FileUtil.h"

#include "qx/Gbk.h"
#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/WriteFailure.h"
#include "qx/business/WorkbookInput.h"
#include "qx/business/WorkbookSave.h"
#include "qx/cell/FormDisplay.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/DataModules.h"
#include "qx/common/PolicyHelp.h"
#include "qx/common/PrintPreview.h"
#include "qx/common/Trans.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/FormStop.h"
#include "qx/ReadBounds.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace qx::business {

// Opens a policy document with the desktop's default handler. It is a replaceable static; if it is
// set to an empty function, lbpolicyClick opens nothing.
std::function<void(const QString &)> TFrm_SingleParent::openDocument = [](const QString &path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
};

namespace {

// Link labels start hidden. Because QLabel has no click signal, they react to clicks and hover
// only through the form's eventFilter.
QLabel *linkLabel(const QString &name, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setCursor(Qt::PointingHandCursor);
    l->setWordWrap(true);
    l->hide();
    return l;
}

QPushButton *button(const QString &name, const QString &caption, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

// input_ is the unsaved-input tracker for this form; save marks it saved once a save commits.
TFrm_SingleParent::TFrm_SingleParent(QWidget *owner, common::TTrans *trans)
    : QWidget(owner), Trans(trans), PolicyHelp(std::make_unique<common::Tpolicy>()),
      input_(&ui::unsavedInputOf(this)) {
    // Deleted on close, after closeEvent has closed the workbook file.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    outer->addWidget(RzPageControl1);
    TabSheet1 = new QWidget(RzPageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    RzPageControl1->addTab(TabSheet1, QString());
    auto *page = new QVBoxLayout(TabSheet1);
    page->setContentsMargins(2, 2, 2, 2);

    // The editing panel: the sheet chooser over the workbook and its help panel. A return with a
    // page of its own (a fill guide) shows that page in its place.
    RzP_Edit = new QWidget(TabSheet1);
    RzP_Edit->setObjectName(QStringLiteral("RzP_Edit"));
    auto *edit = new QVBoxLayout(RzP_Edit);
    edit->setContentsMargins(0, 0, 0, 0);
    page->addWidget(RzP_Edit, 1);

    // The sheet chooser.
    Panel4 = new QWidget(RzP_Edit);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto *chooser = new QHBoxLayout(Panel4);
    chooser->setContentsMargins(4, 2, 4, 2);
    Label2 = new QLabel(QStringLiteral("选择子报表："), Panel4);
    Label2->setObjectName(QStringLiteral("Label2"));
    cbBBSelect = new QComboBox(Panel4);
    cbBBSelect->setObjectName(QStringLiteral("cbBBSelect"));
    cbBBSelect->setEditable(false);
    cbBBSelect->setMaxVisibleItems(15);
    cbBBSelect->setMinimumWidth(360);
    chooser->addWidget(Label2);
    chooser->addWidget(cbBBSelect);
    chooser->addStretch(1);
    edit->addWidget(Panel4);

    // The workbook and the help panel.
    Splitter1 = new QSplitter(Qt::Horizontal, RzP_Edit);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Cell_BB = new cellview::TCell(Splitter1);
    Cell_BB->setObjectName(QStringLiteral("Cell_BB"));
    Cell_BB->LocalizeControl(2052);
    PMemo = new QWidget(Splitter1);
    PMemo->setObjectName(QStringLiteral("PMemo"));
    PMemo->setMinimumWidth(120);
    auto *help = new QVBoxLayout(PMemo);
    help->setContentsMargins(2, 2, 2, 2);
    Panel1 = new QWidget(PMemo);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *title = new QHBoxLayout(Panel1);
    title->setContentsMargins(2, 2, 2, 2);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Clicking this icon toggles the help panel through eventFilter, the same as tbHelp.
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->installEventFilter(this);
    auto *caption = new QLabel(QStringLiteral("填报说明"), Panel1);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    title->addWidget(Image1);
    title->addWidget(caption, 1);
    help->addWidget(Panel1);
    Memo1 = new QTextEdit(PMemo);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    help->addWidget(Memo1, 1);
    Plink = new QWidget(PMemo);
    Plink->setObjectName(QStringLiteral("Plink"));
    auto *linkLayout = new QVBoxLayout(Plink);
    linkLayout->setContentsMargins(2, 2, 2, 2);
    lblink = linkLabel(QStringLiteral("lblink"), Plink);
    lblink->installEventFilter(this);
    linkLayout->addWidget(lblink);
    // Shown by PsetMemoWithLink only when the selected cell's help has a jump target.
    Plink->hide();
    help->addWidget(Plink);
    PanelPolicy = new QWidget(PMemo);
    PanelPolicy->setObjectName(QStringLiteral("PanelPolicy"));
    auto *policyLayout = new QVBoxLayout(PanelPolicy);
    policyLayout->setContentsMargins(2, 2, 2, 2);
    lbpolicy5 = linkLabel(QStringLiteral("lbpolicy5"), PanelPolicy);
    lbpolicy4 = linkLabel(QStringLiteral("lbpolicy4"), PanelPolicy);
    lbpolicy3 = linkLabel(QStringLiteral("lbpolicy3"), PanelPolicy);
    lbpolicy2 = linkLabel(QStringLiteral("lbpolicy2"), PanelPolicy);
    lbpolicy1 = linkLabel(QStringLiteral("lbpolicy1"), PanelPolicy);
    // Laid out top to bottom as 5 to 1, while PolicyLabels lists them as 1 to 5, so
    // lbpolicyClick(i) acts on lbpolicyi.
    for (QLabel *l : {lbpolicy5, lbpolicy4, lbpolicy3, lbpolicy2, lbpolicy1}) {
        policyLayout->addWidget(l);
        l->installEventFilter(this);
    }
    PanelPolicy->hide();
    help->addWidget(PanelPolicy);
    Image2 = new QLabel(PMemo);
    Image2->setObjectName(QStringLiteral("Image2"));
    help->addWidget(Image2);
    Splitter1->addWidget(Cell_BB);
    Splitter1->addWidget(PMemo);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setCollapsible(0, false);
    // The starting widths favour the grid, and the help panel keeps its width when the window
    // grows because its stretch factor is 0.
    Splitter1->setSizes({1000, 185});
    edit->addWidget(Splitter1, 1);

    // The button bar.
    CoolBar1 = new QWidget(TabSheet1);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    CoolBar1->setFocusPolicy(Qt::StrongFocus);
    auto *bar = new QHBoxLayout(CoolBar1);
    bar->setContentsMargins(4, 2, 4, 2);
    tbwizard = button(QStringLiteral("tbwizard"), QStringLiteral("填报导航"), CoolBar1);
    tbwizard->hide();
    tbHelp = button(QStringLiteral("tbHelp"), QStringLiteral("屏蔽帮助"), CoolBar1);
    tbcheck = button(QStringLiteral("tbcheck"), QStringLiteral("表单校验并保存"), CoolBar1);
    btnSave = button(QStringLiteral("btnSave"), QStringLiteral("保存"), CoolBar1);
    tbPrint = button(QStringLiteral("tbPrint"), QStringLiteral("打印"), CoolBar1);
    // Stays disabled until a save commits or a print-only opening enables it.
    tbPrint->setEnabled(false);
    btnClose = button(QStringLiteral("btnClose"), QStringLiteral("退出"), CoolBar1);
    bar->addWidget(tbwizard);
    bar->addWidget(tbHelp);
    bar->addWidget(tbcheck);
    bar->addWidget(btnSave);
    bar->addWidget(tbPrint);
    bar->addStretch(1);
    bar->addWidget(btnClose);
    page->addWidget(CoolBar1);

    // Entry i is policy label i+1; both lbpolicyClick and eventFilter depend on this order.
    PolicyLabels = {lbpolicy1, lbpolicy2, lbpolicy3, lbpolicy4, lbpolicy5};

    connect(tbHelp, &QPushButton::clicked, this, [this] { tbHelpClick(); });
    connect(tbcheck, &QPushButton::clicked, this, [this] { tbcheckClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    ui::offerSave(this, btnSave, [this] { btnSaveClick(); });
    // The list of the return's tables picks the one shown.
    ui::notInput(cbBBSelect);
    connect(tbPrint, &QPushButton::clicked, this, [this] { tbPrintClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    // activated fires only when the operator chooses an item, not on setCurrentIndex, so code that
    // changes the index must call cbBBSelectChange itself.
    connect(cbBBSelect, &QComboBox::activated, this, [this](int) { cbBBSelectChange(); });
    connect(Cell_BB, &cellview::TCell::OnAllowMove, this,
            [this](int oc, int orow, int nc, int nrow, int &approve) { Cell_BBAllowMove(oc, orow, nc, nrow, approve); });
    connect(Cell_BB, &cellview::TCell::OnSelChanged, this,
            [this](int oc, int orow, int nc, int nrow) { Cell_BBSelChanged(oc, orow, nc, nrow); });
    connect(Cell_BB, &cellview::TCell::OnKeyDown2, this,
            [this](int c, int r, int s, int key, int shift, int &approve) { Cell_BBKeyDown2(c, r, s, key, shift, approve); });
    connect(Cell_BB, &cellview::TCell::OnAllowSizeCol, this,
            [this](int c, int r, int &approve) { Cell_BBAllowSizeCol(c, r, approve); });
    connect(Cell_BB, &cellview::TCell::OnAllowInputFormula, this,
            [this](int c, int r, int &approve) { Cell_BBAllowInputFormula(c, r, approve); });
    connect(Cell_BB, &cellview::TCell::OnButtonCellClicked, this,
            [this](int c, int r, int s) { Cell_BBButtonCellClicked(c, r, s); });
    connect(this, &QWidget::windowTitleChanged, this,
            [this](const QString &t) { RzPageControl1->setTabText(0, QLatin1Char(' ') + t + QLatin1Char(' ')); });
}

TFrm_SingleParent::~TFrm_SingleParent() = default;

// ---------------------------------------------------------------- opening

std::optional<QString> TFrm_SingleParent::savedCopyPath(const QString &fileName) const {
    // Without a Trans, an empty company code is passed; savedReturnPath returns nothing when no
    // usable path can be built.
    return savedReturnPath(Trans ? Trans->GetQYBH() : QString(), FillDate, batchid_, fileName);
}

std::optional<QString> TFrm_SingleParent::workbookPath() const {
    // Mode 0 opens a template from cll/ under the program folder and refuses any FileName that
    // isSafeFileName rejects. Every other mode opens the saved copy for the current fill date and
    // batch.
    if (Mode == 0) {
        if (!isSafeFileName(FileName)) return std::nullopt;
        return safeJoin(programFolder(), QStringLiteral("cll/") + FileName);
    }
    return savedCopyPath(FileName);
}

void TFrm_SingleParent::PcellInit() {
    // A workbook that is already loaded (its file name is not empty) is not opened again; it is
    // only set up as a form below.
    if (Cell_BB->GetFileName().isEmpty()) {
        int rc = cell::OpenCode::FileMissing;
        bool passwordSet = true;
        if (const auto path = workbookPath()) {
            QString password;
            try {
                password = workbookPassword();
            } catch (const std::exception &) {
                // caught: without the setting only a template without a password opens; one with
                // a password is refused below, naming the missing setting as its cause
                passwordSet = false;
            }
            // In saved-copy modes, leftovers from an earlier save in the copy's folder must be
            // cleared before opening. If that fails, the form stops and shows the write cause.
            if (Mode != 0 && !removeSaveLeftovers(QFileInfo(*path).absolutePath())) {
                ui::stopForm(this, qx::withCause(QStringLiteral("数据文件不能打开"), qx::lastWriteCause()));
                return;
            }
            rc = Cell_BB->OpenFile(*path, password);
        } else {
            // A name that leaves the template folder names no template: opened as none, so the
            // message names that cause and no earlier one.
            rc = Cell_BB->OpenFile(QString(), QString());
        }
        // This message appears only for a wrong password when the password setting could not be
        // read. With the setting present, the general failure text below is used.
        if (rc == cell::OpenCode::WrongPassword && !passwordSet) {
            ui::stopForm(this, qx::withCauseText(Cell_BB->OpenFailureWords(),
                                                 QStringLiteral("模板密码没有设置（QxClient.ini [Templates] TemplatePassword）")));
            return;
        }
        // A form without its workbook would save or declare nothing the operator typed: it stops.
        if (rc != 1) {
            ui::stopForm(this, Cell_BB->OpenFailureText());
            return;
        }
    }
    // Nothing is pasted into the workbook: every value is typed into its cell (an open cell editor
    // still takes Ctrl+V, as any text field does).
    cell::showAsForm(*Cell_BB, {.allowPaste = false,
                                .allowSizeColInGrid = true,
                                .allowSizeRowInGrid = std::nullopt,
                                .showCellTip = false});
}

// Maps the chooser's row to a sheet through SheetIndexList. For example, row 2 holding " 3"
// selects sheet 3. A row past the list or a non-numeric entry leaves the sheet unchanged.
void TFrm_SingleParent::cbBBSelectChange() {
    const int item = cbBBSelect->currentIndex();
    if (item < 0 || item >= SheetIndexList.size()) return;
    bool ok = false;
    const int sheet = SheetIndexList[item].trimmed().toInt(&ok);
    if (!ok) return;
    Cell_BB->SetCurSheet(sheet);
    Cell_BB->ShowSheetLabel(0, sheet);
    PSetHelpContent(HelpKeyList, HelpTextList, HelpLinkList, sheet);
}

// The three lists are always emptied first, so a sheet whose help file is missing or unreadable
// shows no help left over from the previous sheet. The lists stay aligned by index, with one entry
// per non-empty line.
void TFrm_SingleParent::PSetHelpContent(QStringList &keys, QStringList &texts, QStringList &links, int sheet) {
    keys.clear();
    texts.clear();
    links.clear();
    // policyDir_ is used as a folder name only if isSafeFileName accepts it; otherwise no cell
    // help is loaded.
    if (isSafeFileName(policyDir_)) {
        const auto file = safeJoin(programFolder(), QStringLiteral("help/%1/").arg(policyDir_) + helpFileName(sheet));
        // Help texts are optional: a sheet without one shows none. One that is there and cannot
        // be read is said, and the sheet shows no help.
        if (file && QFileInfo::exists(*file)) {
            try {
                const QString all = gbk::decode(readNeededFile(
                    *file, bounds::HelpText, QStringLiteral("帮助文件【%1】不能读取！").arg(QFileInfo(*file).fileName())));
                for (QString line : all.split(QLatin1Char('\n'))) {
                    // Handles files with CRLF line ends by dropping the \r left behind when
                    // splitting on \n.
                    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
                    if (line.isEmpty()) continue;
                    common::TCellHelp h;
                    common::TCommonClass::fGetHelpContent(h, line, QStringLiteral("【"));
                    // The key is "F1,F2" so that it matches the text Cell_BBSelChanged looks up. A
                    // line whose first two fields are 3 and 7 is found when cell (3, 7) is
                    // selected.
                    keys << h.F1 + QLatin1Char(',') + h.F2;
                    texts << h.F3;
                    // The link is stored as F4..F7 joined by commas only when F4 is present.
                    // showCellHelp splits it again with fGetTargetCell, and an empty entry means
                    // no link.
                    links << (h.F4.isEmpty() ? QString() : QStringList{h.F4, h.F5, h.F6, h.F7}.join(QLatin1Char(',')));
                }
            } catch (const ReadError &e) {
                ui::dialogs().warn(withCause(e.words(), e.cause()));
            }
        }
    }
    // Policy help loads even when there is no cell help file. A read error is shown as a warning
    // and does not undo the lists already filled.
    if (!PolicyHelp) return;
    try {
        PolicyHelp->loadPolicy(policyDir_, sheet);
    } catch (const ReadError &e) {
        ui::dialogs().warn(withCause(e.words(), e.cause()));
    }
}

// For sheet 2, for example, the help file is cellhelp2.txt.
QString TFrm_SingleParent::helpFileName(int sheet) const { return QStringLiteral("cellhelp%1.txt").arg(sheet); }

void TFrm_SingleParent::PsetMemoWithLink(const QString &text, bool show, const QString &caption, int item, int col,
                                         int row) {
    QString shown = text;
    // Replacing \r\n first keeps a CRLF from turning into two line breaks; a lone \r then becomes
    // \n.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Memo1->setPlainText(shown);
    Plink->setVisible(show);
    // The jump target is stored only when show is true. When it is false, the previous target
    // stays stored but the link panel is hidden.
    if (show) {
        lblink->setText(caption + QLatin1Char(' '));
        lblink->show();
        LinkItemIndex = item;
        LinkCol = col;
        LinkRow = row;
    }
}

QString TFrm_SingleParent::fGetCellNvl(int col, int row, int sheet) const {
    const QString text = Cell_BB->GetCellString(col, row, sheet);
    // An empty cell reads as "0", so callers can convert the result to a number without handling
    // an empty string.
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// ---------------------------------------------------------------- help panel

void TFrm_SingleParent::Cell_BBSelChanged(int, int, int newcol, int newrow) {
    showCellHelp(QString::number(newcol) + QLatin1Char(',') + QString::number(newrow), newcol, newrow);
}

void TFrm_SingleParent::showCellHelp(const QString &key, int newcol, int newrow) {
    // An empty key, or one not in HelpKeyList, gives -1, and the memo is then cleared.
    const int i = key.isEmpty() ? -1 : int(HelpKeyList.indexOf(key));
    // Both panels are hidden before every lookup; PsetMemoWithLink and writelink show them again
    // where the new cell has content.
    PanelPolicy->hide();
    Plink->hide();
    try {
        if (i < 0) {
            PsetMemoWithLink(QString(), false, QString(), 0, 0, 0);
        } else {
            // The stored help text marks line breaks with the four characters #13. They become \r
            // here and then \n in PsetMemoWithLink.
            const QString memo = common::Tpolicy::Replace(HelpTextList.value(i), QStringLiteral("#13"), QStringLiteral("\r"));
            const QString link = HelpLinkList.value(i);
            if (link.trimmed().isEmpty()) {
                PsetMemoWithLink(memo, false, QString(), 0, 0, 0);
            } else {
                common::TCellHelp h;
                common::TCommonClass::fGetTargetCell(h, link, QStringLiteral(","));
                // The jump target is taken as F4 for the chooser row, F5 for the column and F6 for
                // the row, with F7 as the link caption.
                PsetMemoWithLink(memo, true, h.F7, h.F4.trimmed().toInt(), h.F5.trimmed().toInt(), h.F6.trimmed().toInt());
            }
        }
        // writelink receives row before column, the reverse of the order used elsewhere in this
        // file.
        if (PolicyHelp) PolicyHelp->writelink(PanelPolicy, newrow, newcol, Cell_BB->GetCurSheet(), PolicyLabels, Memo1);
    } catch (...) {
        // caught: help for a selection is a convenience: the panel may stay partly empty.
    }
}

// Selects the stored chooser row, loads that sheet and its help, and then moves to the stored
// cell. setCurrentIndex alone would not fire activated.
void TFrm_SingleParent::lblinkClick() {
    cbBBSelect->setCurrentIndex(LinkItemIndex);
    cbBBSelectChange();
    Cell_BB->MoveToCell(LinkCol, LinkRow);
}

void TFrm_SingleParent::lbpolicyClick(int index) {
    // index is 1-based; 0, or any value above the number of labels, is ignored.
    if (index < 1 || index > int(PolicyLabels.size())) return;
    const QString keyword = common::Tpolicy::helpKeyword(PolicyLabels[size_t(index - 1)]);
    // Nothing opens when no document path is found for the label's keyword.
    if (const auto path = common::Tpolicy::policyDocumentPath(policyDir_, keyword); path && openDocument)
        openDocument(*path);
}

void TFrm_SingleParent::hoverLink(QLabel *label, bool over) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, over ? Qt::blue : Qt::black);
    label->setPalette(p);
    // Swaps Image2 between two arrow pictures. A missing or unreadable file leaves the current
    // picture in place.
    const QString picture = programPath(over ? QStringLiteral("bmp/arrow_blue.bmp") : QStringLiteral("bmp/arrow_purple.bmp"));
    QByteArray bytes;
    if (QFileInfo::exists(picture) && readFile(picture, bounds::Picture, bytes)) {
        QPixmap pm;
        if (pm.loadFromData(bytes)) Image2->setPixmap(pm);
    }
}

bool TFrm_SingleParent::eventFilter(QObject *watched, QEvent *event) {
    auto *label = qobject_cast<QLabel *>(watched);
    // Clicks act on mouse release. Image1 only toggles help and is excluded from the hover
    // colouring below.
    if (label && event->type() == QEvent::MouseButtonRelease) {
        if (label == Image1) tbHelpClick();
        else if (label == lblink) lblinkClick();
        else
            for (size_t i = 0; i < PolicyLabels.size(); ++i)
                if (PolicyLabels[i] == label) lbpolicyClick(int(i) + 1);
    } else if (label && label != Image1 && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        hoverLink(label, event->type() == QEvent::Enter);
    }
    // The base result is returned, so the labels still receive every event.
    return QWidget::eventFilter(watched, event);
}

void TFrm_SingleParent::tbHelpClick() {
    // A toggle: the tbHelp button and Image1 both flip the panel's visibility and the button's
    // caption.
    HelpHidden = !HelpHidden;
    tbHelp->setText(HelpHidden ? QStringLiteral("显示帮助") : QStringLiteral("屏蔽帮助"));
    PMemo->setVisible(!HelpHidden);
}

// ---------------------------------------------------------------- buttons

void TFrm_SingleParent::btnCloseClick() { ui::closeForm(this); }

// Commits the open cell editor and recalculates. It then moves one row down and gives focus to the
// button bar, so no cell editor stays open.
void TFrm_SingleParent::commitEdit() {
    Cell_BB->SaveEdit();
    Cell_BB->CalculateAll();
    Cell_BB->MoveToCell(Cell_BB->GetCurrentCol(), Cell_BB->GetCurrentRow() + 1);
    CoolBar1->setFocus();
}

void TFrm_SingleParent::tbPrintClick() {
    try {
        commitEdit();
    } catch (...) {
        // caught: a cell that refuses its text has said why itself; the button only ends the edit
    }
}

void TFrm_SingleParent::closeEvent(QCloseEvent *event) {
    // Closes the workbook and clears the sheet and help lists before the form is deleted under
    // WA_DeleteOnClose.
    Cell_BB->closefile();
    SheetIndexList.clear();
    HelpKeyList.clear();
    HelpTextList.clear();
    HelpLinkList.clear();
    event->accept();
}

// ---------------------------------------------------------------- saving and printing

void TFrm_SingleParent::PinitDtaxkind(common::D_TaxKindRec &rec) {
    // Resets a record to its empty state: strings are cleared, HJXZ and DH_QYSDSSBFS are set to
    // -1, and DH_TOTAL is set to 0.
    rec.DH_SBFS.clear();
    rec.UPLOADFILE.clear();
    rec.DT_ID.clear();
    rec.Btk_ID.clear();
    rec.DT_BANCHID.clear();
    rec.DH_SENDSIGN.clear();
    rec.HJXZ = -1;
    rec.ZBTAX_DATE.clear();
    rec.RTP_ID.clear();
    rec.DT_LEVYTYPE.clear();
    rec.DH_BEGINDATE.clear();
    rec.DH_ENDDATE.clear();
    rec.DH_TOTAL = 0;
    rec.DH_QYSDSSBFS = -1;
    rec.EXIST_FZJG.clear();
    rec.Other.clear();
    rec.RTN_ID.clear();
}

bool TFrm_SingleParent::save(const common::D_TaxKindRec &rec, bool check, bool personInvest,
                             const TWorkbookSaveOptions &options) {
    // The open edit is committed first so that the value being typed is part of what gets saved.
    commitEdit();
    TWorkbookSave saver(*Cell_BB, Trans);
    saver.Options = options;
    saver.TaxKind = TaxKind;
    saver.FillDate = FillDate;
    saver.SBFS = SBFS_;
    saver.InitCellFile = initCellFile_;
    saver.FileName = FileName;
    saver.Mode = Mode;
    saver.Dtid = dtid_;
    saver.Batchid = batchid_;
    saver.Sendsign = sendsign_;
    // Runs only when the saver commits. It copies back the mode and record identifiers the saver
    // may have changed, enables printing, and marks the input as saved.
    saver.onCommitted = [this, &saver] {
        Mode = saver.Mode;
        dtid_ = saver.Dtid;
        batchid_ = saver.Batchid;
        sendsign_ = saver.Sendsign;
        tbPrint->setEnabled(true);
        input_->saved();
    };
    return saver.save(rec, check, personInvest);
}

bool TFrm_SingleParent::fbSaveData(const common::D_TaxKindRec &rec, bool check) {
    return save(rec, check, false, TWorkbookSaveOptions());
}

bool TFrm_SingleParent::fbSaveData(const common::D_TaxKindRec &rec, bool check, const TWorkbookSaveOptions &options) {
    return save(rec, check, false, options);
}

// The save variants differ only in the personInvest flag and the options they pass to save.
bool TFrm_SingleParent::fbSaveDataPersonInvest(const common::D_TaxKindRec &rec, bool check) {
    return save(rec, check, true, TWorkbookSaveOptions());
}

bool TFrm_SingleParent::fbPrintData(const QString &taxKind, const QString &reportType, const QString &fileName) {
    return fbPrintData(taxKind, reportType, fileName, TWorkbookSaveOptions());
}

bool TFrm_SingleParent::fbPrintData(const QString &taxKind, const QString &reportType, const QString &fileName,
                                    const TWorkbookSaveOptions &options) {
    // Previews the saved copy for fileName, not the workbook shown in the grid. A path that cannot
    // be built is reported and returns false.
    const auto path = savedCopyPath(fileName);
    if (!path) {
        ui::dialogs().warn(qx::withCauseText(QStringLiteral("打印预览失败！"),
                                             QStringLiteral("报表文件【%1】的位置不可用").arg(fileName)));
        return false;
    }
    // An explicit printTitle is used first. Otherwise the title is looked up by reportType in the
    // data module's code and name lists, and it stays empty when there is no data module.
    QString title = options.printTitle;
    if (title.isEmpty() && common::DM_DB)
        title = common::TDM_DB::nameOf(common::DM_DB->BT_CODEList, common::DM_DB->BT_NAMEList, reportType);
    // The preview key joins the two codes; for example, tax kind "A" and report "01" give "A01".
    return previewSavedCopy(*Cell_BB, *path, taxKind + reportType, title, options.printShifts);
}

// ---------------------------------------------------------------- input rules and detail rows

void TFrm_SingleParent::Cell_BBAllowMove(int oldcol, int oldrow, int, int, int &approve) {
    // An empty message means the old cell's content is acceptable, so the move is approved.
    // Otherwise the cell is marked as rejected with that message and the move is refused.
    const QString message = workbookinput::leaveCellMessage(*Cell_BB, oldcol, oldrow, Cell_BB->GetCurSheet());
    if (message.isEmpty()) {
        approve = 1;
        return;
    }
    workbookinput::rejectCell(*Cell_BB, oldcol, oldrow, message);
    approve = 0;
}

void TFrm_SingleParent::Cell_BBKeyDown2(int col, int row, int sheet, int keycode, int, int &approve) {
    approve = workbookinput::keyAllowed(*Cell_BB, col, row, sheet, keycode) ? 1 : 0;
}

void TFrm_SingleParent::Cell_BBButtonCellClicked(int col, int row, int sheetindex) {
    workbookinput::buttonCellClicked(*Cell_BB, col, row, sheetindex);
}

// col and row are passed by reference so that insertRowAtButton can update the caller's position.
void TFrm_SingleParent::PinserRowInCellButton(int &col, int &row) { workbookinput::insertRowAtButton(*Cell_BB, col, row); }

void TFrm_SingleParent::PDelRowInCellButton(int &row) { workbookinput::deleteRowAtButton(*Cell_BB, row); }

void TFrm_SingleParent::Pinsertintorow(int sheet, int colCount, int row) {
    workbookinput::insertDetailRow(*Cell_BB, sheet, colCount, row);
}

int TFrm_SingleParent::fiGetBottomMark(int sheet, const QString &mark) {
    return common::TCellControl::fiGetBottomMark(*Cell_BB, sheet, mark);
}

}  // namespace qx::business
