#pragma once
#include <openssl/types.h>

namespace qx::cipher {

// The library's own OpenSSL library context, set up on first use: the default provider, and
// the legacy provider for single DES. Separate from the host's context, so neither the host's
// configuration nor its providers change what the library does. nullptr when it cannot be
// set up (the default provider is missing).
OSSL_LIB_CTX *libraryContext();

// Whether the legacy provider (single DES) is loaded in the library context.
bool legacyProviderLoaded();

}  // namespace qx::cipher
