#pragma once
// The largest file of each kind the program reads whole (readFile, readNeededFile). A file past
// its bound is refused before it is read, with the cause "文件过大"; every whole read names its
// bound, so none is read without one. Each bound stands well above the largest real file of its
// kind; a file the program wrote itself may take a larger one. README.md lists them.
#include <QtGlobal>

namespace qx::bounds {

inline constexpr qint64 KiB = 1024;
inline constexpr qint64 MiB = 1024 * KiB;

// Files that come from outside the program's own writes.
inline constexpr qint64 SettingsFile = 1 * MiB;  // QxClient.ini
inline constexpr qint64 OtherIniFile = 1 * MiB;  // another INI file: FILEDESK.ini, updateExeName.ini, a backup's description
inline constexpr qint64 VersionFile = 64 * KiB;  // CurrentVersion.ini, an update's version file
inline constexpr qint64 LineFile = 64 * KiB;     // a file of which one line is read (a key's taxpayer id)
// A bureau package, and a signed content of the exchange read from a file, before its signature is
// checked: the default of [Exchange] MaxPackageBytes.
inline constexpr qint64 PackageFile = 32 * MiB;
inline constexpr qint64 CipherInput = 256 * MiB;  // a file the cipher library reads whole
// The bureau's certificate (client.cer) and the private key (server.pfx) the cipher library
// opens: a certificate of a 4096-bit key with its chain, DER or PEM, and a PKCS #12 container of
// a key with its certificates, are a few kilobytes; a megabyte is hundreds of such chains.
inline constexpr qint64 CertificateFile = 1 * MiB;
inline constexpr qint64 CellMap = 8 * MiB;        // a position map
inline constexpr qint64 PrintCellMap = 1 * MiB;   // a print cell map (a few hundred lines)
inline constexpr qint64 Layout = 16 * MiB;        // a grid's layout, a workbook layout of the real-estate export
inline constexpr qint64 WorkbookFile = 64 * MiB;  // a workbook (.cll): a template or a saved return
inline constexpr qint64 Picture = 16 * MiB;       // a picture put in a workbook or on an invoice
inline constexpr qint64 HelpText = 4 * MiB;       // a sheet's help text, a policy navigation file
inline constexpr qint64 ExternalData = 16 * MiB;  // a file of external data to import
inline constexpr qint64 UpdateFile = 512 * MiB;   // a file of an update, copied into the program folder

// Files the program wrote itself.
inline constexpr qint64 RestoreJournal = 16 * MiB;  // the journal of a restore of the data folder
inline constexpr qint64 LogText = 16 * MiB;         // a log file of the program's
inline constexpr qint64 SuperJournal = 1 * MiB;     // the database's list of the journals of one commit
// A file made on the way to another (a workbook written out before it is put in place, an
// envelope the cipher library wrote, a month's file copied into an export).
inline constexpr qint64 StagedFile = 512 * MiB;

}  // namespace qx::bounds
