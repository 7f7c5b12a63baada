// What the second build leaves out is absent from its library, not hidden: none of its dynamic
// symbols (defined or needed from elsewhere) names a left-out unit or routine, and none of its
// needed libraries is the real-estate library, the key reader or the outside return library.
// Read from the built files; the full build's library must hold the same names, so that the
// check can fail.
#include <gtest/gtest.h>

#include <cxxabi.h>
#include <elf.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstring>
#include <memory>

namespace {

struct DynamicInfo {
    QStringList symbols;  // demangled
    QStringList needed;
    bool read = false;
};

QString demangle(const char *name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && d ? QString::fromUtf8(d.get()) : QString::fromUtf8(name);
}

// The dynamic symbol table and the DT_NEEDED entries of a 64-bit ELF shared library.
DynamicInfo readDynamic(const QString &path) {
    DynamicInfo info;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return info;
    const QByteArray bytes = f.readAll();
    const char *base = bytes.constData();
    const auto size = static_cast<size_t>(bytes.size());
    if (size < sizeof(Elf64_Ehdr) || std::memcmp(base, ELFMAG, SELFMAG) != 0 || base[EI_CLASS] != ELFCLASS64)
        return info;
    const auto *eh = reinterpret_cast<const Elf64_Ehdr *>(base);
    if (eh->e_shoff + size_t(eh->e_shnum) * sizeof(Elf64_Shdr) > size) return info;
    const auto *sh = reinterpret_cast<const Elf64_Shdr *>(base + eh->e_shoff);
    auto inside = [size](const Elf64_Shdr &s) { return s.sh_offset + s.sh_size <= size; };
    for (int i = 0; i < eh->e_shnum; ++i) {
        const Elf64_Shdr &s = sh[i];
        if ((s.sh_type != SHT_DYNSYM && s.sh_type != SHT_DYNAMIC) || !inside(s) || s.sh_link >= eh->e_shnum) continue;
        const Elf64_Shdr &strtab = sh[s.sh_link];
        if (!inside(strtab)) continue;
        const char *strings = base + strtab.sh_offset;
        auto text = [&](uint64_t off) { return off < strtab.sh_size ? strings + off : ""; };
        if (s.sh_type == SHT_DYNSYM) {
            const auto *sym = reinterpret_cast<const Elf64_Sym *>(base + s.sh_offset);
            for (size_t k = 1; k < s.sh_size / sizeof(Elf64_Sym); ++k) info.symbols << demangle(text(sym[k].st_name));
        } else {
            const auto *dyn = reinterpret_cast<const Elf64_Dyn *>(base + s.sh_offset);
            for (size_t k = 0; k < s.sh_size / sizeof(Elf64_Dyn) && dyn[k].d_tag != DT_NULL; ++k)
                if (dyn[k].d_tag == DT_NEEDED) info.needed << QString::fromUtf8(text(dyn[k].d_un.d_val));
        }
    }
    info.read = !info.symbols.isEmpty();
    return info;
}

// Names of what the second build leaves out, as they appear in the code.
const QStringList &leftOutNames() {
    static const QStringList names{
        // network-invoicing synchronisation, its login button and the key reader
        QStringLiteral("Tfm_PubDataSyn"), QStringLiteral("TPubDataSync"), QStringLiteral("runPubDataSyn"),
        QStringLiteral("TfrmMain::btn_SynKPDataClick"), QStringLiteral("qx::main::runNetSync"),
        QStringLiteral("readCertificateKeyTaxpayerId"), QStringLiteral("readTokenTaxpayerId"),
        QStringLiteral("PKCS11_"),
        // the exit-procedure list of the update message
        QStringLiteral("registerUpdaterAtExit"),
        // financial-industry statements and the real-estate cost wizard
        QStringLiteral("TFrm_Wizard_First_JRCWBB"), QStringLiteral("TFrm_Wizard_First_REALTYCOST"),
        QStringLiteral("TFram_WizardFirst_REALTYCOST"),
        // the export's folder choice
        QStringLiteral("TFrm_CurrentTransDataExp::btnSelectClick"),
        // invoice panel: hand-written invoices, network invoicing, real estate
        QStringLiteral("TFrm_InvoiceNav::handInvoiceClick"), QStringLiteral("TFrm_InvoiceNav::realMakeOutClick"),
        QStringLiteral("TFrm_InvoiceNav::realChargeOffClick"), QStringLiteral("TFrm_InvoiceNav::realDisableClick"),
        QStringLiteral("TFrm_InvoiceNav::realReprintClick"), QStringLiteral("TFrm_InvoiceNav::realStubClick"),
        QStringLiteral("TFrm_InvoiceNav::realPenaltyClick"), QStringLiteral("TFrm_InvoiceNav::buyerClick"),
        QStringLiteral("TFrm_InvoiceNav::realIssuedQueryClick"), QStringLiteral("TFrm_InvoiceNav::realItemQueryClick"),
        QStringLiteral("TFrm_InvoiceNav::realtyCostClick"),
        // declaration panel: business tax on the difference
        QStringLiteral("TFrm_Nav::cezsClick"), QStringLiteral("Get_CEZS_YSXMMC"),
        // the real-estate library and the exchange machinery of the shared services
        QStringLiteral("qx::realty::"), QStringLiteral("BaseReport"), QStringLiteral("getRrirIdHisData"),
        QStringLiteral("saveRealtyCost"), QStringLiteral("ExecSQLList"), QStringLiteral("IsExistHYXMFL"),
        QStringLiteral("f_SetNewaccount"), QStringLiteral("f_accountoutNoCheck")};
    return names;
}

// Libraries the second build must not need (by name part).
const QStringList &leftOutLibraries() {
    static const QStringList names{QStringLiteral("QX_REAL"), QStringLiteral("QxIdent"), QStringLiteral("QX_YYSSB"),
                                   QStringLiteral("libp11")};
    return names;
}

QStringList matching(const QStringList &items, const QString &part) {
    QStringList out;
    for (const QString &s : items)
        if (s.contains(part)) out << s;
    return out;
}

}  // namespace

