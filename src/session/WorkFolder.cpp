/*
 * Finds and prepares the run's work folder. The constructor only names a default under the system
 * temporary folder. ensure() tries that place, then a place saved in the user's settings, then one
 * the user picks, and keeps the first that passes the writable check. The destructor removes the
 * folder only once ensure() has marked it ready.
 */
#include "session/WorkFolder.h"

#include <QDir>

#include "engine/EngineWindows.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Utils.h"
#include "platform/system/FileOps.h"
#include "platform/system/Folders.h"

namespace {

const QString WorkFolderName = QStringLiteral("PomuTempDir");

} // namespace

TWorkFolder::TWorkFolder(TMyRegistryIniFile &userIni) : m_userIni(userIni)
{
    WorkFolder = JoinPath(GetTempFolder(), WorkFolderName);
    WorkFolderReady = false;
}

TWorkFolder::~TWorkFolder()
{
    // The work folder is the run's own; remove it only when it is the one this
    // module made under its own name.
    if (WorkFolderReady && QDir::cleanPath(WorkFolder).endsWith(WorkFolderName))
        FileOps::remove(WorkFolder);
}

bool TWorkFolder::ensure(const TEngineWindows &windows)
{
    // Once ready, later calls neither check nor ask again, so the folder settled the first time
    // holds for the whole run.
    if (WorkFolderReady)
        return true;
    const QString systemTemp = GetTempFolder();
    QString folder = JoinPath(systemTemp, WorkFolderName);
    bool ready = CheckFolderWritable(windows, folder, FolderLife::ThisRun);
    if (!ready) {
        // A place chosen in an earlier run is read from the BDEFolders section, under the folder's
        // own name as key; an empty value means none was saved.
        const QString chosenBefore = m_userIni.readString(QStringLiteral("BDEFolders"), WorkFolderName, QString());
        if (!chosenBefore.isEmpty()) {
            folder = JoinPath(chosenBefore, WorkFolderName);
            ready = CheckFolderWritable(windows, folder, FolderLife::ThisRun);
        }
    }
    if (!ready) {
        const QString chosen =
            windows.askFolder(QStringLiteral("作業用フォルダの場所を指定してください。"), QString());
        if (chosen.isEmpty())
            return false;
        folder = JoinPath(chosen, WorkFolderName);
        if (!CheckFolderWritable(windows, folder, FolderLife::ThisRun)) {
            windows.message(QStringLiteral("指定されたフォルダは使用できません。\rファイル操作権限など確認してください。"),
                       MsgDlgType::Error, mbOK);
            return false;
        }
        // Picking the system temporary folder itself saves an empty value, so the next run starts
        // from that folder again instead of from a stored copy of its path.
        m_userIni.WriteStringAndUpdate(QStringLiteral("BDEFolders"), WorkFolderName,
                                       SamePath(chosen, systemTemp) ? QString() : chosen);
        m_userIni.commit();
    }
    // Only a folder that passed the writable check reaches here, and the destructor's removal
    // depends on WorkFolderReady being set.
    WorkFolder = folder;
    WorkFolderReady = true;
    return true;
}

