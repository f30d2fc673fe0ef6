/*
 * Reads the pages of a database file for the engine, either as they stand or, when a key is given,
 * decrypted and checked page by page. A keyed file begins with a salt, and every page ends with a
 * reserved tail holding a 16-byte vector and a code. The cipher and code keys are derived from the
 * passphrase and that salt once (makeKeys), and readHeader then checks the decrypted first page
 * against the cipher settings. page, keyBelongsToFile and copyWithUnreadablePagesEmptied all
 * depend on the sizes readHeader or makeKeys fill in, and encrypt reverses decrypt so that a page
 * that cannot be read can be rewritten as an empty page with a valid code.
 */
#include "platform/db/PageReader.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace {

// What the engine's header of a database begins with.
const QByteArray HeaderString("SQLite format 3\0", 16);
// The cipher's salt at the start of the file, its initialisation vector at
// the end of every page, and its key.
constexpr int SaltSize = 16;
constexpr int IvSize = 16;
constexpr int KeySize = 32;
// The key of the pages' codes is drawn from the cipher's key with the salt
// masked so, in so many rounds.
constexpr quint8 MacSaltMask = 0x3a;
constexpr int MacKeyRounds = 2;

// Chooses the algorithm by the end of its name only, so any name ending in SHA256 gives SHA-256.
// An unknown name gives nullptr, and makeKeys then fails.
const EVP_MD *digest(const QString &algorithm)
{
    if (algorithm.endsWith(QLatin1String("SHA512")))
        return EVP_sha512();
    if (algorithm.endsWith(QLatin1String("SHA256")))
        return EVP_sha256();
    if (algorithm.endsWith(QLatin1String("SHA1")))
        return EVP_sha1();
    return nullptr;
}

// Reads size bytes as one number with the most significant byte first. For example, the bytes 0x10
// 0x00 give 4096.
quint32 bigEndian(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// Overwrites the bytes before releasing them, so key material does not stay in freed memory.
void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

} // namespace

// A failed open is not reported here; readHeader and the other readers see the file is not open
// and fail.
PageReader::PageReader(const QString &file, const QString &key, const CipherSettings &cipher)
    : m_file(file), m_keyed(!key.isEmpty()), m_cipher(cipher), m_key(key)
{
    m_file.open(QIODevice::ReadOnly);
}

PageReader::~PageReader()
{
    wipe(m_cipherKey);
    wipe(m_macKey);
    m_key.fill(QLatin1Char(' '));
}

// Runs only once, and every later call returns the cached result, with m_usable > 0 meaning the
// header was accepted. A failure sets m_usable to 0, which also makes page() return empty from
// then on.
bool PageReader::readHeader()
{
    if (m_headerRead)
        return m_usable > 0;
    // This is set before page(1) is read below, so page() skips calling readHeader again and uses
    // the sizes already set.
    m_headerRead = true;
    if (!m_file.isOpen())
        return false;
    QByteArray first;
    if (m_keyed) {
        if (!makeKeys())
            return false;
        // The usable part is the page minus the cipher's tail. For example, 4096 - 80 = 4016.
        m_usable = int(m_pageSize) - m_reserve;
        first = page(1);
        // The decrypted header must state the configured page size, where 1 stands for 65536, and
        // the same reserve. A wrong key fails earlier, at the code check in decrypt.
        if (first.size() < 100 || bigEndian(first, 16, 2) != (m_pageSize == 65536 ? 1 : quint32(m_pageSize))
            || quint8(first.at(20)) != m_reserve) {
            m_usable = 0;
            return false;
        }
    } else {
        if (!m_file.seek(0))
            return false;
        first = m_file.read(100);
        if (first.size() < 100 || !first.startsWith(HeaderString))
            return false;
        const quint32 sizeField = bigEndian(first, 16, 2);
        // A stored size of 1 stands for 65536, which does not fit in two bytes.
        m_pageSize = sizeField == 1 ? 65536 : sizeField;
        m_usable = int(m_pageSize) - quint8(first.at(20));
        if (m_pageSize < 512 || m_usable < 480) {
            m_usable = 0;
            return false;
        }
    }
    // The fractions of a page a cell may take up, which never change.
    if (quint8(first.at(21)) != 64 || quint8(first.at(22)) != 32 || quint8(first.at(23)) != 32) {
        m_usable = 0;
        return false;
    }
    return true;
}

