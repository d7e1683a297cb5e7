// A signing key of the test's own for update sets, installed in ProgramFolder, with the signed file list
// served beside the downloads; and a self-signed certificate for a TLS loopback server.
#pragma once

#include "core/MainSettings.h"
#include "maintenance/UpdSign.h"
#include "support/LoopbackServer.h"
#include "support/TestFiles.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace update_signing {

// Makes throwaway keys with OpenSSL and turns them into what the tests need: a public key file,
// raw signatures, tab-separated list lines and Qt TLS settings. A signer creates one key when
// constructed and uses it both for installing and for signing, so a list it serves matches only
// the key that the same signer installed. Callers join file and updater lines, pass them through
// manifest for the head line, and give the result to serve, which signs exactly the bytes it
// publishes. The loopback certificate is independent of the signer and makes its own EC key.
struct PkeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The BIO still owns the memory it reports, so the bytes are copied by their length and stay valid
// after the caller frees the BIO.
inline QByteArray bioText(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

inline Pkey makeKey(const char* type)
{
    EVP_PKEY* key = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr), EVP_PKEY_CTX_free);
    EXPECT_TRUE(ctx && EVP_PKEY_keygen_init(ctx.get()) == 1);
    // An EC key needs its curve chosen after the init and before the generation; Ed25519 has fixed
    // parameters and takes no group.
    if (QByteArray(type) == "EC")
        EXPECT_EQ(EVP_PKEY_CTX_set_group_name(ctx.get(), "P-256"), 1);
    EXPECT_EQ(EVP_PKEY_keygen(ctx.get(), &key), 1);
    return Pkey(key);
}

} // namespace update_signing

// Move-only, because it owns the private key through a unique_ptr. Two signers hold different
// keys, which gives a test a valid signature by the wrong key.
class UpdateSigner
{
public:
    UpdateSigner() : m_key(update_signing::makeKey("ED25519")) {}

    QByteArray publicPem() const
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), m_key.get());
        return update_signing::bioText(bio.get());
    }
    // The public key as the program's installed one.
    void install() const { WriteFileBytes(ProgramFolder + UpdateKeyFileName, publicPem()); }

    QByteArray sign(const QByteArray& message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // An Ed25519 signature is 64 bytes whatever the message length, so no call is needed to
        // ask for the size first.
        QByteArray signature(64, '\0');
        size_t length = size_t(signature.size());
        // The digest stays null because Ed25519 does its own hashing, and the message goes through
        // the one-shot call because this algorithm has no update and final steps.
        EXPECT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()), 1);
        EXPECT_EQ(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                                 reinterpret_cast<const unsigned char*>(message.constData()),
                                 size_t(message.size())),
                  1);
        return signature;
    }

    static QByteArray hashHex(const QByteArray& bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }
    // A list line of a file installed as path.
    static QByteArray fileLine(const QByteArray& path, const QByteArray& bytes, const QByteArray& datetime,
                               const QByteArray& version = {})
    {
        // An empty version still leaves its two tabs, so the path stays the sixth field: three
        // bytes give "file", hash, 3, datetime, nothing, path.
        return "file\t" + hashHex(bytes) + '\t' + QByteArray::number(bytes.size()) + '\t' + datetime + '\t' +
               version + '\t' + path + '\n';
    }
    static QByteArray updaterLine(const QByteArray& bytes)
    {
        return "updater\t" + hashHex(bytes) + '\t' + QByteArray::number(bytes.size()) + '\n';
    }
    static QByteArray manifest(const QByteArray& lines)
    {
        // Only the head gets a line feed here; the lines passed in must already end with theirs.
        return QByteArray(UpdateManifestHead) + '\n' + lines;
    }

    // Serves the list and its signature under the download path.
    void serve(LoopbackServer& server, const QByteArray& manifest, const QString& dlpath = "/dl/") const
    {
        // The names are appended directly, so dlpath must end with a slash: "/dl/" gives
        // "/dl/manifest/" and "/dl/manifest.sig/".
        server.route(dlpath + "manifest/", manifest);
        server.route(dlpath + "manifest.sig/", sign(manifest));
    }

private:
    update_signing::Pkey m_key;
};

// A self-signed certificate for 127.0.0.1 and its key: the server's TLS settings, and the client's that trust
// it.
struct LoopbackCertificate
{
    QSslConfiguration server;
    QSslConfiguration client;

    LoopbackCertificate()
    {
        using namespace update_signing;
        Pkey key = makeKey("EC");
        std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
        // The version field counts from zero: 2 means X.509 v3, the version that allows
        // extensions.
        X509_set_version(cert.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
        // Valid from an hour ago to an hour ahead, so a slight clock difference does not matter.
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
        X509_set_pubkey(cert.get(), key.get());
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, as a self-signed certificate requires.
        X509_set_issuer_name(cert.get(), name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
        // The address must be in the subject alternative name as an IP entry, since that is where
        // TLS clients look for the host they connected to.
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(cert.get(), san, -1);
        // X509_add_ext stored a copy, so this one is still ours to free.
        X509_EXTENSION_free(san);
        // Signing comes after every field and extension is set, because the signature covers them
        // all. The result is the signature's length, hence the check for more than zero.
        EXPECT_GT(X509_sign(cert.get(), key.get(), EVP_sha256()), 0);

        std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_X509(certBio.get(), cert.get());
        std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), BIO_free);
        // No cipher is given, so the PEM is unencrypted and QSslKey can read it without a
        // passphrase.
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        const QSslCertificate certificate(bioText(certBio.get()), QSsl::Pem);
        const QSslKey privateKey(bioText(keyBio.get()), QSsl::Ec, QSsl::Pem);
        EXPECT_FALSE(certificate.isNull());
        EXPECT_FALSE(privateKey.isNull());
        server = QSslConfiguration::defaultConfiguration();
        server.setLocalCertificate(certificate);
        server.setPrivateKey(privateKey);
        client = QSslConfiguration::defaultConfiguration();
        // Replaces the default authorities in this configuration, so the client trusts this
        // certificate alone.
        client.setCaCertificates({certificate});
    }
};
