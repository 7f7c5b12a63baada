#include "qx/invoice/RawPrint.h"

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

void TRawPrinter::install(TRawPrinter *printer) { installed = printer; }

int TCupsRawPrinter::PrintRaw(const QString &docName, const QList<QByteArray> &writes) {
    // The default destination (the user's lpoptions default, else the server's).
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) {
        const int err = int(cupsLastError());
        return err != 0 ? err : int(IPP_STATUS_ERROR_NOT_FOUND);
    }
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
    for (const QByteArray &chunk : writes)
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), size_t(chunk.size())) != HTTP_STATUS_CONTINUE)
            break;
    cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.constData());
    return 0;
}

bool SendRawJob(const QList<QByteArray> &writes) {
    const int err = TRawPrinter::instance().PrintRaw(kRawDocName, writes);
    if (err == 0) return true;
    ui::dialogs().showMessage(QStringLiteral("error ") + QString::number(err));
    return false;
}

}  // namespace qx::invoice
