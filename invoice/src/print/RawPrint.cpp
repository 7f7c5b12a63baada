/*
 * Sends ready-made byte chunks as one raw job to the default CUPS destination, and turns a nonzero
 * CUPS or IPP status into an operator message. TRawPrinter::instance returns the installed
 * printer, or a static CUPS printer when none is installed. SendRawJob goes through instance, so
 * install decides where every raw job goes.
 */
#include "qx/invoice/RawPrint.h"

#include "qx/WriteFailure.h"
#include "qx/ui/Dialogs.h"

#include <cups/cups.h>

namespace qx::invoice {

namespace {
TRawPrinter *installed = nullptr;
}  // namespace

TRawPrinter &TRawPrinter::instance() {
    static TCupsRawPrinter cups;
    return installed ? *installed : cups;
}

// install only stores the pointer. Passing nullptr goes back to the CUPS printer.
void TRawPrinter::install(TRawPrinter *printer) { installed = printer; }

int TCupsRawPrinter::PrintRaw(const QString &docName, const QList<QByteArray> &writes) {
    // The default destination (the user's lpoptions default, else the server's).
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) {
        const int err = int(cupsLastError());
        // cupsLastError can be 0 here, so a nonzero code is forced and the caller still sees a
        // failure.
        return err != 0 ? err : int(IPP_STATUS_ERROR_NOT_FOUND);
    }
    // The name is copied before cupsFreeDests releases dest, because the job calls below still
    // need it.
    const QByteArray printer(dest->name);
    cupsFreeDests(1, dest);
    const QByteArray title = docName.toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.constData(), title.constData(), 0, nullptr);
    if (job <= 0) {
        const int err = int(cupsLastError());
        return err != 0 ? err : int(IPP_STATUS_ERROR_INTERNAL);
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.constData(), job, 0);
        return 0;  // opened: a later failure is not reported
    }
    // Writing stops at the first chunk the server does not take, but the document is still
    // finished so the job is closed.
    for (const QByteArray &chunk : writes)
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), size_t(chunk.size())) != HTTP_STATUS_CONTINUE)
            break;
    cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.constData());
    return 0;
}

QString rawPrintFailureText(int error) {
    switch (error) {
    case IPP_STATUS_ERROR_NOT_FOUND: return QStringLiteral("没有找到默认打印机");
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    // All three permission statuses share one message.
    case IPP_STATUS_ERROR_NOT_AUTHORIZED: return QStringLiteral("没有使用打印机的权限");
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE: return QStringLiteral("打印服务不可用");
    case IPP_STATUS_ERROR_DEVICE: return QStringLiteral("打印机设备出错");
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: return QStringLiteral("打印机暂不接受打印任务");
    case IPP_STATUS_ERROR_BUSY: return QStringLiteral("打印机忙");
    default: return QStringLiteral("打印机不能打开");
    }
}

bool SendRawJob(const QList<QByteArray> &writes) {
    const int err = TRawPrinter::instance().PrintRaw(kRawDocName, writes);
    if (err == 0) return true;
    // In the operator's words, with what the system's number means as the cause; the number
    // itself stays in the message for whoever looks into the printing system.
    ui::dialogs().showMessage(qx::withCauseText(QStringLiteral("打开默认打印机失败（错误号 %1）！").arg(err), rawPrintFailureText(err)));
    return false;
}

}  // namespace qx::invoice
