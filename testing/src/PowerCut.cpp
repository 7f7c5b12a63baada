#include "qx/testing/PowerCut.h"

#include "qx/testing/SystemSyncs.h"

#include "qx/WriteFailure.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <sys/stat.h>

namespace qx::testing {

namespace {

ino_t inodeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QByteArray contentOf(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QString cleanPath(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

QString folderOf(const QString &path) { return QFileInfo(path).path(); }

}  // namespace

PowerCut::PowerCut(const QStringList &roots, std::function<QString()> told) : told_(std::move(told)) {
    for (const QString &root : roots) {
        roots_ << cleanPath(root);
        if (QFileInfo(roots_.back()).isDir()) startFolders_.insert(roots_.back());
        QDirIterator folders(roots_.back(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                             QDirIterator::Subdirectories);
        while (folders.hasNext()) startFolders_.insert(cleanPath(folders.next()));
        QDirIterator it(roots_.back(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = cleanPath(it.next());
            const ino_t inode = inodeOf(path);
            startFiles_[path] = inode;
            startBytes_[inode] = contentOf(path);
        }
    }
    forgetSystemSyncs();
    setFileCallObserver([this](const FileCall &call) { note(call.kind, call.path, call.to, call.offset, call.data); });
}

PowerCut::~PowerCut() { stop(); }

void PowerCut::stop() {
    if (!recording_) return;
    if (told_ && told_() != lastTold_) said(told_());
    recording_ = false;
    setFileCallObserver({});
}

void PowerCut::said(const QString &what) { said_.emplace_back(events_.size(), what); }

bool PowerCut::worthALook(size_t cut) const {
    if (cut == 0 || cut > events_.size()) return cut == 0;
    const int kind = events_[cut - 1].kind;
    return kind == FileCall::Write || kind == FileCall::Sync || kind == FileCall::FolderSync ||
           saidBefore(cut) != saidBefore(cut - 1);
}

bool PowerCut::holdsARoot(const QString &path) const {
    const QString clean = cleanPath(path);
    return std::any_of(roots_.begin(), roots_.end(), [&](const QString &root) { return folderOf(root) == clean; });
}

QString PowerCut::within(const QString &path) const {
    const QString clean = cleanPath(path);
    for (const QString &root : roots_)
        if (clean == root || clean.startsWith(root + QLatin1Char('/'))) return clean;
    return {};
}

void PowerCut::note(int kind, const QString &path, const QString &to, qint64 offset, const QByteArray &data) {
    if (!recording_) return;
    if (told_) {
        if (const QString now = told_(); now != lastTold_) {
            said(now);
            lastTold_ = now;
        }
    }
    Event e;
    e.kind = kind;
    e.path = within(path);
    // The sync of the folder that holds a root puts the root's own entry on the disk.
    if (e.path.isEmpty() && kind == FileCall::FolderSync && holdsARoot(path)) e.path = cleanPath(path);
    e.to = to.isEmpty() ? QString() : within(to);
    if (e.path.isEmpty() && e.to.isEmpty()) return;
    e.offset = offset;
    switch (kind) {
    case FileCall::Create:
    case FileCall::Truncate: e.inode = inodeOf(path); break;
    case FileCall::Write:
        e.inode = inodeOf(path);
        e.bytes = data;
        break;
    case FileCall::Sync:
        e.inode = inodeOf(path);
        e.bytes = contentOf(path);
        if (!takeSystemSync(path)) unmade_ << path;
        break;
    case FileCall::Rename:
        e.folder = QFileInfo(to).isDir() && !QFileInfo(to).isSymLink();
        e.exchange = e.folder && QFileInfo(path).isDir();
        break;
    case FileCall::FolderSync:
        if (!takeSystemSync(path)) unmade_ << path;
        for (const QFileInfo &f : QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            if (!within(f.filePath()).isEmpty()) e.entries.emplace_back(cleanPath(f.filePath()), inodeOf(f.filePath()));
        for (const QString &name : QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks))
            if (!within(e.path + QLatin1Char('/') + name).isEmpty()) e.folders << name;
        break;
    default: break;
    }
    events_.push_back(std::move(e));
}

QString PowerCut::saidBefore(size_t cut) const {
    QString last;
    for (const auto &[at, what] : said_)
        if (at <= cut) last = what;
    return last;
}

QString PowerCut::describe(size_t cut) const {
    static const char *const kinds[] = {"create", "write",  "truncate",    "sync",
                                        "folder sync", "rename", "remove", "make folder", "remove folder"};
    if (cut == 0) return QStringLiteral("before the first file call");
    const Event &e = events_.at(cut - 1);
    QString text = QStringLiteral("after call %1 of %2: %3 %4").arg(cut).arg(events_.size()).arg(QLatin1String(kinds[e.kind]), e.path);
    if (!e.to.isEmpty()) text += QStringLiteral(" -> ") + e.to;
    if (const QString told = saidBefore(cut); !told.isEmpty()) text += QStringLiteral(" (told: ") + told + QLatin1Char(')');
    return text;
}

void PowerCut::rebuild(size_t cut) const {
    if (recording_) throw std::logic_error("the folder is rebuilt only once the recording stopped");
    if (!unmade_.isEmpty())
        throw std::logic_error("the model was told of syncs the system never made: " + unmade_.join(QStringLiteral(", ")).toStdString());
    // A file is known by a number of its own: a file number the system gives again after a
    // removal is another file.
    int next = 0;
    std::map<ino_t, int> fileOf;
    std::map<int, QByteArray> onDisk;
    struct Torn {
        qint64 offset;
        QByteArray bytes;
    };
    std::map<int, Torn> torn;
    std::map<QString, int> entries;
    for (const auto &[name, inode] : startFiles_) {
        if (!fileOf.count(inode)) {
            fileOf[inode] = next;
            onDisk[next] = startBytes_.at(inode);
            ++next;
        }
        entries[name] = fileOf[inode];
    }
    // The folders the disk holds: a folder made, removed or renamed is so on the disk once the
    // folder it is an entry of was synced after it.
    std::set<QString> folders = startFolders_;
    // A file met for the first time was made unseen (by a temporary file's opening): nothing of
    // it is on the disk until it is synced.
    const auto idOf = [&](ino_t inode) {
        if (!fileOf.count(inode)) {
            fileOf[inode] = next;
            onDisk[next] = QByteArray();
            ++next;
        }
        return fileOf[inode];
    };
    // The names some call of the whole recording touched, or some folder's sync or move changed:
    // only those differ from one cut to another; the same for folders.
    std::set<QString> touched, touchedFolders;
    // The folder renames not yet on the disk: each is once the folder it went into is synced.
    struct Move {
        QString from, to;
        bool exchange;
    };
    std::vector<Move> pending;
    const auto under = [](const QString &path, const QString &folder) {
        return path == folder || path.startsWith(folder + QLatin1Char('/'));
    };
    // Where a path under `m.from` (or, exchanged, under `m.to`) lands after the move `m`; empty
    // for one under `m.to` that a plain rename replaces (a rename replaces only an empty folder).
    const auto movedPath = [&](const QString &name, const Move &m) {
        if (under(name, m.from)) return m.to + name.mid(m.from.size());
        if (m.exchange && under(name, m.to)) return m.from + name.mid(m.to.size());
        if (under(name, m.to)) return QString();
        return name;
    };
    const auto moveFiles = [&](const Move &m) {
        std::map<QString, int> now;
        for (const auto &[name, id] : entries) {
            const QString there = movedPath(name, m);
            if (there == name) {
                now[name] = id;
                continue;
            }
            touched.insert(name);
            if (there.isEmpty()) continue;
            touched.insert(there);
            now[there] = id;
        }
        entries = std::move(now);
        std::set<QString> nowFolders;
        for (const QString &folder : folders) {
            const QString there = movedPath(folder, m);
            if (there != folder) touchedFolders.insert(folder);
            if (there.isEmpty()) continue;
            touchedFolders.insert(there);
            nowFolders.insert(there);
        }
        folders = std::move(nowFolders);
    };
    // Takes the folder `gone` and all it holds off the disk.
    const auto dropFolder = [&](const QString &gone) {
        for (auto it = folders.begin(); it != folders.end();) {
            if (!under(*it, gone)) {
                ++it;
                continue;
            }
            touchedFolders.insert(*it);
            it = folders.erase(it);
        }
        for (auto it = entries.begin(); it != entries.end();) {
            if (!under(it->first, gone)) {
                ++it;
                continue;
            }
            touched.insert(it->first);
            it = entries.erase(it);
        }
    };
    std::map<QString, int> entriesAtCut;
    std::map<int, QByteArray> onDiskAtCut;
    std::map<int, Torn> tornAtCut;
    std::set<QString> foldersAtCut;
    for (size_t i = 0; i <= events_.size(); ++i) {
        if (i == cut || (i == events_.size() && cut > i)) {
            entriesAtCut = entries;
            onDiskAtCut = onDisk;
            tornAtCut = torn;
            foldersAtCut = folders;
        }
        if (i == events_.size()) break;
        const Event &e = events_[i];
        if (e.kind == FileCall::MakeFolder || e.kind == FileCall::RemoveFolder) {
            touchedFolders.insert(e.path);
            continue;
        }
        if (!e.path.isEmpty()) touched.insert(e.path);
        if (!e.to.isEmpty()) touched.insert(e.to);
        switch (e.kind) {
        case FileCall::Create:
            fileOf[e.inode] = next;
            onDisk[next] = QByteArray();
            ++next;
            break;
        case FileCall::Write: torn[idOf(e.inode)] = {e.offset, e.bytes}; break;
        case FileCall::Sync: {
            const int id = idOf(e.inode);
            onDisk[id] = e.bytes;
            torn.erase(id);
            break;
        }
        case FileCall::Rename:
            if (e.folder && !e.path.isEmpty() && !e.to.isEmpty()) pending.push_back({e.path, e.to, e.exchange});
            break;
        case FileCall::FolderSync: {
            for (auto m = pending.begin(); m != pending.end();) {
                if (folderOf(m->to) == e.path || (m->exchange && folderOf(m->from) == e.path)) {
                    moveFiles(*m);
                    m = pending.erase(m);
                } else {
                    ++m;
                }
            }
            // The folder synced, where the disk holds it: a move into its place still pending
            // leaves it under its former name.
            QString folder = e.path;
            for (auto m = pending.rbegin(); m != pending.rend(); ++m) {
                if (under(folder, m->to))
                    folder = m->from + folder.mid(m->to.size());
                else if (m->exchange && under(folder, m->from))
                    folder = m->to + folder.mid(m->from.size());
            }
            for (auto it = entries.begin(); it != entries.end();) {
                if (folderOf(it->first) != folder) {
                    ++it;
                    continue;
                }
                touched.insert(it->first);
                it = entries.erase(it);
            }
            for (const auto &[name, inode] : e.entries) {
                const QString there = folder + QLatin1Char('/') + QFileInfo(name).fileName();
                touched.insert(name);
                touched.insert(there);
                entries[there] = idOf(inode);
            }
            // Its folders: those it no longer holds are gone with all they hold (one renamed away
            // goes with its move), those it holds now are there.
            std::vector<QString> dropped;
            for (const QString &f : folders) {
                if (folderOf(f) != folder || e.folders.contains(QFileInfo(f).fileName())) continue;
                if (std::any_of(pending.begin(), pending.end(), [&](const Move &m) { return under(f, m.from) || (m.exchange && under(f, m.to)); }))
                    continue;
                dropped.push_back(f);
            }
            for (const QString &f : dropped) dropFolder(f);
            for (const QString &name : e.folders) {
                const QString there = folder + QLatin1Char('/') + name;
                touchedFolders.insert(there);
                folders.insert(there);
            }
            break;
        }
        default: break;
        }
    }
    entries = std::move(entriesAtCut);
    onDisk = std::move(onDiskAtCut);
    torn = std::move(tornAtCut);
    // A folder the disk holds: each folder above it (that some call touched) is there too.
    const auto onTheDisk = [&](const QString &folder) {
        for (QString f = folder; !f.isEmpty() && within(f) == f; f = folderOf(f)) {
            if (touchedFolders.count(f) && !foldersAtCut.count(f)) return false;
            if (folderOf(f) == f) break;
        }
        return true;
    };
    // The folders not on the disk go with all they hold.
    for (const QString &folder : touchedFolders) {
        if (onTheDisk(folder) || !QFileInfo(folder).isDir()) continue;
        if (!QDir(folder).removeRecursively()) throw std::runtime_error("cannot remove " + folder.toStdString());
    }
    for (const QString &name : touched) {
        const auto entry = entries.find(name);
        if (QFileInfo(name).isDir()) continue;  // a folder's name, or a folder the model keeps
        if (entry == entries.end() || !onTheDisk(folderOf(name))) {
            if (QFileInfo::exists(name) && !QFile::remove(name)) throw std::runtime_error("cannot remove " + name.toStdString());
            continue;
        }
        QByteArray bytes = onDisk[entry->second];
        if (const auto t = torn.find(entry->second); t != torn.end()) {
            const qint64 end = t->second.offset + t->second.bytes.size();
            if (bytes.size() < end) bytes.append(QByteArray(int(end - bytes.size()), '\0'));
            bytes.replace(int(t->second.offset), int(t->second.bytes.size()), t->second.bytes);
        }
        QDir().mkpath(folderOf(name));
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot rebuild " + name.toStdString());
    }
    // The folders on the disk that the work took away are there again (empty where nothing of
    // what they held was on the disk).
    for (const QString &folder : touchedFolders)
        if (foldersAtCut.count(folder) && onTheDisk(folder) && !QFileInfo(folder).isDir()) QDir().mkpath(folder);
}

}  // namespace qx::testing
