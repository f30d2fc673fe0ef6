/*
 * Implements the per-user settings store. Reads that find a key missing write its default and
 * flush; the Write...AndUpdate routines write and flush at once; SaveFont and LoadFont keep a font
 * in four keys. seedRegistryValue sets m_seeding around its write, and the changed() override uses
 * that flag to hold a seed's change as pending while any HeldSeeds lives. The HeldSeeds object
 * then writes what is pending with saveNow, at its flush() or its end.
 */
#include "engine/MyRegistryIniFile.h"

#include <cmath>

#include <QScopeGuard>

#include "engine/MyMemIniFile.h"
#include "engine/Utils.h"
#include "platform/system/Exception.h"
#include "platform/system/Folders.h"


namespace {
const QString FontName = QStringLiteral("FontName");
const QString FontSize = QStringLiteral("FontSize");
const QString FontColor = QStringLiteral("FontColor");
const QString FontStyle = QStringLiteral("FontStyle");

// Uses the point size when the font has one. Otherwise it converts the pixel size at 96 pixels per
// inch (16 px → 16 × 72 / 96 = 12 pt), and falls back to 9.
int fontPointSize(const QFont &font)
{
    if (font.pointSize() > 0)
        return font.pointSize();
    if (font.pixelSize() > 0)
        return int(std::lround(font.pixelSize() * 72.0 / 96.0));
    return 9;
}
} // namespace

TMyRegistryIniFile::TMyRegistryIniFile()
    : TMyRegistryIniFile(Folders::userSettingsFile())
{
}

TMyRegistryIniFile::TMyRegistryIniFile(const QString &fileName)
    : RegistryIniFile(fileName)
{
}

// The default is written and flushed; a store that cannot be written says so
// to the caller (and from there to the user) rather than answer as if seeded.
// While seeds are held, the flush waits for the holder's.
template <typename Write>
void seedRegistryValue(TMyRegistryIniFile *store, Write write)
{
    store->m_seeding = true;
    // The guard clears m_seeding even when write() or UpdateFile() throws, so a later ordinary
    // change is not taken for a seed.
    const auto done = qScopeGuard([store] { store->m_seeding = false; });
    write();
    // While seeds are held there is no flush here: changed() records the seed as pending instead.
    if (store->m_seedsHeld == 0)
        store->UpdateFile();
}

void TMyRegistryIniFile::changed()
{
    // Only a change made inside a seed while a HeldSeeds lives is deferred. Any other change goes
    // to the base class and clears the pending mark, since the held seeds sit in the same
    // in-memory store.
    if (m_seeding && m_seedsHeld > 0) {
        m_seedsPending = true;
        return;
    }
    m_seedsPending = false;
    RegistryIniFile::changed();
}

TMyRegistryIniFile::HeldSeeds::HeldSeeds(TMyRegistryIniFile *store) : m_store(store)
{
    if (m_store)
        ++m_store->m_seedsHeld;
}

void TMyRegistryIniFile::HeldSeeds::flush()
{
    if (!m_store || !m_store->m_seedsPending)
        return;
    m_store->m_seedsPending = false;
    m_store->saveNow();
}

TMyRegistryIniFile::HeldSeeds::~HeldSeeds()
{
    if (!m_store)
        return;
    // The count drops before the flush, so it is released whether or not the write succeeds.
    --m_store->m_seedsHeld;
    // A failed write leaves the seeds in memory, to go out with the next
    // one; the reads have their defaults either way.
    try {
        flush();
    } catch (const Exception &) {
        // flush() cleared the mark before calling saveNow, so it is set again and the seeds go out
        // with a later write.
        m_store->m_seedsPending = true;
    }
}


QString TMyRegistryIniFile::ReadOrWriteString(const QString &section, const QString &key, const QString &def)
{
    if (valueExists(section, key))
        return readString(section, key, def);
    seedRegistryValue(this, [&] { writeString(section, key, def); });
    return def;
}

