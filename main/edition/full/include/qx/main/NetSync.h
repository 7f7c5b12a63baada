#pragma once
// The network-invoicing synchronisation: an operator of network invoicing (user id beginning with
// "B") fetches his taxpayer's invoicing data from the bureau's exchange service instead of a
// bureau package. TPubDataSync does the work without widgets: the checks, the login at the bureau
// (A135), the invoice database (made from the empty one when missing), eleven data requests
// (A111: operators, approvals, bought ranges, stock ranges, code tables, print templates, class
// map, violation status, old invoice kind codes), the projects already on the client (A130, A131)
// with their declared costs (A137), and default declaration data for a taxpayer the main
// database does not know. Everything written into the invoice database is one transaction,
// committed only when every step succeeded; a database this run made is removed again after a
// failure. Tfm_PubDataSyn is its form; the statements on the databases are TPubDataSyncStore's.
#include "qx/common/DataModules.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/ExchangeRealty.h"
#include "qx/common/InvoiceDataInitEntities.h"
#include "qx/main/ShellHooks.h"
#include "qx/db/PendingSave.h"

#include "qx/ui/FormDialog.h"
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;

namespace qx::main {

// ---------------------------------------------------------------- certificate key

// The taxpayer id on the inserted certificate key, or "NG" when there is none: through PKCS#11
// when QxClient.ini [CertificateKey] Module names a module, else the development stand-in.
QString readCertificateKeyTaxpayerId();
// The subject's common name of the first certificate, on any initialised token of the PKCS#11
// module, that is a valid taxpayer id; "NG" when the module does not load or holds none.
QString readTokenTaxpayerId(const QString &module);
// The development stand-in: [CertificateKey] TaxpayerId, else the first line of the file named by
// [CertificateKey] File in the program folder; a value that is not a valid taxpayer id counts as
// no key.
QString readDevelopmentKeyTaxpayerId();

// ---------------------------------------------------------------- the synchronisation

class TPubDataSync {
public:
    struct InvoicingPoint {
        QString code, name;
    };

    // Failure messages of the steps (shown in a warning box titled "系统信息").
    static QString stepFailure(int step);

    // ---- What the form hands over before a run.
    QString taxpayerId;      // the taxpayer number (edt_rtpid)
    QString invoicingPoint;  // the code of the chosen invoicing point (edt_invoicedot)
    bool pointChosen = false;
    QString user, password;  // the network-invoicing operator

    // ---- What a run learns.
    // The last approval received (B112): the taxpayer id, name and identification number.
    QString approvalRtpId, approvalRtpName, approvalRtpIdentifyId;
    // The invoicing points received with B121, in answer order.
    std::vector<InvoicingPoint> invoicingPoints;
    [[nodiscard]] bool madeDatabase() const { return madeDb_; }
    [[nodiscard]] bool succeeded() const { return succeeded_; }

    // ---- Where the run reports (the form's caption label, progress bar and point list).
    std::function<void(const QString &)> onCaption;
    std::function<void(int)> onProgress;
    std::function<void()> onInvoicingPoints;

    // The whole run: checks, key, login, database, steps 1 to 14, commit. True when it succeeded.
    [[nodiscard]] bool Run();

