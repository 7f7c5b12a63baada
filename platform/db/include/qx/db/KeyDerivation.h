#pragma once
// The key derivation of the encrypted databases.

namespace qx::db {

// Key derivation rounds for every connection opened afterwards (0 keeps the library's default, the
// one every real database is made with). A database opens only with the rounds it was made with;
// fewer rounds serve throw-away databases, whose keys need no strength.
void setDefaultKdfIterations(int rounds);
int defaultKdfIterations();

}  // namespace qx::db
