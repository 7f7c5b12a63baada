#include "U_CellBB.h"

#include "TaskManager.h"
#include "TaskPaths.h"
#include "UpgradeLog.h"

#include "qx/FileUtil.h"
#include "qx/IniFile.h"
#include "qx/ProgramFolder.h"
#include "qx/Settings.h"
#include "qx/cell/Style.h"
#include "qx/cell/Workbook.h"
#include "qx/ReadBounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::upgrade {
namespace {

// Lines of a task text: CR, LF and CR LF each end a line; a last line without a break counts.
QList<QByteArray> SplitLines(const QByteArray &text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines << text.mid(start, i - start);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

// Blanks and control characters off both ends (multi-byte characters are never touched: all
// their bytes lie above the ASCII range).
QByteArray TrimField(const QByteArray &field) {
    qsizetype b = 0, e = field.size();
    while (b < e && static_cast<unsigned char>(field[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(field[e - 1]) <= ' ') --e;
    return field.mid(b, e - b);
}

// Task words are compared upper-cased in ASCII only, whatever the text's encoding.
QByteArray AsciiUpper(QByteArray s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

QString Text(const QByteArray &field) { return QString::fromUtf8(field); }

void LogRefused(const char *task, const QString &path) {
    WriteLog(QStringLiteral("%1: path refused, it leaves the program folder: %2").arg(QLatin1String(task), path));
}

// The cause of a system error number in the operator's words; one none of the causes names is a
// failure of the medium.
QString CauseWords(int systemError) {
    const qx::WriteCause cause = qx::causeOfErrno(systemError);
    return qx::causeText(cause == qx::WriteCause::None ? qx::WriteCause::DeviceError : cause);
}

// Copies `from` over `to` through a temporary file beside `to` and a rename, so that `to` is
// either the old file or the whole new one; the copy keeps the source's permission bits. A failure
// leaves its cause in `error`, in the operator's words.
bool CopyOver(const QString &from, const QString &to, QString *error) {
    qx::FileReader in(from);
    if (!in.open()) {
        *error = qx::causeText(qx::lastWriteCause());
        return false;
    }
    // The file opened is the one copied: a regular file (no device or pipe, which holds no file
    // to copy), whose permission bits the copy takes.
    struct stat st;
    if (::fstat(static_cast<QFile &>(in.device()).handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = qx::causeText(qx::WriteCause::NoFile);
        return false;
    }
    QByteArray tmp = QFile::encodeName(QFileInfo(to).absolutePath() + QStringLiteral("/.qxupgrade-XXXXXX"));
    const int out = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (out < 0) {
        *error = CauseWords(errno);
        return false;
    }
    int failure = 0;
    char buf[1 << 16];
    for (;;) {
        const qint64 n = in.read(buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            *error = qx::causeText(qx::lastWriteCause());
            failure = EIO;
            break;
        }
        for (qint64 done = 0; done < n && !failure;) {
            const ssize_t w = ::write(out, buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) failure = errno;
            else done += w;
        }
        if (failure) break;
    }
    if (!failure && ::fchmod(out, st.st_mode & 07777) != 0) failure = errno;
    if (!failure && ::fsync(out) != 0) failure = errno;
    if (::close(out) != 0 && !failure) failure = errno;
    bool ok = !failure && qx::renameFile(QFile::decodeName(tmp), to);
    if (!ok) {
        if (error->isEmpty()) *error = failure ? CauseWords(failure) : qx::causeText(qx::lastWriteCause());
        (void)::unlink(tmp.constData());  // dropped: the copy has failed and says so; the temporary copy takes no file's place
    }
    return ok;
}

// Sets `key` of `section` in an INI text, keeping every other byte: each line of that key in
// that section is rewritten; when the key is not there it is added under the section (the
// section is appended when missing).
QByteArray SetIniValue(const QByteArray &data, const QByteArray &section, const QByteArray &key,
                       const QByteArray &value) {
    const QByteArray eol = data.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    const QList<QByteArray> lines = SplitLines(data);
    const QByteArray wantedSection = AsciiUpper(section), wantedKey = AsciiUpper(key);
    QByteArray out;
    bool inSection = false, written = false;
    qsizetype headerEnd = -1;   // where the first header of the section ends in `out`
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        QByteArray bare = line.trimmed();
        if (i == 0 && bare.startsWith("\xEF\xBB\xBF")) bare = bare.mid(3).trimmed();
        if (bare.startsWith('[') && bare.contains(']')) {
            inSection = AsciiUpper(bare.mid(1, bare.indexOf(']') - 1).trimmed()) == wantedSection;
            out += line + eol;
            if (inSection && headerEnd < 0) headerEnd = out.size();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (inSection && eq > 0 && AsciiUpper(line.left(eq).trimmed()) == wantedKey) {
            line = line.left(eq + 1) + value;
            written = true;
        }
        out += line + eol;
    }
    if (!written) {
        if (headerEnd >= 0) {
            out.insert(headerEnd, key + '=' + value + eol);
        } else {
            if (!out.isEmpty() && !out.endsWith('\n')) out += eol;
            out += '[' + section + ']' + eol + key + '=' + value + eol;
        }
    }
    return out;
}

// Lets the cells of the repair take values of any sign: cell (6,16) of the main table (sheet 0)
// and columns 8 and 9 of rows 9 to 26 of schedule 9 (sheet 13). False when the workbook lacks
// one of them (it is then not the workbook this repair is for).
bool AllowAnySign(qx::cell::Workbook &book) {
    using qx::cell::SignRule::AnySign;
    if (!book.validSheet(13)) return false;
    bool ok = book.setCurrentSheet(0);
    ok = book.setCellMinus(6, 16, 0, AnySign) && ok;
    ok = book.setCurrentSheet(13) && ok;
    for (int row = 9; row <= 26; ++row)
        for (int col = 8; col <= 9; ++col) ok = book.setCellMinus(col, row, 13, AnySign) && ok;
    return ok;
}

}  // namespace

bool SplitTaskLine(const QByteArray &line, QList<QByteArray> &fields) {
    fields.clear();
    QByteArray rest = line;
    for (qsizetype comma = rest.indexOf(','); comma >= 0; comma = rest.indexOf(',')) {
        fields << rest.left(comma);
        rest = rest.mid(comma + 1);
    }
    if (!rest.isEmpty()) fields << rest;
    return !fields.isEmpty();
}

int ExecTaskLine(const QList<QByteArray> &fields) {
    const QByteArray word = AsciiUpper(fields.value(0));
    if (word == kCopyFile) {
        if (fields.size() != 3) return kWrongFieldCount;
        return CopyTaskFile(Text(TrimField(fields[1])), Text(TrimField(fields[2])));
    }
    if (word == kDelFile) {
        if (fields.size() != 2) return kWrongFieldCount;
        return DeleteTaskFile(Text(TrimField(fields[1])));
    }
    if (word == kNewFunction) {
        if (fields.size() != 1) return kWrongFieldCount;
        return PatchHJATemplates();
    }
    if (word == kUpdate) {
        if (fields.size() != 2) return kWrongFieldCount;
        return RunUpdateTask(Text(fields[1]));   // the program name is taken as written
    }
    return kUnknownTask;
}

void ExecTasks(const QByteArray &tasks, QByteArray &report) {
    report.clear();
    QList<QByteArray> fields;
    for (const QByteArray &line : SplitLines(tasks)) {
        if (!SplitTaskLine(line, fields)) continue;
        int code = 0;
        try {
            code = ExecTaskLine(fields);
        } catch (...) {
            // caught: the failing task gets no line in the report, which says it failed, and the later ones do not run
            return;   // the failing task gets no line and the later ones do not run
        }
        report += fields[0] + ',' + QByteArray::number(code) + "\r\n";
    }
}

int CopyTaskFile(const QString &source, const QString &target) {
    if (source.isEmpty()) return 0;   // no source named: nothing to copy
    const std::optional<QString> from = TaskPath(source, true);
    if (!from) {
        LogRefused(kCopyFile, source);
        return 2;
    }
    if (!QFileInfo(*from).isFile()) return 0;
    const std::optional<QString> to = TaskPath(target, false);
    if (!to) {
        LogRefused(kCopyFile, target);
        return 2;
    }
    const QString folder = QFileInfo(*to).absolutePath();
    if (!makePath(folder)) {
        WriteLog(QStringLiteral("%1: cannot make the folder %2: %3")
                     .arg(QLatin1String(kCopyFile), RelativeToProgram(folder), causeText(lastWriteCause())));
        return 2;
    }
    QString error;
    if (!CopyOver(*from, *to, &error)) {
        WriteLog(QStringLiteral("%1: %2 -> %3 failed: %4")
                     .arg(QLatin1String(kCopyFile), RelativeToProgram(*from), RelativeToProgram(*to), error));
        return 2;
    }
    return 1;
}

int DeleteTaskFile(const QString &path) {
    try {
        if (path.isEmpty()) return 0;   // no file named: nothing to delete
        const std::optional<QString> file = TaskPath(path, false);
        if (!file) {
            LogRefused(kDelFile, path);
            return 2;
        }
        if (!QFileInfo(*file).isFile()) return 0;
        if (::unlink(QFile::encodeName(*file).constData()) == 0) return 1;
        WriteLog(QStringLiteral("%1: %2 failed: %3")
                     .arg(QLatin1String(kDelFile), RelativeToProgram(*file), CauseWords(errno)));
        return 2;
    } catch (...) {
        // caught: 2 is the task's failure code, which the report hands back
        return 2;
    }
}

int RunUpdateTask(const QString &programFile) {
    const QString versionPath = qx::programFolder() + QLatin1Char('/') + QLatin1String(kVersionFile);
    QByteArray versionText;
    if (!QFileInfo(versionPath).isFile() || !qx::readFile(versionPath, qx::bounds::VersionFile, versionText)) return 0;
    qx::IniFile version;
    // A version file that does not parse says no ready version, as one that cannot be read.
    if (!version.loadData(versionText)) return 0;
    if (version.value(QStringLiteral("CurrentVersion"), QStringLiteral("value")) != QLatin1String(kVersionReady))
        return 0;

    // The program is checked before anything changes: a refused name leaves the version and
    // the running updater as they are.
    const std::optional<QString> program = TaskPath(programFile, true);
    if (!program) {
        LogRefused(kUpdate, programFile);
        return 0;
    }
    QString error;
    if (!qx::writeFileAtomic(versionPath, SetIniValue(versionText, "CurrentVersion", "value", kVersionDone), &error))
        WriteLog(QStringLiteral("%1: cannot write %2: %3").arg(QLatin1String(kUpdate), QLatin1String(kVersionFile), error));

    if (!QProcess::startDetached(*program, {}))
        WriteLog(QStringLiteral("%1: cannot start %2").arg(QLatin1String(kUpdate), RelativeToProgram(*program)));

    const QString updater = QLatin1String(kUpdaterExeName);
    if (FindProcessByExeName(updater)) KillProcessByExeName(updater);
    return 0;
}

void CollectFilesByName(const QString &name, const QString &folder, bool filesOnly, bool recursive,
                        QStringList &found, int depth) {
    constexpr int kMaxDepth = 64;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink()) continue;   // a link may lead out of the program folder
        const bool named = entry.fileName().compare(name, Qt::CaseInsensitive) == 0;
        const QString path = folder + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (named && !filesOnly) found << path;
            if (recursive && depth < kMaxDepth) CollectFilesByName(name, path, filesOnly, recursive, found, depth + 1);
        } else if (named && entry.isFile()) {
            found << path;
        }
    }
}

QStringList FindFilesByName(const QString &name, const QString &folder, bool filesOnly, bool recursive) {
    QStringList found;
    CollectFilesByName(name, folder, filesOnly, recursive, found);
    return found;
}

int PatchHJATemplates() {
    // The workbook model stands in for the sheet control of the never-shown form: nothing of
    // this task needs a screen.
    qx::cell::Workbook cell;
    int result = 2;
    try {
        const QStringList files = FindFilesByName(QLatin1String(kRepairFileName),
                                                  qx::programFolder() + QLatin1Char('/') + QLatin1String(kRepairFolder),
                                                  true, true);
        if (!files.isEmpty()) {
            const QString password = qx::Settings::secret(QStringLiteral("Templates"), QStringLiteral("TemplatePassword"));
            bool allSaved = true;
            for (const QString &path : files) {
                if (cell.fileName().isEmpty()) {
                    const int opened = cell.openFile(path, password);
                    if (opened != qx::cell::OpenCode::Opened) {
                        // The remaining workbooks stay as they are; those done stay repaired.
                        WriteLog(QStringLiteral("加载数据模板错误【%1】 (%2)").arg(opened).arg(RelativeToProgram(path)));
                        cell.closeFile();
                        return 0;
                    }
                }
                if (!AllowAnySign(cell)) {
                    WriteLog(QStringLiteral("%1: %2 is not an annual-settlement workbook of type A; left unchanged")
                                 .arg(QLatin1String(kNewFunction), RelativeToProgram(path)));
                    allSaved = false;
                } else if (cell.saveFile(path) != qx::cell::SaveCode::Saved) {
                    WriteLog(QStringLiteral("%1: cannot save %2").arg(QLatin1String(kNewFunction), RelativeToProgram(path)));
                    allSaved = false;
                }
                cell.closeFile();
            }
            // One workbook left unrepaired makes the whole task a failure, wherever it came in
            // the walk.
            result = allSaved ? 1 : 2;
        }
    } catch (const std::exception &e) {
        // caught: the task fails (0) and its error is written to the update log
        WriteLog(QStringLiteral("Error in DLLForm:") + QString::fromUtf8(e.what()));
        result = 0;
    } catch (...) {
        // caught: the task fails (0) and its error is written to the update log
        WriteLog(QStringLiteral("Error in DLLForm:unknown error"));
        result = 0;
    }
    cell.closeFile();
    return result;
}

}  // namespace qx::upgrade
