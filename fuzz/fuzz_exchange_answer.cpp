// The bureau's exchange answers: the first byte picks the answer object of a data request, the
// rest is the answer envelope it reads (the bureau's bytes decoded by their declared encoding).
#include "qx/common/ExchangeMessages.h"
#include "qx/common/ExchangeXml.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    static const char *const kAnswers[] = {"B111", "B112", "B113", "B114", "B115", "B116",
                                           "B117", "B118", "B119", "B120", "B121", "B123"};
    const char *code = kAnswers[data[0] % (sizeof kAnswers / sizeof *kAnswers)];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString text = qx::common::DecodeXmlBytes(bytes);
    auto answer = qx::common::TReport_A111::MakeAnswer(QString::fromLatin1(code), QStringLiteral("3301000001"),
                                                       QStringLiteral("330100"));
    if (answer) {
        QString error;
        try {
            answer->Receive(text, error);
        } catch (const std::exception &) {
            // Receive answers false for what it cannot read; an exception is reported as a finding
            // only by the sanitizers when it corrupts memory.
        }
    }
    qx::common::TZbTaxXml xml;
    if (xml.ReadFromBytes(bytes)) (void)xml.WriteToBytes();
    return 0;
}
