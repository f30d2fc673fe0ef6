#include "platform/db/PageReader.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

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

quint32 bigEndian(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

} // namespace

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

bool PageReader::readHeader()
{
    if (m_headerRead)
        return m_usable > 0;
    m_headerRead = true;
    if (!m_file.isOpen())
        return false;
    QByteArray first;
    if (m_keyed) {
        const EVP_MD *mac = digest(m_cipher.hmacAlgorithm);
        const EVP_MD *kdf = digest(m_cipher.kdfAlgorithm);
        if (!mac || !kdf || m_cipher.pageSize < 512)
            return false;
        m_macSize = EVP_MD_get_size(mac);
        m_reserve = (IvSize + m_macSize + IvSize - 1) / IvSize * IvSize;
        m_pageSize = m_cipher.pageSize;
        if (!m_file.seek(0))
            return false;
        const QByteArray salt = m_file.read(SaltSize);
        if (salt.size() != SaltSize)
            return false;
        const QByteArray passphrase = m_key.toUtf8();
        m_cipherKey.resize(KeySize);
        m_macKey.resize(KeySize);
        QByteArray macSalt = salt;
        for (char &byte : macSalt)
            byte = char(quint8(byte) ^ MacSaltMask);
        m_keysMade = PKCS5_PBKDF2_HMAC(passphrase.constData(), int(passphrase.size()),
                                       reinterpret_cast<const unsigned char *>(salt.constData()), SaltSize,
                                       m_cipher.kdfIter, kdf, KeySize,
                                       reinterpret_cast<unsigned char *>(m_cipherKey.data())) == 1
            && PKCS5_PBKDF2_HMAC(m_cipherKey.constData(), KeySize,
                                 reinterpret_cast<const unsigned char *>(macSalt.constData()), SaltSize, MacKeyRounds,
                                 kdf, KeySize, reinterpret_cast<unsigned char *>(m_macKey.data())) == 1;
        if (!m_keysMade)
            return false;
        m_usable = int(m_pageSize) - m_reserve;
        first = page(1);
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

bool PageReader::keyOpensFile()
{
    return readHeader();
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
    return m_keyed ? decrypt(number, raw) : raw.left(m_usable);
}

QByteArray PageReader::decrypt(qint64 number, const QByteArray &raw) const
{
    if (!m_keysMade)
        return {};
    // The first page keeps the salt where the header would begin.
    const int offset = number == 1 ? SaltSize : 0;
    const int size = int(m_pageSize) - m_reserve - offset;
    const auto *bytes = reinterpret_cast<const unsigned char *>(raw.constData());
    const unsigned char *iv = bytes + m_pageSize - m_reserve;
    const unsigned char *code = iv + IvSize;

    // The code covers the encrypted bytes, the vector and the page's number
    // (least significant byte first).
    QByteArray covered = raw.mid(offset, size + IvSize);
    for (int i = 0; i < 4; ++i)
        covered.append(char((quint64(number) >> (8 * i)) & 0xff));
    unsigned char computed[EVP_MAX_MD_SIZE];
    unsigned int computedSize = 0;
    if (!HMAC(digest(m_cipher.hmacAlgorithm), m_macKey.constData(), KeySize,
              reinterpret_cast<const unsigned char *>(covered.constData()), size_t(covered.size()), computed,
              &computedSize)
        || int(computedSize) != m_macSize || CRYPTO_memcmp(computed, code, size_t(m_macSize)) != 0)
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
    return number == 1 ? HeaderString + plain : plain;
}
