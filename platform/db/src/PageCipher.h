#pragma once
// How the pages of the encrypted databases are ciphered and authenticated.
//
// The library ciphers each page (AES-256-CBC) and signs it (HMAC-SHA1) through a provider it calls
// once a page. Its own provider makes and frees an OpenSSL context for the cipher and another for
// the signature at every page, sets the key up again each time, and under OpenSSL 3 looks each
// algorithm up again in the library's tables, under locks: with the pages of 1 KiB the databases
// are made with, that is most of what reading a page from the file costs beyond the read itself.
//
// The provider installed here does the same ciphering and signing, byte for byte (the files stay
// those the library and its own tools read and write), with the algorithms looked up once and a
// context for each direction and for the signature kept by each of the library's cipher contexts,
// set up again only when its key changes. It takes the place of the library's own where the
// library is the release it was written against (3.4.1), whose provider table it fills; with any
// other release the library's own provider stays, and nothing else changes.

namespace qx::db::detail {

// Installs the provider, once for the process, before the first database is keyed. The library
// drops a provider when its last keyed connection closes: the installation holds the library's
// cipher support active for the life of the process, so that it stays.
void usePageCipher();

// Whether the pages are ciphered by this provider (false: by the library's own).
bool pageCipherInUse();

// Which provider ciphers the connections keyed from now on: this one (where it could be installed)
// or the library's own.
void setPageCipher(bool ours);

}  // namespace qx::db::detail
