#pragma once
// The taxpayer initialisation from the bureau's web service: the service interface and its
// SOAP 1.1 client, the reply parser with its records, and the form "企业基本信息初始化" that fetches
// the current taxpayer's initialisation data and shows it (nothing fetched is stored).
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QGroupBox;
class QPushButton;
class QTableWidget;

namespace qx::common {
class TTrans;
}

namespace qx::main {

// ---------------------------------------------------------------- records and parser

// One taxpayer's fetched data.
struct TFiledeskInitData {
    QString QYBH;       // enterprise number
    QString QYMC;       // enterprise name
    QString ItemCodes;  // business-tax item codes, ";"-separated
    QString ItemNames;  // business-tax item names, ";"-separated
    QString CYL;        // pure-profit-rate flag ("0" no, "1" yes)
    QString QYLX;       // enterprise type
    QString SWDJZH;     // tax registration number
    QString SDSSBFS;    // income-tax declaration method ("0" monthly, "1" quarterly, "2" none)
    QString SDSYJBZ;    // prepayment flag ("0" no, "1" yes)
    double SDSYJJE = 0; // prepayment amount
    QString YHSSBFS;    // stamp-tax method ("0" aggregated payment, "1" assessed, "2" none)
    int HDCount = 0;    // number of assessed contract lines
    int HZCount = 0;    // number of aggregated stamp-tax lines
    QString HDLines;    // assessed contract lines, separated by line feeds
    QString HZLines;    // aggregated stamp-tax lines, separated by line feeds
};

// An assessed contract line: contract type code and name, income voucher item code and name,
// income assessment ratio, expense voucher item code and name, expense assessment ratio, tax rate.
struct TYHSInitHDData {
    QString MS_TYPE, MS_NAME, MS_INITEM, MS_INNAME, TST_INRATE, MS_OUTITEM, MS_OUTNAME, TST_OUTRATE, DSI_BIT;
};
// An aggregated stamp-tax line: tax item code, tax item name, tax rate.
struct TYHSInitHZData {
    QString BTI_ID, BTI_NAME, DSI_BIT;
};

class TFiledeskInit {
public:
    void SetOutFile(const QString &file) { outFile_ = file; }
    QString GetOutFile() const { return outFile_; }

    // Empties every text and sets the numbers to 0.
    static void PClearData(TFiledeskInitData &data);

    // Fill their fields from a reply whose fields are separated by "^": basic data QYMC, QYLX,
    // CYL, SWDJZH; business tax ItemCodes, ItemNames; income tax SDSSBFS, SDSYJBZ, SDSYJJE;
    // stamp tax YHSSBFS, HDCount, HZCount, HDLines, HZLines. Each piece before a separator fills
    // the next field (pieces past the fields are dropped); the text after the last separator
    // fills the last field only when the reply has exactly one separator fewer than fields and
    // that text is not empty. False only when a number does not convert (also an empty reply
    // answers true).
    [[nodiscard]] static bool fbParseRTaxPayerInfo(const QString &reply, TFiledeskInitData &data);
    [[nodiscard]] static bool fbParseYYSInfo(const QString &reply, TFiledeskInitData &data);
    [[nodiscard]] static bool fbParseQYSDSInfo(const QString &reply, TFiledeskInitData &data);
    [[nodiscard]] static bool fbParseYHSInfo(const QString &reply, TFiledeskInitData &data);
    // The same for one stamp-tax line, separated by ",".
    // Neither fails: a short line leaves the fields it lacks empty (the answer is always true).
    static bool fbParseYHSInitHDData(TYHSInitHDData &rec, const QString &line);
    static bool fbParseYHSInitHZData(TYHSInitHZData &rec, const QString &line);

