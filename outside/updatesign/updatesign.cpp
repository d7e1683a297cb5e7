// Developer tool that signs update sets for the update check: makes the development key, writes the lines of
// a set's file list and signs the list.
//   updatesign key PRIVATE.pem PUBLIC.pem   makes PRIVATE.pem (Ed25519) unless it exists; writes its public
//   key updatesign file LOCAL PATH DATETIME VERSION
//                                           prints the list line of LOCAL, installed as PATH ("/"
//                                           separators), listed with DATETIME ("yyyy/MM/dd hh:mm:ss") and
//                                           VERSION (may be "")
//   updatesign updater LOCAL                prints the list line of the updater
//   updatesign sign PRIVATE.pem LIST SIG    writes the 64-byte signature of LIST to SIG
// A list is "Quenrid215 update 1" followed by the printed lines, each ending in LF.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

struct PkeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdFree
{
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct FileClose
{
    void operator()(FILE* f) const { std::fclose(f); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using File = std::unique_ptr<FILE, FileClose>;

bool readAll(const char* path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

Pkey readPrivate(const char* path)
{
    File f(std::fopen(path, "rb"));
    return Pkey(f ? PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr) : nullptr);
}

int makeKey(const char* privatePath, const char* publicPath)
{
    Pkey key = readPrivate(privatePath);
    if (!key) {
        EVP_PKEY* made = nullptr;
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
        if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &made) != 1)
            return 1;
        key.reset(made);
        // The private key is for its owner's eyes only.
        const mode_t old = umask(077);
        File out(std::fopen(privatePath, "wb"));
        umask(old);
        if (!out || PEM_write_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
            return 1;
    }
    File out(std::fopen(publicPath, "wb"));
    return out && PEM_write_PUBKEY(out.get(), key.get()) == 1 ? 0 : 1;
}

bool sha256Hex(const std::string& bytes, std::string& hex)
{
    unsigned char digest[32];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length != 32)
        return false;
    static const char digits[] = "0123456789abcdef";
    hex.clear();
    for (const unsigned char c : digest) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return true;
}

int printLine(const char* kind, const char* local, const std::string& rest)
{
    std::string bytes, hex;
    if (!readAll(local, bytes) || !sha256Hex(bytes, hex))
        return 1;
    std::printf("%s\t%s\t%zu%s\n", kind, hex.c_str(), bytes.size(), rest.c_str());
    return 0;
}

int sign(const char* privatePath, const char* listPath, const char* sigPath)
{
    Pkey key = readPrivate(privatePath);
    std::string list;
    if (!key || !readAll(listPath, list))
        return 1;
    std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
    unsigned char signature[64];
    size_t length = sizeof signature;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &length, reinterpret_cast<const unsigned char*>(list.data()),
                       list.size()) != 1)
        return 1;
    File out(std::fopen(sigPath, "wb"));
    return out && std::fwrite(signature, 1, length, out.get()) == length ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    int rc = 2;
    if (command == "key" && argc == 4)
        rc = makeKey(argv[2], argv[3]);
    else if (command == "file" && argc == 6)
        rc = printLine("file", argv[2], std::string("\t") + argv[4] + "\t" + argv[5] + "\t" + argv[3]);
    else if (command == "updater" && argc == 3)
        rc = printLine("updater", argv[2], "");
    else if (command == "sign" && argc == 5)
        rc = sign(argv[2], argv[3], argv[4]);
    if (rc == 2)
        std::fputs(
            "usage: updatesign key PRIVATE PUBLIC | file LOCAL PATH DATETIME VERSION | updater LOCAL | "
            "sign PRIVATE LIST SIG\n",
            stderr);
    else if (rc != 0)
        std::fputs("updatesign: failed\n", stderr);
    return rc;
}
