#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "platform/db/Database.h"

// The pages of a database file as the engine itself reads them, one by one
// and by number, whatever the engine makes of the trees they belong to: a
// page of a file under a key is checked against the key and decrypted here,
// in memory, so that what it holds can be told without a copy of the file in
// the clear ever being written. The cipher is the library's: AES-256 in CBC
// mode with an initialisation vector and a message authentication code (of
// the settings' algorithm, over the page's number too) at the end of every
// page, the keys drawn from the passphrase by PBKDF2 with the salt the file
// begins with.
class PageReader
{
public:
    // A key that is empty reads the file as it is.
    PageReader(const QString &file, const QString &key, const CipherSettings &cipher);
    ~PageReader();
    PageReader(const PageReader &) = delete;
    PageReader &operator=(const PageReader &) = delete;

    // Whether the key opens the file: its first page passes the key's check
    // and holds the header of a database of the settings' page size. A file
    // the key opens whose other pages fail is damaged, not under another key.
    bool keyOpensFile();
    // Whether the key is the file's, the first page torn or not: that page
    // opens with it, or (the salt at the file's start being whole) one of a
    // few other pages passes the key's check. Every page carries its own
    // code, which no other passphrase passes: a file whose first page alone
    // fails is damaged under the right key, not under another. A torn salt
    // draws other keys from every passphrase, and leaves nothing to tell.
    bool keyBelongsToFile();
    // The bytes of the page numbered (from 1) that the engine's trees use
    // (the page without the cipher's part at its end), decrypted; empty when
    // the page is not in the file or fails the key's check. The first page
    // begins with the header of a database, as the engine sees it.
    QByteArray page(qint64 number);
    // A copy of the file in which every page that fails the key's check
    // holds nothing instead (zeros, under the key like every other page):
    // the engine reads such a page as one damaged page, as it reads a torn
    // page of a file in the clear, where a page failing the key's check
    // would fail every page it reads after it. Nothing is written in the
    // clear. False when the key does not open the file or the copy cannot
    // be written; with no key, the bytes as they are.
    bool copyWithUnreadablePagesEmptied(const QString &to);
    // The size of a page in the file, and how much of it the trees use
    // (0 while the first page cannot be read).
    qint64 pageSize();
    int usableSize();

private:
    bool readHeader();
    // The cipher's sizes from the settings and its keys drawn from the
    // passphrase and the salt the file begins with.
    bool makeKeys();
    QByteArray decrypt(qint64 number, const QByteArray &raw) const;
    // The page numbered as the file holds it under the key, its bytes the
    // trees use being plain (the first page's salt kept).
    QByteArray encrypt(qint64 number, const QByteArray &plain) const;
    // The code of a page's encrypted bytes and vector, with its number.
    QByteArray code(qint64 number, const QByteArray &covered) const;
    QByteArray m_salt;

    QFile m_file;
    bool m_keyed = false;
    CipherSettings m_cipher;
    QString m_key;
    // Derived from the key and the file's salt once they are needed.
    QByteArray m_cipherKey;
    QByteArray m_macKey;
    bool m_keysMade = false;
    int m_macSize = 0;
    int m_reserve = 0;
    qint64 m_pageSize = 0;
    int m_usable = 0;
    bool m_headerRead = false;
};
