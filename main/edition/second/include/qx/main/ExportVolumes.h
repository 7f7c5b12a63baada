#pragma once
// The volumes the second build's current-period export may write to ("申报输出盘符"): the mounted
// file systems that can take files, removable media (USB sticks, cards) first. The export writes
// to the root of the chosen volume, which is its mount point.
#include <QString>

#include <vector>

namespace qx::main {

struct ExportVolume {
    QString root;       // mount point, ending in "/"
    QString label;      // what the drive box shows
    bool removable = false;
};

// Orders the volumes: removable ones first, then by mount point; a mount point listed twice is
// kept once.
std::vector<ExportVolume> orderExportVolumes(std::vector<ExportVolume> volumes);

// The mounted volumes that are ready and writable, without the system's virtual file systems,
// in that order.
std::vector<ExportVolume> exportVolumes();

}  // namespace qx::main
