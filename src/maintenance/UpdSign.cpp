// The signed file list of an update: reading it and checking its Ed25519 signature.
#include "maintenance/UpdSign.h"

#include "core/MainSettings.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QList>

#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// The key file is a few hundred bytes; anything far larger is not one.
constexpr qint64 MaxKeyFileBytes = 16 * 1024;

// The three deleters let unique_ptr release OpenSSL objects through their own free functions, so
// every early return in VerifyUpdateSignature leaves nothing allocated.
struct PkeyDeleter
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioDeleter
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdCtxDeleter
{
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// The characters are checked before decoding because QByteArray::fromHex skips invalid ones
// silently, which would yield a shorter hash instead of a failure. Upper-case digits are refused
// too, so a hash has exactly one accepted spelling.
std::optional<QByteArray> sha256FromHex(const QByteArray& hex)
{
    if (hex.size() != 64)
        return std::nullopt;
    for (const char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    return QByteArray::fromHex(hex);
}

// Digits only, so signs and spaces fail. Twelve digits reach at most 999999999999, which a qint64
// holds, so the conversion cannot overflow.
std::optional<qint64> sizeFrom(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 12)
        return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return text.toLongLong();
}

} // namespace

std::optional<TUpdateManifest> ParseUpdateManifest(const QByteArray& bytes)
{
    if (bytes.size() > MaxUpdateManifestBytes || !bytes.endsWith('\n'))
        return std::nullopt;
    QList<QByteArray> lines = bytes.split('\n');
    // Splitting "a\nb\n" gives "a", "b" and an empty piece; without this removal the empty piece
    // would be refused below as a malformed line.
    lines.removeLast(); // after the final line break
    if (lines.isEmpty() || lines.first() != UpdateManifestHead)
        return std::nullopt;
    TUpdateManifest manifest;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        TSignedUpdateFile file;
        const auto common = [&]() {
            const auto hash = sha256FromHex(fields.value(1));
            const auto size = sizeFrom(fields.value(2));
            if (!hash || !size)
                return false;
            file.sha256 = *hash;
            file.size = *size;
            return true;
        };
        if (fields.value(0) == "updater" && fields.size() == 3) {
            // A second updater line refuses the whole manifest rather than replacing the first.
            if (!common() || manifest.updater)
                return std::nullopt;
            manifest.updater = file;
        } else if (fields.value(0) == "file" && fields.size() == 6) {
            if (!common())
                return std::nullopt;
            file.datetime =
                QDateTime::fromString(QString::fromLatin1(fields[3]), QStringLiteral("yyyy/MM/dd hh:mm:ss"));
            file.version = QString::fromUtf8(fields[4]);
            const QString path = QString::fromUtf8(fields[5]);
            // Invalid UTF-8 decodes to replacement characters, so encoding the text again and
            // comparing it with the original bytes exposes it. Otherwise two different byte
            // sequences could end up as the same path key.
            if (!file.datetime.isValid() || path.isEmpty() || path.toUtf8() != fields[5] ||
                file.version.toUtf8() != fields[4] || manifest.files.contains(path))
                return std::nullopt;
            manifest.files.insert(path, file);
        } else {
            return std::nullopt;
        }
    }
    return manifest;
}

bool VerifyUpdateSignature(const QByteArray& publicKeyPem, const QByteArray& message,
                           const QByteArray& signature)
{
    if (signature.size() != UpdateSignatureBytes || publicKeyPem.isEmpty())
        return false;
    // The BIO reads the key's bytes in place without copying them, so publicKeyPem must outlive
    // it, as it does within this call.
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())));
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, PkeyDeleter> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // Only an Ed25519 key counts: another kind would verify by other rules.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing; OpenSSL expects null here and takes
    // the message in one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means the signature holds. Errors may be negative, which would count as true if the
    // result were converted straight to bool.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size())) == 1;
}

QByteArray InstalledUpdateKey()
{
    QFile file;
    // An absent or oversized key file gives an empty array, which VerifyUpdateSignature refuses
    // before parsing anything.
    if (!RegularFile::OpenWhole(ProgramFolder + UpdateKeyFileName, file) || file.size() > MaxKeyFileBytes)
        return {};
    return file.read(MaxKeyFileBytes);
}
