#pragma once
// The power going at any file call of a piece of work, as the disk would then hold the folder.
//
// While it records, every file call the program makes under the folder (the databases' files
// through the database layer's file layer, every other file through the file writer, renames,
// removals and syncs) is noted with what it put on the disk. A cut after any number of those calls
// rebuilds the folder in place as a disk holds it after the power went: each file as of its last
// sync (with the first sector of its last write since torn onto it), and each creation, rename or
// removal only where its folder was synced after it. A folder made or removed is so on the disk
// only once the folder above it was synced after it: one made and not synced into it is not there,
// with all that was saved into it. A folder renamed (or two exchanged) moves with all it holds
// once the folder it went into was synced after it. A folder emptied stays (empty), and a file or
// folder no call touched stays as it is.
// A sync the model is told of must have reached the system (its fsync or fdatasync, which the
// model watches in front of the system library): one told without it fails the rebuild.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <set>
#include <sys/types.h>
#include <vector>

namespace qx::testing {

class PowerCut {
public:
    // Takes every file under the folders `roots` as on the disk now, and notes the file calls
    // under them from here on.
    // `told`, when given, answers what the operator has been told so far (empty: nothing); it is
    // asked at each call, so that what he was told is placed between the calls it came between.
    explicit PowerCut(const QStringList &roots, std::function<QString()> told = {});
    ~PowerCut();
    PowerCut(const PowerCut &) = delete;
    PowerCut &operator=(const PowerCut &) = delete;

    // The operator was told the work was done (with what he was told), after the calls so far.
    void said(const QString &what);
    // Stops noting calls (the folder can then be rebuilt and opened).
    void stop();

    // The calls noted: the power can go after 0 to calls() of them.
    size_t calls() const { return events_.size(); }
    // What the operator had been told when the power went after `cut` calls (empty: nothing).
    QString saidBefore(size_t cut) const;
    // Whether the disk after `cut` calls can differ from the one after a call less (the call wrote,
    // synced a file or synced a folder) or the operator was told something in between: the cuts a
    // walk needs to look at.
    bool worthALook(size_t cut) const;
    // Rebuilds the folder as the disk holds it when the power went after `cut` calls.
    void rebuild(size_t cut) const;
    // The call after which the power went, for a test's message.
    QString describe(size_t cut) const;

private:
    struct Event {
        int kind = 0;
        QString path, to;
        bool folder = false;    // a Rename of a folder
        bool exchange = false;  // one that exchanged two folders
        ino_t inode = 0;
        qint64 offset = 0;
        QByteArray bytes;                         // a write's torn sector, or a synced file's content
        std::vector<std::pair<QString, ino_t>> entries;  // a synced folder's files
        QStringList folders;                             // ... and the names of its folders
    };
    void note(int kind, const QString &path, const QString &to, qint64 offset, const QByteArray &data);
    // The full path of `path`, empty when it lies under none of the roots.
    QString within(const QString &path) const;
    // Whether `path` is the folder that holds one of the roots.
    bool holdsARoot(const QString &path) const;

    QStringList roots_;
    std::function<QString()> told_;
    QString lastTold_;
    bool recording_ = true;
    std::map<QString, ino_t> startFiles_;  // full path -> file number
    std::map<ino_t, QByteArray> startBytes_;
    std::set<QString> startFolders_;       // the folders under the roots (and the roots) there at the start
    std::vector<Event> events_;
    std::vector<std::pair<size_t, QString>> said_;
    QStringList unmade_;  // the syncs told that the system never made (a walk over them fails)
};

}  // namespace qx::testing
