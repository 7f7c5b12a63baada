#include "qx/testing/PowerCut.h"

#include "qx/WriteFailure.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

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
        QDirIterator it(roots_.back(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = cleanPath(it.next());
            const ino_t inode = inodeOf(path);
            startFiles_[path] = inode;
            startBytes_[inode] = contentOf(path);
        }
    }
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
        break;
    case FileCall::Rename:
        e.folder = QFileInfo(to).isDir() && !QFileInfo(to).isSymLink();
        e.exchange = e.folder && QFileInfo(path).isDir();
        break;
    case FileCall::FolderSync:
        for (const QFileInfo &f : QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            e.entries.emplace_back(cleanPath(f.filePath()), inodeOf(f.filePath()));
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
    static const char *const kinds[] = {"create", "write", "truncate", "sync", "folder sync", "rename", "remove"};
    if (cut == 0) return QStringLiteral("before the first file call");
    const Event &e = events_.at(cut - 1);
    QString text = QStringLiteral("after call %1 of %2: %3 %4").arg(cut).arg(events_.size()).arg(QLatin1String(kinds[e.kind]), e.path);
    if (!e.to.isEmpty()) text += QStringLiteral(" -> ") + e.to;
    if (const QString told = saidBefore(cut); !told.isEmpty()) text += QStringLiteral(" (told: ") + told + QLatin1Char(')');
    return text;
}

void PowerCut::rebuild(size_t cut) const {
    if (recording_) throw std::logic_error("the folder is rebuilt only once the recording stopped");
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
    // only those differ from one cut to another.
    std::set<QString> touched;
    // The folder renames not yet on the disk: each is once the folder it went into is synced.
    struct Move {
        QString from, to;
        bool exchange;
    };
    std::vector<Move> pending;
    const auto under = [](const QString &path, const QString &folder) {
        return path == folder || path.startsWith(folder + QLatin1Char('/'));
    };
    // The folders renamed away (and not back) on the disk: gone from their place.
    std::set<QString> gone;
    const auto moveFiles = [&](const Move &m) {
        if (!m.exchange) {
            gone.insert(m.from);
            gone.erase(m.to);
        }
        std::map<QString, int> now;
        for (const auto &[name, id] : entries) {
            QString there = name;
            if (under(name, m.from))
                there = m.to + name.mid(m.from.size());
            else if (m.exchange && under(name, m.to))
                there = m.from + name.mid(m.to.size());
            else if (under(name, m.to))
                there.clear();  // a rename replaces only an empty folder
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
    };
    std::map<QString, int> entriesAtCut;
    std::map<int, QByteArray> onDiskAtCut;
    std::map<int, Torn> tornAtCut;
    std::set<QString> goneAtCut;
    for (size_t i = 0; i <= events_.size(); ++i) {
        if (i == cut || (i == events_.size() && cut > i)) {
            entriesAtCut = entries;
            onDiskAtCut = onDisk;
            tornAtCut = torn;
            goneAtCut = gone;
        }
        if (i == events_.size()) break;
        const Event &e = events_[i];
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
            break;
        }
        default: break;
        }
    }
    entries = std::move(entriesAtCut);
    onDisk = std::move(onDiskAtCut);
    torn = std::move(tornAtCut);
    // Whatever was moved into a folder's place since put it back there: only those that hold
    // nothing are gone.
    for (auto it = goneAtCut.begin(); it != goneAtCut.end();) {
        const auto inside = entries.lower_bound(*it + QLatin1Char('/'));
        it = inside != entries.end() && under(inside->first, *it) ? goneAtCut.erase(it) : std::next(it);
    }
    for (const QString &name : touched) {
        const auto entry = entries.find(name);
        if (QFileInfo(name).isDir()) continue;  // a folder's name, or a folder the model keeps
        if (entry == entries.end()) {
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
    // A folder renamed away is not there (its files went with it above).
    for (const QString &folder : goneAtCut)
        if (QFileInfo(folder).isDir() && !QDir(folder).removeRecursively()) throw std::runtime_error("cannot remove " + folder.toStdString());
}

}  // namespace qx::testing
