#pragma once
// Zip archives through libzip, one layer for every reader and writer of the client: archives made
// in memory or from files, read into memory or unpacked into a folder. Whatever is read is
// bounded (entry count, unpacked bytes, both counted as read since a header may lie) and every
// member name must be a safe relative path (qx/SafePath.h): an archive with a member that would
// leave its folder is refused as a whole, before anything is written.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;

namespace qx::zip {

// How the name of a member that is not flagged UTF-8 is read.
enum class Names {
    Utf8OrGbk,  // UTF-8 when the bytes are valid UTF-8, else GBK (the bureau's archives)
    Guess,      // libzip's guess: UTF-8 when valid, else code page 437
};

// Bounds on what is unpacked from one archive.
struct Limits {
    qint64 maxTotalBytes = 128LL * 1024 * 1024;  // all members together, uncompressed
    int maxEntries = 1000;
};

struct Entry {
    QString name;  // a folder's without its trailing "/"
    QByteArray data;
    bool isFolder = false;
};

// An archive of the entries, in order, names flagged UTF-8, deflated at `level` (0: the library's
// default level). Empty with `why` set when it cannot be made.
QByteArray make(const std::vector<Entry> &entries, int level = 0, QString *why = nullptr);

// Every entry of the archive. False with `why` set when the archive is damaged, a name is not a
// safe relative path, or the limits would be passed; `out` is then empty.
[[nodiscard]] bool read(const QByteArray &zip, std::vector<Entry> &out, const Limits &limits, QString *why = nullptr,
          Names names = Names::Utf8OrGbk);

// Writes entries under `folder` (folders created, existing files replaced). Every name must be a
// safe relative path: nothing is written unless all are. False with `why` set otherwise.
[[nodiscard]] bool extract(const std::vector<Entry> &entries, const QString &folder, QString *why = nullptr);

// Unpacks the archive file under `folder`, member by member from the file (never the whole archive
// in memory). Every name is checked first; the limits are checked as the members are read.
[[nodiscard]] bool extractFile(const QString &zipPath, const QString &folder, const Limits &limits, QString *why = nullptr,
                 Names names = Names::Guess);

// Writes `zipPath` holding every file of `paths` under its bare file name (names flagged UTF-8,
// the library's default compression); false with `why` set, and no archive left, when a file
// cannot be read or the archive cannot be written (a write the system refused leaves its cause in
// lastWriteCause()).
[[nodiscard]] bool writeFiles(const QStringList &paths, const QString &zipPath, QString *why = nullptr);

// One archive opened for reading, member by member. The archive is checked for consistency when
// it is opened; a member's checksum is checked when it has been read to its end.
class Reader {
public:
    struct Member {
        QString name;  // a folder's without its trailing "/"
        bool isFolder = false;
        bool isLink = false;  // a symbolic link made on a Unix system
        qint64 size = -1;     // as the archive declares it; -1 when it does not
    };

    Reader();
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    [[nodiscard]] bool openFile(const QString &path, QString *why = nullptr);
    [[nodiscard]] bool openData(const QByteArray &zip, QString *why = nullptr);
    // The number of members; -1 when no archive is open.
    qint64 count() const;
    // The member at `index`; false when it has no name.
    [[nodiscard]] bool member(qint64 index, Member &out, Names names) const;
    // Reads the member to its end into `out` (nullptr: only counted) or onto `device`; answers
    // the bytes read, or -1 with `why` set when it cannot be read or passes `budget` bytes.
    qint64 read(qint64 index, QByteArray *out, qint64 budget, QString *why = nullptr);
    qint64 copy(qint64 index, QIODevice &device, qint64 budget, QString *why = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qx::zip
