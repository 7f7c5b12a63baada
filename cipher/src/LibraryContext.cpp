#include "LibraryContext.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>

namespace qx::cipher {
namespace {

class Context {
public:
    Context() {
        // Initialise OpenSSL before this object is complete: its exit handler is then
        // registered first and runs after this destructor, never before it.
        OPENSSL_init_crypto(0, nullptr);
        ctx_ = OSSL_LIB_CTX_new();
        if (!ctx_) return;
        defaultProvider_ = OSSL_PROVIDER_load(ctx_, "default");
        legacyProvider_ = OSSL_PROVIDER_load(ctx_, "legacy");
    }
    ~Context() {
        if (legacyProvider_) OSSL_PROVIDER_unload(legacyProvider_);
        if (defaultProvider_) OSSL_PROVIDER_unload(defaultProvider_);
        if (ctx_) OSSL_LIB_CTX_free(ctx_);
    }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    OSSL_LIB_CTX *get() const { return defaultProvider_ ? ctx_ : nullptr; }
    bool legacy() const { return legacyProvider_ != nullptr; }

private:
    OSSL_LIB_CTX *ctx_ = nullptr;
    OSSL_PROVIDER *defaultProvider_ = nullptr;
    OSSL_PROVIDER *legacyProvider_ = nullptr;
};

Context &context() {
    static Context c;
    return c;
}

}  // namespace

OSSL_LIB_CTX *libraryContext() { return context().get(); }

bool legacyProviderLoaded() { return context().legacy(); }

}  // namespace qx::cipher