    // ---- The pieces of a run (each shows its own messages).
    // One data request of the answer code and the writing of its answer.
    [[nodiscard]] bool SendReport(const QString &answerCode);
    // The operator's login at the bureau.
    [[nodiscard]] bool SendLogin();
    // Writers of the answers, inside the run's transaction on the invoice connection (each hands
    // the records to the store).
    [[nodiscard]] bool DoB111(const common::TRecordList &records);
    [[nodiscard]] bool DoB112(const common::TRecordList &records);
    [[nodiscard]] bool DoB113(const common::TRecordList &records);
    [[nodiscard]] bool DoB114(const common::TRecordList &records);
    [[nodiscard]] bool DoB115(const common::TRecordList &records);
    [[nodiscard]] bool DoB116(const common::TRecordList &records);
    [[nodiscard]] bool DoB117(const common::TRecordList &records);
    [[nodiscard]] bool DoB118(const common::TRecordList &records);
    [[nodiscard]] bool DoB119(const common::TRecordList &records);
    [[nodiscard]] bool DoB120(const common::TRecordList &records);
    [[nodiscard]] bool DoB121(const common::TRecordList &records);  // fills the point list; writes nothing, false
    [[nodiscard]] bool DoB123(const common::TRecordList &records);
    // Books the real-estate selling lists (type 7) out of the stock book; true when all were. A
    // take-out the database did not write (or could not read) fails step 3, the stock book's
    // refusals do not.
    [[nodiscard]] bool OutStoreRealInvoice();
    // Step 12: every project on the client fetched again with its houses.
    [[nodiscard]] bool GetRRIRH();
    // The project ids of R_REALREG; none when they could not be read (the database error shown).
    [[nodiscard]] std::optional<QStringList> GetRRIRStrlist();
    [[nodiscard]] bool SendReport130(const QString &projectId, std::vector<common::Rec_R_REALREG> &projects);
    [[nodiscard]] bool SendReport131(const common::Rec_R_REALREG &project);
    // Replaces the project with its houses and their invoices (its own nested transaction); false
    // when they were not kept (the database error shown), which fails the step.
    [[nodiscard]] bool SaveItem(const common::Rec_R_REALREG &project, const std::vector<const common::Rec_R_REALREG_HOUSES *> &houses);
    // Step 13: the declared costs of every project on the client.
    [[nodiscard]] bool GetRealtyCostHis();
    [[nodiscard]] bool SendReport137(const QString &projectId);
    // Step 14: default declaration data on the main database, in a transaction of its own.
    [[nodiscard]] bool SetDefaultRtpInfo(const QString &id, const QString &name, const QString &identifyId);
    // Makes the first real-estate selling list the one in use (not a step of the run), all or
    // nothing; false when it could not (said with its cause), which fails whatever runs it.
    [[nodiscard]] bool SetDefaultNo();

private:
    [[nodiscard]] bool runSteps();
    void caption(const QString &text) const;
    void progress(int percent) const;
    void undoDatabase();
    // After the run's commit: the database it made takes the taxpayer's name; false, said with
    // its cause, when it is left to the next opening of the data.
    bool putDatabaseInPlace(const QString &dbPath);

    bool madeDb_ = false;
    // The taxpayer's new invoice database, made beside its place: recorded with the run's commit,
    // it takes his name after it (or at the next opening of the data, should the run be cut).
    std::unique_ptr<db::PendingSave> made_;
    QString madePath_;  // where it is made
    bool succeeded_ = false;
    bool outStoreWriteFailed_ = false;  // the last OutStoreRealInvoice failed on the database
    QString previousInvoiceFile_;
};

// ---------------------------------------------------------------- the form

class Tfm_PubDataSyn : public ui::FormDialog {
    Q_OBJECT
public:
    explicit Tfm_PubDataSyn(QWidget *parent = nullptr);
    ~Tfm_PubDataSyn() override;

    // Set by the opener.
    bool autoMode = false;  // starts by itself 2 s after FormInit and closes with the result
    QString taxpayerId;

    // Prepares the form: the taxpayer, the invoicing point (from the approval of an existing
    // invoice database, else fetched from the bureau), and in auto mode the timer.
    void FormInit();
    // "同步" and the timer: one synchronisation run.
    void btnImpClick();
    void tm1Timer();
    void edt_rtpidExit();
    void cmb_invoicedotChange();
    void btn_CloseClick();
    void RzPageControl1Close();

    TPubDataSync &sync() { return sync_; }

    QTabWidget *RzPageControl1;
    QLineEdit *edt_rtpid, *edt_operator, *edt_password, *edt_invoicedot;
    QComboBox *cmb_invoicedot;
    QLabel *lbl_Cap;
    QProgressBar *progressbar_inv;
    QPushButton *btnImp, *btn_Close;
    QWidget *RzPanel2;
    QTimer *tm1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillPoints();
    TPubDataSync sync_;
};

// Opens the synchronisation as the login window asks (see NetSyncRequest); true when it ended
// with OK.
[[nodiscard]] bool runPubDataSyn(const NetSyncRequest &request);

}  // namespace qx::main
