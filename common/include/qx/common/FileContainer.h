#pragma once
// The declaration export's file container (".drg"): a count, then per member its GBK name, its
// size and its bytes as one zlib stream at level 9. Integers are 32-bit signed little-endian:
//
//   count N | N x ( name length L | name (L GBK bytes) | size S | zlib stream of the S bytes )
//
// There is no compressed length: the next member starts right after a stream's Adler-32 trailer.
#include "qx/Zip.h"

#include <QString>
#include <QStringList>

namespace qx::common::container {

// The step after each member is written (for db::saveStep).
inline constexpr const char *kStepMemberWritten = "container member written";

// Writes `files` (full paths, in order; member names are their file names) into `target`.
// The new container is written beside the target and replaces it in one rename, so that a failure
// or a kill leaves the old container whole; an empty list removes the target. On failure the
// answer is false and `error` says why. A member name must be a plain file name that GBK can hold;
// a member must be smaller than 2 GiB.
[[nodiscard]] bool pack(const QStringList &files, const QString &target, QString *error = nullptr);

// Unpacks every member of `source` into `folder` (made when missing); a member of an existing
// name is replaced. A member whose name would leave the folder, a truncated or damaged container
// answers false with `error` filled; members unpacked before it stay, the failing one is not
// written and nothing is written outside the folder.
// The member count, and the bytes unpacked (each member and all together, counted from the sizes
// the container declares before any is written), are bounded by the exchange's unpack limits
// (QxClient.ini [Exchange] MaxUnpackedEntries / MaxUnpackedBytes).
[[nodiscard]] bool unpack(const QString &source, const QString &folder, QString *error = nullptr);
// The same with the limits given.
[[nodiscard]] bool unpack(const QString &source, const QString &folder, const qx::zip::Limits &limits, QString *error = nullptr);

}  // namespace qx::common::container
