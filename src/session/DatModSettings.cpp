#include "session/DatMod.h"

#include <QStringList>

#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/system/Exception.h"

// The holds of the settings stores the start and the close take: what they
// read, seed and place reaches each file in one write at their end.

void TDatMod::HoldSettingsWrites()
{
    if (m_settingsHolds++ > 0)
        return;
    m_userIni->holdWrites();
    if (TMyMemIniFile *bookIni = m_data.BookIni())
        bookIni->holdWrites();
}

QString TDatMod::ReleaseSettingsWrites()
{
    if (m_settingsHolds == 0 || --m_settingsHolds > 0)
        return QString();
    QStringList failures;
    for (MemIniFile *store : {static_cast<MemIniFile *>(m_userIni.get()), static_cast<MemIniFile *>(m_data.BookIni())}) {
        if (!store || !store->writesHeld())
            continue;
        try {
            store->releaseWrites();
        } catch (const Exception &e) {
            failures << e.message();
            store->keepFailuresQuiet();
        }
    }
    return failures.join(QLatin1Char('\n'));
}
