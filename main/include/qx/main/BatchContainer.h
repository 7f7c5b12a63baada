#pragma once
// The container of an exported batch and the batch's mark, saved together.
#include <QString>
#include <QStringList>

namespace qx::main {

// Writes the container of a batch's files to `target` and marks the batch exported (unless it
// was exported before), as one save (db::PendingSave): the container is staged beside the target,
// the mark and the record of the staged container commit together, then the container takes its
// place. A kill before the commit leaves the batch open and the old container (the next export
// repairs it); a kill after it leaves the batch marked and the container put in place when the
// data are opened again. A container that cannot take its place fails the export and the batch
// goes back to not exported; so does the batch of an earlier export whose container never landed
// when this one supersedes it. False when the container could not be written or put in place, or
// the mark did not hold.
[[nodiscard]] bool saveBatchContainer(const QStringList &files, const QString &target, const QString &qybh, const QString &batchId,
                        const QString &userId);

}  // namespace qx::main
