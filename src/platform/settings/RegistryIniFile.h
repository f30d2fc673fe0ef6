#pragma once

#include "platform/settings/MemIniFile.h"

// The per-user store: an INI file that takes the place of a registry key. Like a
// registry, every write reaches the disk at once (so updateFile() has nothing
// left to do), unless writes are held (holdWrites()), and only when the text
// changed; a failed write throws Exception and leaves the old file. A file
// there that cannot be read is kept aside as it is made (keepAside()).
class RegistryIniFile : public MemIniFile
{
public:
    explicit RegistryIniFile(const QString &fileName);

    void updateFile() override {}

protected:
    void changed() override { saveNow(); }
};
