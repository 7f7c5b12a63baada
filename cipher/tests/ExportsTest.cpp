// The shipped library loaded by name, as an outside host loads it.
#include "CipherTestSupport.h"

#include <dlfcn.h>

using namespace cipher_test;

namespace {

// Loads the library by dlopen as an outside host does and closes it when destroyed; RTLD_LOCAL
// keeps its symbols out of the global scope, so every lookup goes through this handle.
class LoadedLibrary {
public:
    // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather than
    // at the first call.
    LoadedLibrary() : handle_(dlopen(QX_CIPHER_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedLibrary() {
        if (handle_) dlclose(handle_);
    }
    bool loaded() const { return handle_ != nullptr; }
    template <class F>
    F get(const char *name) const {
        // A name that is not exported gives a null pointer.
        return reinterpret_cast<F>(dlsym(handle_, name));
    }
    void *raw(const char *name) const { return dlsym(handle_, name); }

private:
    void *handle_;
};

using FileFn = int (*)(const char *, const char *);
using TextFn = const char *(*)(const char *);
using SetNoticeFn = void (*)(QxCipherNoticeFn, void *);

// Fits QxCipherNoticeFn, with the context being the vector that collects each step name.
void collect(const char *text, void *list) { static_cast<std::vector<std::string> *>(list)->emplace_back(text); }

}  // namespace

TEST_F(CipherTest, TheLibraryExportsItsFunctionsByNameAndNothingElse) {
    LoadedLibrary lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    for (const char *name : {"Encrypt", "Decrypt", "VerifySign", "VerifySignforOCX", "Hash", "encode", "decode",
                             "Encrypt1", "Decrypt1", "NewEncrypt", "NewDecrypt", "NewEncrypt1", "NewDecrypt1",
                             "EncryptStr", "HashStr", "VerifyStr", "VerifyHashStr", "QxCipherSetNotice"})
        EXPECT_NE(lib.raw(name), nullptr) << name;
    // The library's inner functions stay inside it.
    for (const char *name : {"_ZN2qx6cipher10encodeTextERK10QByteArray", "_ZN2qx6cipher14libraryContextEv"})
        EXPECT_EQ(lib.raw(name), nullptr) << name;
}

TEST_F(CipherTest, AHostCallsTheLoadedLibrary) {
    LoadedLibrary lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    const auto enc = lib.get<TextFn>("encode"), dec = lib.get<TextFn>("decode");
    const auto newEnc = lib.get<TextFn>("NewEncrypt"), newDec = lib.get<TextFn>("NewDecrypt");
    const auto verifyStr = lib.get<TextFn>("VerifyStr");
    const auto encrypt = lib.get<FileFn>("Encrypt"), decrypt = lib.get<FileFn>("Decrypt");
    const auto setNotice = lib.get<SetNoticeFn>("QxCipherSetNotice");

    // A text result stays as it was while other exports run.
    const char *barcode = newEnc("12345678");
    const std::string form = enc("answer text");
    EXPECT_STREQ(barcode, "*GSDL05Ic+GKlo7ugKmIbuQ==");
    EXPECT_STREQ(dec(form.c_str()), "answer text");
    EXPECT_STREQ(newDec(barcode), "12345678");

    const QByteArray data = "signed|answer";
    // The data itself holds a bar, yet the answer is all of it, so the text splits at its first
    // bar.
    EXPECT_STREQ(verifyStr((bureau().signText(data) + '|' + data).constData()), "signed|answer");

    write(path("plain"), "file content");
    ASSERT_EQ(encrypt(path("plain"), path("env")), 0);
    ASSERT_EQ(decrypt(path("env"), path("out")), 0);
    EXPECT_EQ(readAll(path("out")), "file content");

    std::vector<std::string> heard;
    setNotice(&collect, &heard);
    // A text too short for the key fails at ImportKey, which the registered callback hears.
    EXPECT_STREQ(dec("too short"), "NG");
    setNotice(nullptr, nullptr);
    // With the callback removed the same failure goes unheard, so heard keeps one entry.
    EXPECT_STREQ(dec("too short"), "NG");
    EXPECT_EQ(heard, std::vector<std::string>{"ImportKey"});
}
