#pragma once
// The tasks of the update task runner and the loop that runs a task text.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace qx::upgrade {

// Task words and their codes.
inline constexpr char kCopyFile[] = "FI_COPYFILE";
inline constexpr char kDelFile[] = "FI_DELFILE";
inline constexpr char kNewFunction[] = "FI_NEWFUNCTION";
inline constexpr char kUpdate[] = "FI_UPDATE";
inline constexpr int kWrongFieldCount = -2;
inline constexpr int kUnknownTask = -1;

// The updater that the update task ends once the new program has been started.
inline constexpr char kUpdaterExeName[] = "QxRenewV2.05.exe";
// The version file in the program folder and the values the update task looks for and writes.
inline constexpr char kVersionFile[] = "CurrentVersion.ini";
inline constexpr char kVersionReady[] = "3000";
inline constexpr char kVersionDone[] = "3001";
// The saved annual-settlement workbooks of type A that the repair task works on.
inline constexpr char kRepairFileName[] = "51HJA.DAT";
inline constexpr char kRepairFolder[] = "OutFile";

// Runs every line of a task text and appends a report line per task to `report` (which is
// emptied first). A task that raises ends the run: it gets no report line, later lines do
// not run, the lines reported so far stay.
void ExecTasks(const QByteArray &tasks, QByteArray &report);

// Splits one line at every ","; an empty text before a comma is a field, an empty rest after
// the last comma is not. True when there is at least one field.
[[nodiscard]] bool SplitTaskLine(const QByteArray &line, QList<QByteArray> &fields);

// Runs the task the fields name and answers its code (-1 unknown word, -2 wrong field count).
int ExecTaskLine(const QList<QByteArray> &fields);

// The four tasks (paths relative to the program folder).
int CopyTaskFile(const QString &source, const QString &target);   // 0 missing, 1 copied, 2 failed
int DeleteTaskFile(const QString &path);                          // 0 missing, 1 deleted, 2 failed
int PatchHJATemplates();                                          // 1 all saved, 2 failed or none, 0 error
int RunUpdateTask(const QString &programFile);                    // always 0

// The paths of the entries named `name` (without regard to case) under `folder`. Real folders
// are walked (when `recursive`) and listed when so named (unless `filesOnly`); regular files are
// listed when so named; symbolic links and special files are neither walked nor listed. Entries
// are taken in name order, each folder's content right after the folder.
QStringList FindFilesByName(const QString &name, const QString &folder, bool filesOnly, bool recursive);
void CollectFilesByName(const QString &name, const QString &folder, bool filesOnly, bool recursive,
                        QStringList &found, int depth = 0);

}  // namespace qx::upgrade
