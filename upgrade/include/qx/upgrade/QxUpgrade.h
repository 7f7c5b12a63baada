#ifndef QX_UPGRADE_QXUPGRADE_H
#define QX_UPGRADE_QXUPGRADE_H
/*
 * QxUpgrade: the update task runner. The outside updater loads the library by name and calls
 * its one export, fi_ExecTask, with a text of task lines; the library runs them one after the
 * other and answers a report line per task.
 *
 * Task text: lines separated by CR, LF or CR LF; each line is a list of fields separated by
 * ","; field 0 is the task word (compared upper-cased, not trimmed):
 *   FI_COPYFILE,<source>,<target>   0 source missing, 1 copied, 2 copy failed or refused
 *   FI_DELFILE,<path>               0 file missing, 1 deleted, 2 deletion failed or refused
 *   FI_NEWFUNCTION                  repairs the saved annual-settlement workbooks (type A)
 *                                   under OutFile/: 1 every one saved, 2 a save failed or none
 *                                   found, 0 one could not be opened or an error occurred
 *   FI_UPDATE,<program>             hands over to <program>: always 0
 * A known word with another field count answers -2, any other word -1.
 *
 * Paths are relative to the program folder ("/" or "\" between elements); an absolute path,
 * a drive prefix, ".." or an empty element is refused, as is a path that reaches outside the
 * folder through a symbolic link.
 *
 * Report: per non-empty line, field 0 exactly as written, ",", the code in decimal, CR LF.
 * A task that raises an error ends the run: it gets no line and later lines do not run.
 *
 * Texts are NUL-terminated UTF-8. The report is allocated with malloc; the caller releases it
 * with free(). *report is set on every call (NULL only when no memory could be had); the old
 * value is not looked at. With report NULL nothing runs. The result is always false: the
 * outcome is in the report. Events worth a look (workbooks that could not be opened, refused
 * paths, failed starts) are appended to QxRenew.log in the program folder. No C++ exception
 * leaves the library and it shows nothing on the screen.
 */
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QX_UPGRADE_BUILD)
#define QXUPGRADE_API __attribute__((visibility("default")))
#else
#define QXUPGRADE_API
#endif

QXUPGRADE_API bool fi_ExecTask(const char *tasks, char **report);

#ifdef __cplusplus
}
#endif

#endif /* QX_UPGRADE_QXUPGRADE_H */