TEST(SecondEditionLibrary, CarriesNoLeftOutNameAndNeedsNoLeftOutLibrary) {
    const DynamicInfo second = readDynamic(QStringLiteral(QX_SECOND_LIBRARY));
    ASSERT_TRUE(second.read) << QX_SECOND_LIBRARY;
    for (const QString &name : leftOutNames()) {
        const QStringList found = matching(second.symbols, name);
        EXPECT_TRUE(found.isEmpty()) << name.toStdString() << " in the second build: " << found.first().toStdString();
    }
    for (const QString &lib : leftOutLibraries())
        EXPECT_TRUE(matching(second.needed, lib).isEmpty()) << lib.toStdString() << " needed by the second build";
    // It is the main library, under the same name, with the shared shell.
    EXPECT_FALSE(matching(second.symbols, QStringLiteral("qx::main::TfrmMain::RzBitBtn1Click")).isEmpty());
    EXPECT_FALSE(matching(second.symbols, QStringLiteral("qx::main::TFrm_InvoiceNav::SetUserRight")).isEmpty());
}

TEST(SecondEditionLibrary, TheFullBuildHoldsWhatTheCheckLooksFor) {
    // Each left-out name the full build defines or needs, so the check above reads real names.
    const DynamicInfo full = readDynamic(QStringLiteral(QX_FULL_LIBRARY));
    ASSERT_TRUE(full.read) << QX_FULL_LIBRARY;
    for (const char *name : {"Tfm_PubDataSyn", "TfrmMain::btn_SynKPDataClick", "readCertificateKeyTaxpayerId",
                             "PKCS11_", "registerUpdaterAtExit", "TFrm_Wizard_First_JRCWBB",
                             "TFrm_CurrentTransDataExp::btnSelectClick", "TFrm_InvoiceNav::realMakeOutClick",
                             "TFrm_InvoiceNav::handInvoiceClick", "TFrm_Nav::cezsClick", "Get_CEZS_YSXMMC",
                             "qx::realty::", "BaseReport"})
        EXPECT_FALSE(matching(full.symbols, QString::fromLatin1(name)).isEmpty()) << name;
    EXPECT_FALSE(matching(full.needed, QStringLiteral("libp11")).isEmpty());
    EXPECT_FALSE(matching(full.needed, QStringLiteral("QX_REAL")).isEmpty());
}
