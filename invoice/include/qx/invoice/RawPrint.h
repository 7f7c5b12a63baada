#pragma once
// Raw print jobs to the default printer: the ESC/POS commands that a roll receipt printer gets
// around a roll invoice (and the roll-printer set-up's own commands) bypass every driver. A job is
// one document with one page; each command string goes out in one write of its exact length.
//
// The sender is a process-wide service: by default the CUPS one, which sends the bytes as a
// document of the format CUPS_FORMAT_RAW to the default destination; tests install a recorder.
#include <QByteArray>
#include <QList>
#include <QString>

namespace qx::invoice {

// ESC/POS command strings of the roll printers.
namespace escpos {
inline const QByteArray LineSpacing16 = QByteArray("\x1B\x33\x10", 3);          // ESC 3 16
inline const QByteArray Feed3 = QByteArray("\x1B\x64\x03", 3);                  // ESC d 3: print, feed 3 lines
inline const QByteArray ToCutter = QByteArray("\x1C\x28\x4C\x02\x00\x42\x30", 7);  // FS ( L 66 48: to the cutter
inline const QByteArray PartialCut = QByteArray("\x1D\x56\x31", 3);             // GS V 49: partial cut
}  // namespace escpos

// The document name of every raw job.
inline const QString kRawDocName = QStringLiteral("test doc");

class TRawPrinter {
public:
    virtual ~TRawPrinter() = default;
    // Sends one raw document named `docName` (one page) to the default printer, each entry of
    // `writes` in one write call. Answers 0 once the printer was opened (what fails after that is
    // not reported), otherwise the error number of the failed opening (never 0).
    virtual int PrintRaw(const QString &docName, const QList<QByteArray> &writes) = 0;

    static TRawPrinter &instance();
    // Installs a sender for the whole process (ownership stays with the caller); nullptr restores
    // the CUPS sender.
    static void install(TRawPrinter *printer);
};

// The CUPS sender: cupsCreateJob / cupsStartDocument (CUPS_FORMAT_RAW) / cupsWriteRequestData /
// cupsFinishDocument on the default destination. The error number is cupsLastError()'s.
class TCupsRawPrinter : public TRawPrinter {
public:
    int PrintRaw(const QString &docName, const QList<QByteArray> &writes) override;
};

// What a printing system's error number means for the operator (no default printer, no
// permission, the service not running, ...).
QString rawPrintFailureText(int error);
// Sends one raw job through the installed sender; when the printer cannot be opened shows the
// plain message "打开默认打印机失败（错误号 <n>）！" with what the number means as its cause, and
// answers false (the caller goes on).
bool SendRawJob(const QList<QByteArray> &writes);

}  // namespace qx::invoice
