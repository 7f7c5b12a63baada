#include "PageCipher.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>

// The library's provider interface (its release 3.4.1): not in its public header, declared here as
// the library exports it.
extern "C" {
void sqlcipher_activate(void);
void *sqlcipher_malloc(int size);
int sqlcipher_register_provider(void *provider);
void *sqlcipher_get_provider(void);
}

namespace qx::db::detail {
namespace {

// The provider table of the library's release 3.4.1, in its order. Each cipher context of the
// library holds a copy of the table and a context of the provider's own (`ctx`).
struct ProviderTable {
    int (*activate)(void *ctx);
    int (*deactivate)(void *ctx);
    const char *(*get_provider_name)(void *ctx);
    int (*add_random)(void *ctx, void *buffer, int length);
    int (*random)(void *ctx, void *buffer, int length);
    int (*hmac)(void *ctx, unsigned char *key, int keySize, unsigned char *in, int inSize, unsigned char *in2,
                int in2Size, unsigned char *out);
    int (*kdf)(void *ctx, const unsigned char *pass, int passSize, unsigned char *salt, int saltSize, int rounds,
               int keySize, unsigned char *key);
    int (*cipher)(void *ctx, int mode, unsigned char *key, int keySize, unsigned char *iv, unsigned char *in,
                  int inSize, unsigned char *out);
    int (*set_cipher)(void *ctx, const char *name);
    const char *(*get_cipher)(void *ctx);
    int (*get_key_sz)(void *ctx);
    int (*get_iv_sz)(void *ctx);
    int (*get_block_sz)(void *ctx);
    int (*get_hmac_sz)(void *ctx);
    int (*ctx_copy)(void *target, void *source);
    int (*ctx_cmp)(void *a, void *b);
    int (*ctx_init)(void **ctx);
    int (*ctx_free)(void **ctx);
    int (*fips_status)(void *ctx);
    const char *(*get_provider_version)(void *ctx);
};
static_assert(sizeof(ProviderTable) == 160, "the library's provider table holds 20 entries");

constexpr char kRelease[] = "3.4.1";
constexpr int kEncrypt = 1;   // the library's mode for ciphering a page; 0 deciphers

// A keyed context: set up with `key` and kept while the key stays.
template <class Ctx>
struct Keyed {
    Ctx *ctx = nullptr;
    unsigned char key[EVP_MAX_KEY_LENGTH] = {};
    int keySize = -1;   // -1: not keyed
    bool holds(const unsigned char *k, int size) const {
        return keySize == size && CRYPTO_memcmp(key, k, size_t(size)) == 0;
    }
    void remember(const unsigned char *k, int size) {
        std::memcpy(key, k, size_t(size));
        keySize = size;
    }
    void forget() {
        OPENSSL_cleanse(key, sizeof key);
        keySize = -1;
    }
};

// The provider's context of one of the library's cipher contexts: the cipher it was set to, and a
// keyed context for ciphering, for deciphering and for signing. A cipher context serves one
// connection, which one thread uses at a time.
struct Context {
    const EVP_CIPHER *named = nullptr;   // the cipher by name, as the library's provider keeps it
    EVP_CIPHER *cipher = nullptr;        // its implementation, fetched once
    Keyed<EVP_CIPHER_CTX> encrypt, decrypt;
    Keyed<EVP_MAC_CTX> sign;