bool PageReader::makeKeys()
{
    if (m_keysMade)
        return true;
    const EVP_MD *mac = digest(m_cipher.hmacAlgorithm);
    const EVP_MD *kdf = digest(m_cipher.kdfAlgorithm);
    if (!mac || !kdf || m_cipher.pageSize < 512)
        return false;
    m_macSize = EVP_MD_get_size(mac);
    // The vector plus the code, rounded up to a whole 16-byte block. For SHA-512: (16 + 64 + 15) /
    // 16 * 16 = 80. For SHA-1 or SHA-256: 48.
    m_reserve = (IvSize + m_macSize + IvSize - 1) / IvSize * IvSize;
    m_pageSize = m_cipher.pageSize;
    if (!m_file.seek(0))
        return false;
    const QByteArray salt = m_file.read(SaltSize);
    if (salt.size() != SaltSize)
        return false;
    m_salt = salt;
    const QByteArray passphrase = m_key.toUtf8();
    m_cipherKey.resize(KeySize);
    m_macKey.resize(KeySize);
    // The code key uses the salt with each byte XORed by the mask, so it differs from the cipher
    // key even though both come from the same salt.
    QByteArray macSalt = salt;
    for (char &byte : macSalt)
        byte = char(quint8(byte) ^ MacSaltMask);
    // The cipher key comes from the passphrase in kdfIter rounds. The code key comes from that
    // cipher key, not from the passphrase, in only MacKeyRounds rounds. Both must succeed for the
    // keys to count as made.
    m_keysMade = PKCS5_PBKDF2_HMAC(passphrase.constData(), int(passphrase.size()),
                                   reinterpret_cast<const unsigned char *>(salt.constData()), SaltSize,
                                   m_cipher.kdfIter, kdf, KeySize,
                                   reinterpret_cast<unsigned char *>(m_cipherKey.data())) == 1
        && PKCS5_PBKDF2_HMAC(m_cipherKey.constData(), KeySize,
                             reinterpret_cast<const unsigned char *>(macSalt.constData()), SaltSize, MacKeyRounds, kdf,
                             KeySize, reinterpret_cast<unsigned char *>(m_macKey.data())) == 1;
    return m_keysMade;
}

bool PageReader::keyOpensFile()
{
    return readHeader();
}

bool PageReader::keyBelongsToFile()
{
    if (readHeader())
        return true;
    if (!m_keyed || !m_file.isOpen() || !makeKeys())
        return false;
    // The pages after the first, where a torn write of the first one does
    // not reach, and a few spread over the rest of the file should those
    // have gone with it.
    const qint64 pages = m_file.size() / m_pageSize;
    QList<qint64> tried;
    // For a file of 100 pages, the pages tried are 2, 3, 4, 5, 25, 50, 75 and 100. Numbers of 5 or
    // fewer are not added a second time.
    for (qint64 number = 2; number <= qMin<qint64>(pages, 5); ++number)
        tried << number;
    for (const qint64 number : {pages / 4, pages / 2, pages * 3 / 4, pages})
        if (number > 5 && !tried.contains(number))
            tried << number;
    for (const qint64 number : std::as_const(tried)) {
        if (!m_file.seek((number - 1) * m_pageSize))
            return false;
        const QByteArray raw = m_file.read(m_pageSize);
        if (raw.size() == m_pageSize && !decrypt(number, raw).isEmpty())
            return true;
    }
    return false;
}

qint64 PageReader::pageSize()
{
    return readHeader() ? m_pageSize : 0;
}

int PageReader::usableSize()
{
    return readHeader() ? m_usable : 0;
}

QByteArray PageReader::page(qint64 number)
{
    // The header's own reading of the first page comes here with the sizes
    // set and before it is known to be right.
    if ((!m_headerRead && !readHeader()) || m_usable <= 0 || number < 1)
        return {};
    if (!m_file.seek((number - 1) * m_pageSize))
        return {};
    const QByteArray raw = m_file.read(m_pageSize);
    if (raw.size() != m_pageSize)
        return {};
    // An unkeyed page is returned without its reserved tail, so every page has the same usable
    // length.
    return m_keyed ? decrypt(number, raw) : raw.left(m_usable);
}

