/*
 * Gives each OpenSSL object type the library uses its own release call, so Owned<T> frees it with
 * the matching function when it goes out of scope. The call is chosen by overload on the pointer
 * type, so an Owned of a type with no operator() here fails to compile.
 */
#pragma once
// Owning pointers for the OpenSSL objects the library uses.
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/store.h>
#include <openssl/ui.h>
#include <openssl/x509.h>

#include <memory>

namespace qx::cipher {

struct OsslFree {
    // Frees the whole chain of BIOs, not just this one.
    void operator()(BIO *p) const { BIO_free_all(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(CMS_ContentInfo *p) const { CMS_ContentInfo_free(p); }
    void operator()(EVP_CIPHER *p) const { EVP_CIPHER_free(p); }
    void operator()(EVP_CIPHER_CTX *p) const { EVP_CIPHER_CTX_free(p); }
    void operator()(EVP_MD *p) const { EVP_MD_free(p); }
    void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); }
    void operator()(OSSL_STORE_CTX *p) const { OSSL_STORE_close(p); }
    void operator()(OSSL_STORE_INFO *p) const { OSSL_STORE_INFO_free(p); }
    void operator()(UI_METHOD *p) const { UI_destroy_method(p); }
    void operator()(STACK_OF(X509) *p) const { sk_X509_free(p); }  // the stack only, not its members
};

template <class T>
using Owned = std::unique_ptr<T, OsslFree>;

}  // namespace qx::cipher
