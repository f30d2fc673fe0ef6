#pragma once

#include <QList>
#include <QString>

// The standard places the program keeps its files in. Every path comes from
// QStandardPaths, so HOME, XDG_CONFIG_HOME and TMPDIR decide (tests point them
// into a temporary folder).
namespace Folders {

// The user's configuration folder (XDG_CONFIG_HOME, usually ~/.config).
QString configFolder();
// The folder of the per-user settings file: "Kirafu" under the configuration folder.
QString userSettingsFolder();
// The per-user settings file "PomuZenit.ini".
QString userSettingsFile();
// The user's documents folder.
QString documentsFolder();
// The user's desktop folder.
QString desktopFolder();
// The folder of the running executable.
QString programFolder();
// The temporary location of this user (TMPDIR, else /tmp).
QString systemTempFolder();
// A folder tried for the files of the running program and not taken: the
// folder (or the setting that names none) and why, in the user's words.
struct TriedFolder
{
    QString folder;
    QString why;
};
// A work folder of this user only, under the temporary location, created on first
// use with owner-only rights. /tmp is shared between users, so a folder there that
// belongs to someone else (or is not a folder) is never used: the same private
// folder under the user's cache folder serves instead, at every call. Empty when
// neither can be had. The folders tried and not taken are added to refused.
QString tempWorkFolder(QList<TriedFolder> *refused = nullptr);
// The user's runtime folder for sockets and locks of the running program:
// XDG_RUNTIME_DIR when it is a private folder of this user, else the private
// work folder under the temporary location. Empty when neither is usable;
// the folders tried and not taken are added to refused.
QString runtimeFolder(QList<TriedFolder> *refused = nullptr);

} // namespace Folders
