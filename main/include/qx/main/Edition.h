#pragma once
// The two editions of the main library: the full build, and the second build without network
// invoicing, real estate and the financial-industry statements. Both are built from the same
// shared sources; each edition's folder (main/edition/<name>/) defines what differs, starting with
// its identity below. Nothing switches between them at run time.
#include <QString>

namespace qx::main {

enum class Edition { Full, Second };

// The edition column of the navigation tables: which edition shows an entry.
enum class InEdition { Both, FullOnly, SecondOnly };

// Whether an entry with that edition column shows in `edition`.
[[nodiscard]] bool shownIn(InEdition entry, Edition edition);

// The edition this build of the library is (defined by the edition folder).
Edition currentEdition();

}  // namespace qx::main