QByteArray PageReader::decrypt(qint64 number, const QByteArray &raw) const
{
    if (!m_keysMade)
        return {};
    // The first page keeps the salt where the header would begin.
    const int offset = number == 1 ? SaltSize : 0;
    // For example, with a page of 4096 and a reserve of 80, page 1 has 4000 encrypted bytes and
    // the other pages have 4016.
    const int size = int(m_pageSize) - m_reserve - offset;
    const auto *bytes = reinterpret_cast<const unsigned char *>(raw.constData());
    const unsigned char *iv = bytes + m_pageSize - m_reserve;
    const unsigned char *stored = iv + IvSize;

    // The code is checked before anything is decrypted. A wrong key or a damaged page is rejected
    // here, and the constant-time compare avoids leaking how many bytes matched.
    const QByteArray computed = code(number, raw.mid(offset, size + IvSize));
    if (computed.isEmpty() || CRYPTO_memcmp(computed.constData(), stored, size_t(m_macSize)) != 0)
        return {};

    QByteArray plain(size, Qt::Uninitialized);
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    const bool ok = context
        && EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr,
                              reinterpret_cast<const unsigned char *>(m_cipherKey.constData()), iv) == 1
        && EVP_CIPHER_CTX_set_padding(context, 0) == 1
        && EVP_DecryptUpdate(context, reinterpret_cast<unsigned char *>(plain.data()), &written, bytes + offset,
                             size) == 1
        && EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char *>(plain.data()) + written, &last) == 1
        && written + last == size;
    EVP_CIPHER_CTX_free(context);
    if (!ok)
        return {};
    // Page 1 gets the 16 header bytes back in place of the salt, so every decrypted page is
    // usable-sized: 16 + 4000 = 4016.
    return number == 1 ? HeaderString + plain : plain;
}

QByteArray PageReader::code(qint64 number, const QByteArray &covered) const
{
    // The code covers the encrypted bytes, the vector and the page's number
    // (least significant byte first).
    QByteArray bytes = covered;
    for (int i = 0; i < 4; ++i)
        bytes.append(char((quint64(number) >> (8 * i)) & 0xff));
    unsigned char computed[EVP_MAX_MD_SIZE];
    unsigned int computedSize = 0;
    if (!HMAC(digest(m_cipher.hmacAlgorithm), m_macKey.constData(), KeySize,
              reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()), computed, &computedSize)
        || int(computedSize) != m_macSize)
        return {};
    return QByteArray(reinterpret_cast<const char *>(computed), m_macSize);
}

QByteArray PageReader::encrypt(qint64 number, const QByteArray &plain) const
{
    const int offset = number == 1 ? SaltSize : 0;
    const int size = int(m_pageSize) - m_reserve - offset;
    // Page 1 skips the first 16 bytes of plain, where the header string stands, because the salt
    // is written there instead. A short or empty plain is padded with zeros.
    QByteArray bytes = plain.mid(offset, size);
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    // A fresh vector for every page written, and the rest of the cipher's
    // part random, as the library writes them.
    QByteArray tail(m_reserve, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(tail.data()), m_reserve) != 1)
        return {};
    const QByteArray iv = tail.left(IvSize);
    QByteArray sealed(size, Qt::Uninitialized);
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    const bool ok = context
        && EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr,
                              reinterpret_cast<const unsigned char *>(m_cipherKey.constData()),
                              reinterpret_cast<const unsigned char *>(iv.constData())) == 1
        && EVP_CIPHER_CTX_set_padding(context, 0) == 1
        && EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(sealed.data()), &written,
                             reinterpret_cast<const unsigned char *>(bytes.constData()), size) == 1
        && EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char *>(sealed.data()) + written, &last) == 1
        && written + last == size;
    EVP_CIPHER_CTX_free(context);
    wipe(bytes);
    if (!ok)
        return {};
    const QByteArray mac = code(number, sealed + iv);
    if (mac.isEmpty())
        return {};
    // Tail layout: the vector, then the code, then random bytes up to the reserve. Page 1 is
    // prefixed with the salt, so every result is exactly one page long.
    tail.replace(IvSize, m_macSize, mac);
    return (number == 1 ? m_salt : QByteArray()) + sealed + tail;
}

bool PageReader::copyWithUnreadablePagesEmptied(const QString &to)
{
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (!m_keyed) {
        if (!m_file.isOpen() || !m_file.seek(0))
            return false;
        QByteArray block;
        while (!(block = m_file.read(1 << 20)).isEmpty())
            if (out.write(block) != block.size())
                return false;
        return m_file.error() == QFileDevice::NoError && out.flush();
    }
    if (!readHeader())
        return false;
    const qint64 pages = m_file.size() / m_pageSize;
    for (qint64 number = 1; number <= pages; ++number) {
        if (!m_file.seek((number - 1) * m_pageSize))
            return false;
        QByteArray raw = m_file.read(m_pageSize);
        if (raw.size() != m_pageSize)
            return false;
        if (decrypt(number, raw).isEmpty())
            raw = encrypt(number, QByteArray());
        if (raw.size() != m_pageSize || out.write(raw) != raw.size())
            return false;
    }
    // What follows the last whole page, as it is.
    const QByteArray rest = m_file.read(m_pageSize);
    return out.write(rest) == rest.size() && out.flush();
}
