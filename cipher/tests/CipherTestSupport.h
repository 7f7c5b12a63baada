#pragma once
// Shared set-up of the cipher tests: a fresh program folder with the development bureau
// certificates, a recorder of the library's notices, and file helpers.
#include "FaultInjection.h"
#include "qx/ReadBounds.h"
#include "qx/FileUtil.h"
#include "qx/certgen/CertGen.h"
#include "qx/cipher/QxCipher.h"
#include "qx/testing/ProgramFolderFixture.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cipher_test {

class NoticeRecorder {
public:
    NoticeRecorder() { QxCipherSetNotice(&NoticeRecorder::record, this); }
    ~NoticeRecorder() { QxCipherSetNotice(nullptr, nullptr); }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(notices_);
        return out;
    }

private:
    static void record(const char *text, void *self) { static_cast<NoticeRecorder *>(self)->notices_.emplace_back(text); }
    std::vector<std::string> notices_;
};

class CipherTest : public qx::testing::ProgramFolderFixture {
protected:
    CipherTest() : ProgramFolderFixture(qx::testing::FolderSetup().withCertificates()) {}
    void TearDown() override {
        qx::cipher::fault::inject(qx::cipher::fault::Step::None);
        ProgramFolderFixture::TearDown();
    }

    // A path in the program folder, as the byte string the C interface takes.
    struct Path {
        QByteArray bytes;
        operator const char *() const { return bytes.constData(); }
    };
    Path path(const char *name) const { return {QFile::encodeName(folder->file(QLatin1String(name)))}; }

    static QByteArray readAll(const Path &p) {
        QByteArray data;
        return qx::readFile(QFile::decodeName(p.bytes), qx::bounds::StagedFile, data) ? data : QByteArray("<missing>");
    }
    static void write(const Path &p, const QByteArray &data) {
        ASSERT_TRUE(qx::writeFileAtomic(QFile::decodeName(p.bytes), data));
    }
    static bool exists(const Path &p) { return QFile::exists(QFile::decodeName(p.bytes)); }

    static qx::certgen::Bureau bureau() { return qx::certgen::Bureau(qx::certgen::devIdentity()); }

    NoticeRecorder notices;
};

// Printable bytes (no NUL), reproducible.
inline QByteArray sampleText(int length, int seed = 1) {
    QByteArray t(length, Qt::Uninitialized);
    unsigned v = unsigned(seed) * 2654435761u;
    for (int i = 0; i < length; ++i) {
        v = v * 1103515245u + 12345u;
        t[i] = char(0x21 + (v >> 16) % 0x5e);
    }
    return t;
}

}  // namespace cipher_test
