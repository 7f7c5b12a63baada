// The second build's destination of the current-period export: the operator chooses a mounted
// volume in the drive box; both files go to its root.
#include "qx/main/DeclExportForm.h"
#include "qx/ui/AreaWindow.h"
#include "qx/main/ExportVolumes.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QStorageInfo>

#include <algorithm>
#include <set>

namespace qx::main {

namespace {

QString withSlash(const QString &path) {
    QString p = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return p;
}

// Whether the block device behind a volume says it is removable (/sys/block/<disk>/removable),
// or the volume is mounted where the desktop mounts media.
bool isRemovable(const QStorageInfo &v) {
    const QString root = v.rootPath();
    if (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/"))) return true;
    QString dev = QString::fromLocal8Bit(v.device());
    if (!dev.startsWith(QLatin1String("/dev/"))) return false;
    dev = QFileInfo(dev).canonicalFilePath().section(QLatin1Char('/'), -1);
    // The disk of a partition: sdb1 -> sdb, mmcblk0p1 -> mmcblk0.
    for (QString disk = dev; !disk.isEmpty(); disk.chop(1)) {
        QFile f(QStringLiteral("/sys/block/") + disk + QStringLiteral("/removable"));
        // plain read: the system's description of a disk, no file of the program
        if (f.open(QIODevice::ReadOnly)) return f.read(64).trimmed() == "1";  // the file is "0" or "1" and a line end
    }
    return false;
}

}  // namespace

std::vector<ExportVolume> orderExportVolumes(std::vector<ExportVolume> volumes) {
    std::stable_sort(volumes.begin(), volumes.end(), [](const ExportVolume &a, const ExportVolume &b) {
        if (a.removable != b.removable) return a.removable;
        return a.root < b.root;
    });
    std::set<QString> seen;
    std::vector<ExportVolume> out;
    for (ExportVolume &v : volumes)
        if (seen.insert(v.root).second) out.push_back(std::move(v));
    return out;
}

std::vector<ExportVolume> exportVolumes() {
    static const std::set<QString> virtualTypes{
        QStringLiteral("proc"),     QStringLiteral("sysfs"),      QStringLiteral("devtmpfs"), QStringLiteral("devpts"),
        QStringLiteral("tmpfs"),    QStringLiteral("cgroup"),     QStringLiteral("cgroup2"),  QStringLiteral("mqueue"),
        QStringLiteral("squashfs"), QStringLiteral("securityfs"), QStringLiteral("debugfs"),  QStringLiteral("tracefs"),
        QStringLiteral("pstore"),   QStringLiteral("bpf"),        QStringLiteral("autofs"),   QStringLiteral("fusectl"),
        QStringLiteral("configfs"), QStringLiteral("hugetlbfs"),  QStringLiteral("binfmt_misc"), QStringLiteral("nsfs")};
    std::vector<ExportVolume> volumes;
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady() || v.isReadOnly()) continue;
        if (virtualTypes.count(QString::fromLatin1(v.fileSystemType()))) continue;
        if (!QFileInfo(v.rootPath()).isWritable()) continue;
        ExportVolume e;
        e.root = withSlash(v.rootPath());
        e.removable = isRemovable(v);
        const QString name = v.displayName() == v.rootPath() ? QString() : v.displayName();
        e.label = name.isEmpty() ? e.root : e.root + QStringLiteral(" (") + name + QLatin1Char(')');
        volumes.push_back(e);
    }
    return orderExportVolumes(std::move(volumes));
}

QWidget *TFrm_CurrentTransDataExp::buildDestination(QWidget *parent) {
    auto *driveGroup = new QGroupBox(QStringLiteral("申报输出盘符"), parent);
    auto *driveLayout = new QHBoxLayout(driveGroup);
    // Where the one step of the export writes.
    ui::notInput(driveGroup);
    dcbDrive = new QComboBox(driveGroup);
    dcbDrive->setObjectName(QStringLiteral("dcbDrive"));
    dcbDrive->setEditable(false);
    for (const ExportVolume &v : exportVolumes()) dcbDrive->addItem(v.label, v.root);
    driveLayout->addWidget(dcbDrive, 1);
    return driveGroup;
}

void TFrm_CurrentTransDataExp::setTargetFolder(const QString &folder) {
    const QString root = withSlash(folder);
    int index = dcbDrive->findData(root);
    if (index < 0) {
        // A volume mounted after the form opened.
        dcbDrive->addItem(root, root);
        index = dcbDrive->count() - 1;
    }
    dcbDrive->setCurrentIndex(index);
}

QString TFrm_CurrentTransDataExp::targetFolder() const { return dcbDrive->currentData().toString(); }

}  // namespace qx::main