int TMyRegistryIniFile::ReadOrWriteInteger(const QString &section, const QString &key, int def)
{
    if (valueExists(section, key))
        return IniValueIsEmpty(*this, section, key) ? 0 : readInteger(section, key, def);
    seedRegistryValue(this, [&] { writeInteger(section, key, def); });
    return def;
}

double TMyRegistryIniFile::ReadOrWriteFloat(const QString &section, const QString &key, double def)
{
    if (valueExists(section, key))
        return readFloat(section, key, def);
    seedRegistryValue(this, [&] { writeFloat(section, key, def); });
    return def;
}

bool TMyRegistryIniFile::ReadOrWriteBool(const QString &section, const QString &key, bool def)
{
    if (valueExists(section, key))
        return IniValueIsEmpty(*this, section, key) ? false : readBool(section, key, def);
    seedRegistryValue(this, [&] { writeBool(section, key, def); });
    return def;
}

void TMyRegistryIniFile::WriteStringAndUpdate(const QString &section, const QString &key, const QString &value)
{
    writeString(section, key, value);
    UpdateFile();
}

void TMyRegistryIniFile::WriteIntegerAndUpdate(const QString &section, const QString &key, int value)
{
    writeInteger(section, key, value);
    UpdateFile();
}

void TMyRegistryIniFile::WriteFloatAndUpdate(const QString &section, const QString &key, double value)
{
    writeFloat(section, key, value);
    UpdateFile();
}

void TMyRegistryIniFile::WriteBoolAndUpdate(const QString &section, const QString &key, bool value)
{
    writeBool(section, key, value);
    UpdateFile();
}

int TMyRegistryIniFile::SectionKeyCount(const QString &section)
{
    return int(readSection(section).size());
}

void TMyRegistryIniFile::SaveFont(const QString &section, const QFont &font, const QColor &color)
{
    // Each key is flushed by its own write, so a throw part-way leaves the keys before it on disk.
    WriteStringAndUpdate(section, FontName, font.family());
    WriteIntegerAndUpdate(section, FontSize, fontPointSize(font));
    WriteStringAndUpdate(section, FontColor, ColorToString(color));
    WriteIntegerAndUpdate(section, FontStyle, FontStyleToBits(font));
}

void TMyRegistryIniFile::LoadFont(const QString &section, QFont &font, QColor &color)
{
    const QString name = ReadOrWriteString(section, FontName, font.family());
    const int size = ReadOrWriteInteger(section, FontSize, fontPointSize(font));
    const QString colorText = ReadOrWriteString(section, FontColor, ColorToString(color));
    const int style = ReadOrWriteInteger(section, FontStyle, FontStyleToBits(font));
    // Stored values replace the font's only when usable. An empty name, a size outside 1–999,
    // colour text that does not parse or a style of 0 leave that part as it was; a stored size of
    // 1200, for example, keeps the old size.
    if (!name.isEmpty())
        font.setFamily(name);
    if (size > 0 && size < 1000)
        font.setPointSize(size);
    bool ok = false;
    const QColor stored = StringToColor(colorText, &ok);
    if (ok)
        color = stored;
    if (style != 0)
        ApplyFontStyleBits(font, style);
}

static TMyRegistryIniFile *requireRegIni(TMyRegistryIniFile *reg)
{
    // Both font helpers go through this check, so a missing store surfaces as an Exception with a
    // message for the user.
    if (!reg)
        throw Exception(QStringLiteral("ユーザー設定が開かれていません。"));
    return reg;
}

void SaveFontToRegistry(TMyRegistryIniFile *reg, const QString &section, const QFont &font, const QColor &color)
{
    requireRegIni(reg)->SaveFont(section, font, color);
}

void LoadFontFromRegistry(TMyRegistryIniFile *reg, const QString &section, QFont &font, QColor &color)
{
    requireRegIni(reg)->LoadFont(section, font, color);
}
