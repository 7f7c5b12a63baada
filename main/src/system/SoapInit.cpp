// The form "企业基本信息初始化": fetches the taxpayer's initialisation data from the bureau's web
// service and shows it.
#include "qx/main/SoapInit.h"

#include "qx/Http.h"
#include "qx/Settings.h"
#include "qx/common/CommonClass.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace qx::main {

using common::TCommonClass;

namespace {

// The name of a code of a fixed list; a code outside the list ends the display.
QString nameOf(const QString &code, const QStringList &names) {
    // Throws rather than returning a blank, so showData stops at the first unknown code: with
    // noYes, " 1 " gives 是, while "2" or "x" throw.
    bool ok = false;
    const int i = code.trimmed().toInt(&ok);
    if (!ok || i < 0 || i >= names.size()) throw std::out_of_range("code outside its list");
    return names[i];
}

// Builds a read-only, single-selection table with one column per heading; the last column takes
// the remaining width.
QTableWidget *makeGrid(QWidget *parent, const char *name, const QStringList &headings) {
    auto *g = new QTableWidget(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setColumnCount(int(headings.size()));
    g->setHorizontalHeaderLabels(headings);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The table takes ownership of the new item and replaces any item already at that cell.
void setCell(QTableWidget *g, int row, int col, const QString &text) { g->setItem(row, col, new QTableWidgetItem(text)); }

// Lines of a field separated by line feeds; a last line feed makes no empty line.
QStringList linesOf(const QString &text) {
    // Cuts a trailing carriage return from each line: "a\r\nb\r\n" gives a and b, while "\n" gives
    // one empty line.
    if (text.isEmpty()) return {};
    QStringList out = text.split(QLatin1Char('\n'));
    for (QString &l : out)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    if (out.last().isEmpty()) out.removeLast();
    return out;
}

}  // namespace

TFrm_RTaxPayerInit::TFrm_RTaxPayerInit(QWidget *owner, common::TTrans *trans) : QWidget(owner, Qt::Window), Trans(trans) {
    setObjectName(QStringLiteral("Frm_RTaxPayerInit"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("企业基本信息初始化"));

    auto *baseGroup = new QGroupBox(QStringLiteral("企业基本信息"), this);
    // Five columns with blank headings: columns 0 to 3 hold label and value pairs, and hidden
    // column 4 keeps a row's raw code beside its displayed name.
    gridBase = makeGrid(baseGroup, "gridBase", {QString(), QString(), QString(), QString(), QString()});
    gridBase->horizontalHeader()->hide();
    gridBase->setRowCount(5);
    gridBase->setColumnHidden(4, true);
    gridBase->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridBase->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height fits exactly five rows plus the frame, so the scroll bars switched off above are
    // never needed.
    gridBase->setFixedHeight(5 * gridBase->verticalHeader()->defaultSectionSize() + 2 * gridBase->frameWidth());
    for (int c = 0; c < 4; ++c) gridBase->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    (new QVBoxLayout(baseGroup))->addWidget(gridBase);

    auto *yysGroup = new QGroupBox(QStringLiteral("营业税核定信息"), this);
    gridYYS = makeGrid(yysGroup, "gridYYS", {QStringLiteral("税目代码"), QStringLiteral("税目名称")});
    (new QVBoxLayout(yysGroup))->addWidget(gridYYS);

    groupHD = new QGroupBox(QStringLiteral("核定信息"), this);
    groupHD->setObjectName(QStringLiteral("groupHD"));
    gridHD = makeGrid(groupHD, "gridHD",
                      {QStringLiteral("合同类型代码"), QStringLiteral("合同类型名称"), QStringLiteral("收入凭证项目代码"),
                       QStringLiteral("收入凭证项目名称"), QStringLiteral("收入核定比例"), QStringLiteral("支出凭证项目代码"),
                       QStringLiteral("支出凭证项目名称"), QStringLiteral("支出核定比例"), QStringLiteral("税率")});
    (new QVBoxLayout(groupHD))->addWidget(gridHD);
    // Stays hidden until showData finds at least one line for it.
    groupHD->hide();

    groupHZ = new QGroupBox(QStringLiteral("汇总信息"), this);
    groupHZ->setObjectName(QStringLiteral("groupHZ"));
    gridHZ = makeGrid(groupHZ, "gridHZ", {QStringLiteral("税目代码"), QStringLiteral("税目名称"), QStringLiteral("税率")});
    (new QVBoxLayout(groupHZ))->addWidget(gridHZ);

    btnDownLoad = new QPushButton(QStringLiteral("下载信息"), this);
    btnDownLoad->setObjectName(QStringLiteral("btnDownLoad"));
    btnMakeFile = new QPushButton(QStringLiteral("生成文件"), this);
    btnMakeFile->setObjectName(QStringLiteral("btnMakeFile"));
    btnMakeFile->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnDownLoad, &QPushButton::clicked, this, [this] { btnDownLoadClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnDownLoad);
    buttons->addWidget(btnMakeFile);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(baseGroup);
    layout->addWidget(yysGroup);
    layout->addWidget(groupHD);
    layout->addWidget(groupHZ);
    layout->addLayout(buttons);
    resize(860, 640);
}

void TFrm_RTaxPayerInit::changeEvent(QEvent *e) {
    QWidget::changeEvent(e);
    // Rereads the service address each time the window becomes active, so settings changed
    // elsewhere take effect on the next activation.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TFrm_RTaxPayerInit::FormActivate() {
    // An address that cannot be read is said by the download that needs it, not at every
    // activation; it is never taken for an empty address (a network failure).
    try {
        WebServiceIP = TCommonClass::fGetKeyStr(QStringLiteral("WEBSERVERCEIP")).trimmed();
        // A port that is not a number becomes 0.
        WebServicePort = TCommonClass::fGetKeyStr(QStringLiteral("WEBSERVERCEPORT")).trimmed().toInt();
        WebServiceURL = TCommonClass::fGetKeyStr(QStringLiteral("WEBSERVERCEURL")).trimmed();
        addressUnread_.clear();
    } catch (const db::Error &e) {
        WebServiceIP.clear();
        WebServicePort = 0;
        WebServiceURL.clear();
        // A non-empty message marks the address as unread; btnDownLoadClick tries the read again
        // and shows this text if it still fails.
        addressUnread_ = db::withCause(QStringLiteral("服务地址读取失败！"), e);
    }
}

QString TFrm_RTaxPayerInit::serviceAddress() const {
    const QString url = WebServiceURL.trimmed();
    if (url.isEmpty()) return {};
    const QString lower = url.toLower();
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))) return url;
    return QStringLiteral("http://%1:%2").arg(WebServiceIP).arg(WebServicePort) +
           (url.startsWith(QLatin1Char('/')) ? url : QLatin1Char('/') + url);
}

