#include "platform/settings/RegistryIniFile.h"

RegistryIniFile::RegistryIniFile(const QString &fileName)
    : MemIniFile(fileName)
{
    // Settings that cannot be read would be written over by the first
    // setting stored: the file is kept aside first, for its user to see.
    keepAside();
}
