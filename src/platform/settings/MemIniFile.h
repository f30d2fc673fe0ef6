#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/settings/IniDocument.h"

// An INI file read whole into memory when the object is made and written back
// whole by updateFile(). Section and key names match without regard to case;
// Booleans are written "1" and "0"; numbers as plain decimal text.
//
// A file that cannot be read, or is damaged, is read as far as it goes (see
// IniDocument) and the store keeps working; loadError() says what went wrong.
// updateFile() writes a temporary file beside the target and renames it over the
// old one, so a crash or a full disk never leaves half a file: either the old
// text or the new one is on disk. A text the file holds already is not written
// again: every write syncs the disk twice, which a slow disk feels.
class MemIniFile
{
public:
    explicit MemIniFile(const QString &fileName);
    virtual ~MemIniFile();
    MemIniFile(const MemIniFile &) = delete;
    MemIniFile &operator=(const MemIniFile &) = delete;

    QString fileName() const { return m_fileName; }
    // Empty when the file was read (or did not exist); else why it was not,
    // in the user's words: a folder in its place, a file that cannot be
    // read, or one whose bytes are no settings text (not UTF-8, a NUL).
    QString loadError() const { return m_loadError; }
    // A file that could not be read is put aside under a name of its own
    // beside it ("PomuZenit.ini.unreadable-20261214-101500"), before
    // anything written replaces it, and the store begins empty: the path it
    // has now, or empty when there was nothing to keep (read, missing, a
    // folder) or it could not be moved (it is then where it was).
    QString keepAside();
    QString keptAside() const { return m_keptAside; }

    QString readString(const QString &section, const QString &key, const QString &def) const;
    // Decimal, or hexadecimal with "$" or "0x"; anything else gives def.
    int readInteger(const QString &section, const QString &key, int def) const;
    // An integer other than 0 is True; "true"/"false" are understood too; else def.
    bool readBool(const QString &section, const QString &key, bool def) const;
    double readFloat(const QString &section, const QString &key, double def) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void writeFloat(const QString &section, const QString &key, double value);

    bool sectionExists(const QString &section) const { return m_doc.sectionExists(section); }
    bool valueExists(const QString &section, const QString &key) const { return m_doc.valueExists(section, key); }
    // The key names of a section, in file order.
    QStringList readSection(const QString &section) const { return m_doc.keys(section); }
    QStringList readSections() const { return m_doc.sections(); }
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    // Writes the whole store to the file (temporary file, then rename). Throws
    // Exception with the file name and the system's reason when that fails; the
    // old file is then left as it was. While writes are held, only noted.
    virtual void updateFile();

    // Writes the store now, held or not, when its text is not what the file
    // holds (or the file is not the user's alone): what a dialog's OK or a
    // record another step relies on must be on the disk before it goes on.
    // Throws as updateFile() does (but see keepFailuresQuiet()).
    void commit();

    // While held (the calls nest), the store's writes stay in memory; the last
    // release writes them once, when anything changed, and throws as
    // updateFile() does (the text then stays in memory, unwritten). A start
    // that reads and seeds dozens of settings writes its files once.
    void holdWrites();
    void releaseWrites();
    bool writesHeld() const { return m_holds > 0; }
    // Whether the text in memory is not what was last read from or written
    // to the file.
    bool unwritten() const;
    // Once the user has been told the file cannot be written: a later write
    // that fails keeps the text in memory without a word (each write tries
    // again), and the first that succeeds ends this.
    void keepFailuresQuiet() { m_quiet = true; }
    bool failuresQuiet() const { return m_quiet; }

    // Why the file cannot be written now (a folder in its place, a file in
    // the place of its folder, a folder that refuses new files, no room for
    // the text), in the user's words with the system's text as the detail;
    // empty when it can. Tried with a temporary file of the text's size beside
    // it (in the nearest folder there when its own is still to be made),
    // removed again: the file itself is not touched.
    QString writeRefusal() const;

protected:
    // Called after every change; the per-user store writes through here.
    virtual void changed() {}
    // Writes the store (as commit()), or notes it while writes are held.
    void saveNow();

private:
    void writeFile(const QByteArray &bytes);

    QString m_fileName;
    QString m_loadError;
    QString m_keptAside;
    IniDocument m_doc;
    // The bytes the file holds as far as this store knows: read when it was
    // made, or written last. Unset when the file was missing or unreadable.
    std::optional<QByteArray> m_onDisk;
    int m_holds = 0;
    bool m_quiet = false;
};

// Parses the integer texts the stores accept; false for anything else.
bool parseIniInteger(const QString &text, int *value);