void TFrm_RTaxPayerInit::btnCloseClick() { close(); }

void TFrm_RTaxPayerInit::btnDownLoadClick() {
    auto &dlg = ui::dialogs();
    // A failed read is retried once first, so a fault that has cleared since activation does not
    // block the download.
    if (!addressUnread_.isEmpty()) FormActivate();
    if (!addressUnread_.isEmpty()) {
        dlg.warn(addressUnread_);
        return;
    }
    // The reachability probe waits at most this many milliseconds (2000 unless the SoapInit
    // settings say otherwise) and always uses the IP and port settings, even when the URL carries
    // its own host.
    const int connectMs = Settings::intValue(QStringLiteral("SoapInit"), QStringLiteral("ConnectTimeoutMs"), 2000);
    if (!http::canConnect(WebServiceIP, WebServicePort, connectMs)) {
        dlg.warn(QStringLiteral("url:") + WebServiceURL + QStringLiteral("链接失败"));
        return;
    }
    TFiledeskInitData data;
    TFiledeskInit::PClearData(data);
    // Without a Trans the company number is empty and is still sent.
    data.QYBH = Trans ? Trans->GetQYBH() : QString();
    std::unique_ptr<FiledeskInterfaces> service = GetFiledeskInterfaces(false, serviceAddress());

    // Once a call has failed the service is not asked again: the answers left are empty.
    QString replies[4];
    using Call = QString (FiledeskInterfaces::*)(const QString &);
    const Call calls[4] = {&FiledeskInterfaces::f_init_GetRTPInfo, &FiledeskInterfaces::f_init_GetYYSXX,
                           &FiledeskInterfaces::f_init_GetQYSDSXX, &FiledeskInterfaces::f_init_GetYHSXX};
    for (int i = 0; i < 4; ++i) {
        // The four calls run in order with the same company number; replies are kept by position
        // to match the parsers and messages below.
        replies[i] = (service.get()->*calls[i])(data.QYBH);
        if (service->failed()) break;
    }

    using Parse = bool (*)(const QString &, TFiledeskInitData &);
    const Parse parsers[4] = {&TFiledeskInit::fbParseRTaxPayerInfo, &TFiledeskInit::fbParseYYSInfo,
                              &TFiledeskInit::fbParseQYSDSInfo, &TFiledeskInit::fbParseYHSInfo};
    static const char *const emptyTexts[4] = {"取税人基本信息错误", "取营业税信息错误", "取企业所得税信息错误",
                                              "取印花税信息错误"};
    static const char *const parseTexts[4] = {"解析纳税人基本信息错误", "解析营业税信息错误", "解析企业所得税信息错误",
                                              "解析印花税信息错误"};
    // Replies are checked and parsed in the same order, each parser adding to the same data. The
    // first empty reply or failed parse warns with its own message and stops, so showData runs
    // only when all four have been parsed.
    for (int i = 0; i < 4; ++i) {
        if (replies[i].isEmpty()) {
            dlg.warn(QString::fromUtf8(emptyTexts[i]));
            return;
        }
        if (!parsers[i](replies[i], data)) {
            dlg.warn(QString::fromUtf8(parseTexts[i]));
            return;
        }
    }
    showData(data);
}

