// The library as the outside updater uses it: loaded by file name, its one export looked up
// by name, the report released with free().
#include "UpgradeFixture.h"

#include <dlfcn.h>

namespace {

using ExecTask = bool (*)(const char *, char **);

TEST_F(UpgradeFixture, OutsideCallerThroughDlopen) {
    void *lib = ::dlopen(QX_UPGRADE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    const auto exec = reinterpret_cast<ExecTask>(::dlsym(lib, "fi_ExecTask"));
    ASSERT_NE(exec, nullptr) << ::dlerror();
    // Only the export is visible.
    EXPECT_EQ(::dlsym(lib, "_ZN2qx7upgrade13SplitTaskLineERK10QByteArrayR5QListIS1_E"), nullptr);

    put(QStringLiteral("new/QX_Main.so"), "main v2");
    put(QStringLiteral("old.so"), "old");
    char *report = nullptr;
    EXPECT_FALSE(exec("FI_COPYFILE,new\\QX_Main.so,QX_Main.so\r\nFI_DELFILE,old.so\r\nFI_COPYFILE,x,../x\r\n"
                      "FI_SOMETHING",
                      &report));
    ASSERT_NE(report, nullptr);
    EXPECT_STREQ(report, "FI_COPYFILE,1\r\nFI_DELFILE,1\r\nFI_COPYFILE,0\r\nFI_SOMETHING,-1\r\n");
    std::free(report);
    EXPECT_EQ(read(QStringLiteral("QX_Main.so")), "main v2");
    EXPECT_FALSE(exists(QStringLiteral("old.so")));

    // No task text gives an empty report; no report variable runs nothing.
    report = reinterpret_cast<char *>(1);
    EXPECT_FALSE(exec(nullptr, &report));
    ASSERT_NE(report, nullptr);
    EXPECT_STREQ(report, "");
    std::free(report);
    put(QStringLiteral("keep.so"), "k");
    EXPECT_FALSE(exec("FI_DELFILE,keep.so", nullptr));
    EXPECT_TRUE(exists(QStringLiteral("keep.so")));

    ::dlclose(lib);
}

}  // namespace