    void dropKeyed() {
        EVP_CIPHER_CTX_free(encrypt.ctx);
        EVP_CIPHER_CTX_free(decrypt.ctx);
        EVP_MAC_CTX_free(sign.ctx);
        encrypt.ctx = decrypt.ctx = nullptr;
        sign.ctx = nullptr;
        encrypt.forget();
        decrypt.forget();
        sign.forget();
    }
    // Takes `implementation` (one reference of it) as the cipher; the keyed contexts of the one
    // before go.
    void use(const EVP_CIPHER *byName, EVP_CIPHER *implementation) {
        dropKeyed();
        EVP_CIPHER_free(cipher);
        cipher = implementation;
        named = byName;
    }
    ~Context() { use(nullptr, nullptr); }
};

Context *of(void *ctx) { return static_cast<Context *>(ctx); }

EVP_MAC *hmacAlgorithm() {
    static EVP_MAC *const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

int setCipher(void *ctx, const char *name) {
    Context *c = of(ctx);
    const EVP_CIPHER *named = EVP_get_cipherbyname(name);
    if (!named) return SQLITE_ERROR;
    EVP_CIPHER *fetched = EVP_CIPHER_fetch(nullptr, EVP_CIPHER_get0_name(named), nullptr);
    if (!fetched) return SQLITE_ERROR;
    c->use(named, fetched);
    return SQLITE_OK;
}

const char *cipherName(void *ctx) { return of(ctx)->named ? EVP_CIPHER_get0_name(of(ctx)->named) : ""; }
int keySize(void *ctx) { return of(ctx)->named ? EVP_CIPHER_get_key_length(of(ctx)->named) : 0; }
int ivSize(void *ctx) { return of(ctx)->named ? EVP_CIPHER_get_iv_length(of(ctx)->named) : 0; }
int blockSize(void *ctx) { return of(ctx)->named ? EVP_CIPHER_get_block_size(of(ctx)->named) : 0; }
int hmacSize(void *) { return EVP_MD_get_size(EVP_sha1()); }

// One page ciphered or deciphered whole (no padding: a page is a whole number of blocks).
int cipherPage(void *ctx, int mode, unsigned char *key, int size, unsigned char *iv, unsigned char *in, int inSize,
               unsigned char *out) {
    Context *c = of(ctx);
    if (!c->cipher || size <= 0 || size > EVP_MAX_KEY_LENGTH || inSize < 0) return SQLITE_ERROR;
    const int enc = mode == kEncrypt ? 1 : 0;
    Keyed<EVP_CIPHER_CTX> &k = enc ? c->encrypt : c->decrypt;
    if (!k.ctx && !(k.ctx = EVP_CIPHER_CTX_new())) return SQLITE_NOMEM;
    if (k.holds(key, size)) {
        // The key stays set up: only the page's own IV is new.
        if (!EVP_CipherInit_ex2(k.ctx, nullptr, nullptr, iv, enc, nullptr)) return SQLITE_ERROR;
    } else {
        k.forget();
        // The context keeps its padding off from here on: a page is a whole number of blocks.
        if (!EVP_CipherInit_ex2(k.ctx, c->cipher, key, iv, enc, nullptr) || !EVP_CIPHER_CTX_set_padding(k.ctx, 0))
            return SQLITE_ERROR;
        k.remember(key, size);
    }
    int done = 0, last = 0;
    if (!EVP_CipherUpdate(k.ctx, out, &done, in, inSize) || !EVP_CipherFinal_ex(k.ctx, out + done, &last) ||
        done + last != inSize) {
        k.forget();
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

// The signature of a page: HMAC-SHA1 over the page and then its number.
int signPage(void *ctx, unsigned char *key, int size, unsigned char *in, int inSize, unsigned char *in2, int in2Size,
             unsigned char *out) {
    Context *c = of(ctx);
    if (!in || size < 0 || size > EVP_MAX_KEY_LENGTH) return SQLITE_ERROR;
    Keyed<EVP_MAC_CTX> &k = c->sign;
    if (!k.ctx) {
        if (!hmacAlgorithm() || !(k.ctx = EVP_MAC_CTX_new(hmacAlgorithm()))) return SQLITE_NOMEM;
    }
    if (k.holds(key, size)) {
        if (!EVP_MAC_init(k.ctx, nullptr, 0, nullptr)) return SQLITE_ERROR;
    } else {
        k.forget();
        char digest[] = "SHA1";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
        if (!EVP_MAC_init(k.ctx, key, size_t(size), params)) return SQLITE_ERROR;
        k.remember(key, size);
    }
    size_t written = 0;
    if (!EVP_MAC_update(k.ctx, in, size_t(inSize)) || !EVP_MAC_update(k.ctx, in2, size_t(in2Size)) ||
        !EVP_MAC_final(k.ctx, out, &written, size_t(EVP_MAX_MD_SIZE)) || int(written) != hmacSize(ctx)) {
        k.forget();
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

int deriveKey(void *, const unsigned char *pass, int passSize, unsigned char *salt, int saltSize, int rounds,
              int size, unsigned char *key) {
    return PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char *>(pass), passSize, salt, saltSize, rounds, size, key) == 1
               ? SQLITE_OK
               : SQLITE_ERROR;
}

int randomBytes(void *, void *buffer, int length) {
    return RAND_bytes(static_cast<unsigned char *>(buffer), length) == 1 ? SQLITE_OK : SQLITE_ERROR;
}
int addRandom(void *, void *buffer, int length) {
    RAND_add(buffer, length, 0);
    return SQLITE_OK;
}

// The library copies one cipher context into another (its reading context into its writing one):
// the cipher goes over; the copy's keyed contexts are set up at its first page.
int copyContext(void *target, void *source) {
    Context *t = of(target), *s = of(source);
    if (t == s) return SQLITE_OK;
    if (s->cipher && !EVP_CIPHER_up_ref(s->cipher)) return SQLITE_ERROR;
    t->use(s->named, s->cipher);
    return SQLITE_OK;
}
// 1 when both use the same cipher, as the library's provider answers.
int compareContexts(void *a, void *b) { return of(a)->named == of(b)->named ? 1 : 0; }

int newContext(void **ctx) {
    *ctx = new (std::nothrow) Context;
    return *ctx ? SQLITE_OK : SQLITE_NOMEM;
}
int freeContext(void **ctx) {
    delete of(*ctx);
    *ctx = nullptr;
    return SQLITE_OK;
}

std::atomic<bool> gInUse{false};
ProviderTable gLibrarys{}, gOurs{};   // the two tables, once installed
bool gInstalled = false;

// Registers a copy of `t` as the provider of the connections keyed from now on (the library frees
// the one it replaces; each cipher context keeps its own copy).
bool registerTable(const ProviderTable &t) {
    auto *table = static_cast<ProviderTable *>(sqlcipher_malloc(int(sizeof(ProviderTable))));
    if (!table) return false;
    std::memcpy(table, &t, sizeof(ProviderTable));
    sqlcipher_register_provider(table);
    return true;
}

// Whether the library linked is the release whose provider table is declared above, as the
// library names itself.
bool knownRelease() {
    sqlite3 *db = nullptr;
    bool known = false;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        sqlite3_exec(
            db, "PRAGMA cipher_version",
            [](void *out, int n, char **values, char **) {
                *static_cast<bool *>(out) = n > 0 && values[0] && std::strcmp(values[0], kRelease) == 0;
                return 0;
            },
            &known, nullptr);
    sqlite3_close(db);
    return known;
}

void install() {
    if (!knownRelease() || !hmacAlgorithm()) return;
    // Held for the life of the process: the library never drops the provider registered below.
    sqlcipher_activate();
    const auto *own = static_cast<const ProviderTable *>(sqlcipher_get_provider());
    if (!own) return;
    gLibrarys = *own;
    // The library's own name, version and set-up entries stay; everything that ciphers, signs or
    // keeps a context is this provider's.
    ProviderTable *table = &gOurs;
    *table = *own;
    table->add_random = addRandom;
    table->random = randomBytes;
    table->hmac = signPage;
    table->kdf = deriveKey;
    table->cipher = cipherPage;
    table->set_cipher = setCipher;
    table->get_cipher = cipherName;
    table->get_key_sz = keySize;
    table->get_iv_sz = ivSize;
    table->get_block_sz = blockSize;
    table->get_hmac_sz = hmacSize;
    table->ctx_copy = copyContext;
    table->ctx_cmp = compareContexts;
    table->ctx_init = newContext;
    table->ctx_free = freeContext;
    gInstalled = registerTable(gOurs);
    gInUse = gInstalled;
}

}  // namespace

void usePageCipher() {
    static std::once_flag once;
    std::call_once(once, install);
}

bool pageCipherInUse() { return gInUse.load(); }

void setPageCipher(bool ours) {
    usePageCipher();
    if (!gInstalled || ours == gInUse.load()) return;
    if (registerTable(ours ? gOurs : gLibrarys)) gInUse = ours;
}

}  // namespace qx::db::detail
