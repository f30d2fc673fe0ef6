#pragma once

#include <QString>

class TEngineWindows;
class TMyRegistryIniFile;

// The work folder of the run ("PomuTempDir" in the system's temporary
// folder, else in the place the user named once, recorded in the user's
// settings): made when a book is first pointed at, and removed at the end of
// the run when it is the one made under its own name. The session holds one.
class TWorkFolder
{
public:
    explicit TWorkFolder(TMyRegistryIniFile &userIni);
    ~TWorkFolder();
    TWorkFolder(const TWorkFolder &) = delete;
    TWorkFolder &operator=(const TWorkFolder &) = delete;

    // Whether the folder is there and writable (made by ensure()).
    bool ready() const { return WorkFolderReady; }
    // Makes sure the work folder exists and is writable (asking for another
    // place when the temporary folder is not usable); false when there is
    // none (said through windows, or the question cancelled).
    bool ensure(const TEngineWindows &windows);

private:
    TMyRegistryIniFile &m_userIni;
    QString WorkFolder;
    bool WorkFolderReady = false;
};
