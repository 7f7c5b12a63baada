#pragma once
// The key derivation of the encrypted databases.

namespace qx::db {

// Key derivation rounds for every connection opened afterwards (0 keeps the library's default, the
// one every real database is made with). A database opens only with the rounds it was made with;
// fewer rounds serve throw-away databases, whose keys need no strength.
void setDefaultKdfIterations(int rounds);
int defaultKdfIterations();

// The keys derived from a passphrase so far in the process: a file's key is derived once for its
// salt, passphrase and rounds, and every further connection to it is keyed with that key.
int keysDerived();

}  // namespace qx::db