    // Writes the record as the text of an initialisation file (GBK, CR LF) to the output file;
    // false when QYLX or CYL is blank, a list does not fit its lines, the output folder does not
    // exist or the file cannot be written.
    [[nodiscard]] bool fbGetCSHDiskData(const TFiledeskInitData &data) const;
    // The lines fbGetCSHDiskData writes; false as above (without the file checks).
    [[nodiscard]] static bool cshDiskLines(const TFiledeskInitData &data, QStringList &lines);

private:
    QString outFile_;
};

// ---------------------------------------------------------------- the service

// The operations of the taxpayer-initialisation service; each takes one text and answers one.
// A call that fails (no answer, an HTTP error, a SOAP fault, an answer that is no envelope)
// answers "" and leaves its reason in lastError().
class FiledeskInterfaces {
public:
    virtual ~FiledeskInterfaces() = default;
    virtual QString f_init_GetYYSXX(const QString &as_rtp_id) = 0;
    virtual QString f_init_GetRTPInfo(const QString &as_rtp_id) = 0;
    virtual QString f_init_GetQYSDSXX(const QString &as_rtp_id) = 0;
    virtual QString f_init_GetYHSXX(const QString &as_rtp_id) = 0;
    virtual QString f_Note_GetRTPNoticeID(const QString &as_rtp_id) = 0;
    virtual QString f_Note_GetRTPNotice(const QString &as_WN_ID) = 0;
    virtual QString f_levy_Getwlevy(const QString &as_rtp_id) = 0;
    virtual QString f_levy_Getlevy(const QString &as_rtp_id) = 0;
    [[nodiscard]] virtual bool failed() const = 0;
    virtual QString lastError() const = 0;
};

// The service's XML namespace and the default endpoint (QxClient.ini [SoapInit] Namespace; the
// default endpoint is port 8888 of this machine, path "/services/FiledeskInterfaces").
QString filedeskNamespace();
QString filedeskDefaultAddress();

// The service at `address`: with `useWSDL` the address is the location of the service
// description, whose port "FiledeskInterfaces" of the service "FiledeskInterfacesService" names
// the endpoint; otherwise the address is the endpoint. An empty address becomes the description
// address `wsdlAddress` when `useWSDL` is set, else the default endpoint.
std::unique_ptr<FiledeskInterfaces> GetFiledeskInterfaces(bool useWSDL = false, const QString &address = {},
                                                         const QString &wsdlAddress = {});

// The envelope of one call (SOAP 1.1, rpc style), and the text of an answer envelope's return
// part; false for a fault or an answer that is not an envelope of the operation.
QByteArray soapRequestEnvelope(const QString &operation, const QString &argumentName, const QString &argument);
[[nodiscard]] bool soapReturnText(const QByteArray &answer, const QString &operation, QString &text, QString *error = nullptr);

// ---------------------------------------------------------------- the form

class TFrm_RTaxPayerInit : public QWidget {
    Q_OBJECT
public:
    TFrm_RTaxPayerInit(QWidget *owner, common::TTrans *trans);

    // Reads WEBSERVERCEIP, WEBSERVERCEPORT and WEBSERVERCEURL of C_SYSPARA; when they cannot be
    // read the download reads them again and, failing, says so with the cause.
    void FormActivate();
    void btnDownLoadClick();  // "下载信息"
    void btnCloseClick();     // "退出"

    // The endpoint the configured address stands for: an http(s) address as it is, a path
    // ("/services/...") on WEBSERVERCEIP:WEBSERVERCEPORT, "" for the default endpoint.
    QString serviceAddress() const;

    QString WebServiceIP, WebServiceURL;
    int WebServicePort = 0;
    common::TTrans *Trans = nullptr;

    QTableWidget *gridBase;   // "企业基本信息": five rows, four columns and a hidden code column
    QTableWidget *gridYYS;    // "营业税核定信息": code, name
    QGroupBox *groupHD;       // "核定信息"
    QTableWidget *gridHD;     // nine columns
    QGroupBox *groupHZ;       // "汇总信息"
    QTableWidget *gridHZ;     // code, name, rate
    QPushButton *btnDownLoad, *btnMakeFile, *btnClose;

protected:
    void changeEvent(QEvent *e) override;

private:
    void showData(const TFiledeskInitData &data);
    QString addressUnread_;  // what the download says while the address cannot be read
};

}  // namespace qx::main