void TFrm_RTaxPayerInit::showData(const TFiledeskInitData &data) {
    // A throw below leaves the cells already set in place, and grids not yet reached keep whatever
    // an earlier display put in them.
    try {
        static const QStringList kinds{QString(), QStringLiteral("普通企业"), QStringLiteral("园区企业"),
                                       QStringLiteral("外资企业")};
        static const QStringList noYes{QStringLiteral("否"), QStringLiteral("是")};
        static const QStringList incomeMethods{QStringLiteral("按月"), QStringLiteral("按季"), QStringLiteral("无所得税")};
        static const QStringList stampMethods{QStringLiteral("汇总缴纳"), QStringLiteral("核定征收"),
                                              QStringLiteral("无印花税")};
        // clearContents keeps the five fixed rows and drops only their items.
        gridBase->clearContents();
        setCell(gridBase, 0, 0, QStringLiteral("企业编号:"));
        setCell(gridBase, 0, 1, data.QYBH);
        setCell(gridBase, 0, 2, QStringLiteral("企业名称:"));
        setCell(gridBase, 0, 3, data.QYMC);
        setCell(gridBase, 0, 4, data.CYL);
        setCell(gridBase, 1, 0, QStringLiteral("税务登记证号:"));
        setCell(gridBase, 1, 1, data.SWDJZH);
        setCell(gridBase, 1, 2, QStringLiteral("财务报表类型:"));
        // kinds has a blank at index 0, so code 0 shows an empty name while codes 1 to 3 name the
        // kind.
        setCell(gridBase, 1, 3, nameOf(data.QYLX, kinds));
        setCell(gridBase, 1, 4, data.QYLX);
        setCell(gridBase, 2, 0, QStringLiteral("是否纯益率:"));
        setCell(gridBase, 2, 1, nameOf(data.CYL, noYes));
        setCell(gridBase, 2, 2, QStringLiteral("所得税申报方式:"));
        setCell(gridBase, 2, 3, nameOf(data.SDSSBFS, incomeMethods));
        setCell(gridBase, 2, 4, data.SDSSBFS);
        setCell(gridBase, 3, 0, QStringLiteral("企业所得税预缴:"));
        setCell(gridBase, 3, 1, nameOf(data.SDSYJBZ, noYes));
        setCell(gridBase, 3, 2, QStringLiteral("企业所得税预缴金额:"));
        // The amount shows with two decimals: 1234.5 appears as 1234.50.
        setCell(gridBase, 3, 3, QString::number(data.SDSYJJE, 'f', 2));
        setCell(gridBase, 3, 4, data.SDSYJBZ);
        setCell(gridBase, 4, 0, QStringLiteral("印花税申报方式:"));
        setCell(gridBase, 4, 1, nameOf(data.YHSSBFS, stampMethods));
        setCell(gridBase, 4, 4, data.YHSSBFS);

        QStringList codes, names;
        // Codes and names are two semicolon-separated lists matched by position.
        TCommonClass::fbGetStrToList(codes, data.ItemCodes, QStringLiteral(";"));
        TCommonClass::fbGetStrToList(names, data.ItemNames, QStringLiteral(";"));
        gridYYS->setRowCount(0);
        for (int i = 0; i < codes.size(); ++i) {
            // More codes than names stops the display with this message; extra names are ignored.
            if (i >= names.size()) throw std::out_of_range("营业税核定项目的代码多于名称");
            gridYYS->insertRow(i);
            setCell(gridYYS, i, 0, codes[i]);
            setCell(gridYYS, i, 1, names[i]);
        }

        const QStringList hd = linesOf(data.HDLines);
        // The group appears only when there is at least one line, and is hidden again when a later
        // download has none.
        groupHD->setVisible(!hd.isEmpty());
        gridHD->setRowCount(0);
        for (int i = 0; i < hd.size(); ++i) {
            // Each line gives one row whose nine values follow the order of the headings set in
            // the constructor.
            TYHSInitHDData rec;
            TFiledeskInit::fbParseYHSInitHDData(rec, hd[i]);
            gridHD->insertRow(i);
            const QString values[9] = {rec.MS_TYPE,   rec.MS_NAME,    rec.MS_INITEM,   rec.MS_INNAME, rec.TST_INRATE,
                                       rec.MS_OUTITEM, rec.MS_OUTNAME, rec.TST_OUTRATE, rec.DSI_BIT};
            for (int c = 0; c < 9; ++c) setCell(gridHD, i, c, values[c]);
        }

        const QStringList hz = linesOf(data.HZLines);
        gridHZ->setRowCount(0);
        for (int i = 0; i < hz.size(); ++i) {
            TYHSInitHZData rec;
            TFiledeskInit::fbParseYHSInitHZData(rec, hz[i]);
            gridHZ->insertRow(i);
            setCell(gridHZ, i, 0, rec.BTI_ID);
            setCell(gridHZ, i, 1, rec.BTI_NAME);
            setCell(gridHZ, i, 2, rec.DSI_BIT);
        }
    } catch (const std::exception &e) {
        // The display ends where the data stopped making sense, and says so: what is shown is
        // never taken for the whole of the bureau's answer.
        ui::dialogs().warn(db::failureText(e, QStringLiteral("企业初始化信息显示不全！")));
    }
}

}  // namespace qx::main
