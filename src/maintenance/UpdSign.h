// The signed file list of an update: its text form, the Ed25519 signature over it and the program's key.
//
// The server keeps, beside the downloads (request paths DownloadPath + "manifest/" and + "manifest.sig/"):
//   "manifest"      UTF-8 text, lines ending in LF, fields separated by one tab:
//                     Quenrid215 update 1
//                     file <sha256> <size> <yyyy/MM/dd hh:mm:ss> <version> <path relative to ProgramFolder>
//                     updater <sha256> <size>
//                   <sha256> is 64 lower-case hex digits, <version> may be empty, the path uses "/".
//   "manifest.sig"  the 64-byte Ed25519 signature of the manifest's bytes exactly as served.
// The public key lies in ProgramFolder as "UpdateKey.pem" (PEM, SubjectPublicKeyInfo). A file is taken only
// when the list's name, size, date and version equal its signed line and its bytes hash to the signed value,
// so neither another file nor an older signed release can be passed off under a newer listing.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

inline const QString UpdateKeyFileName = QStringLiteral("UpdateKey.pem");
inline const QString UpdateManifestName = QStringLiteral("manifest");
inline const QString UpdateSignatureName = QStringLiteral("manifest.sig");
// The manifest's first line.
inline constexpr char UpdateManifestHead[] = "Quenrid215 update 1";
// Bounds of what the server may send for them.
inline constexpr qint64 MaxUpdateManifestBytes = 64 * 1024;
inline constexpr qint64 UpdateSignatureBytes = 64;

struct TSignedUpdateFile
{
    QByteArray sha256; // 32 bytes
    qint64 size = 0;
    QDateTime datetime; // invalid for the updater
    QString version;
};

struct TUpdateManifest
{
    QHash<QString, TSignedUpdateFile> files; // by path relative to ProgramFolder
    std::optional<TSignedUpdateFile> updater;
};

// Reads a manifest; nullopt when any line is malformed or a name is given twice.
std::optional<TUpdateManifest> ParseUpdateManifest(const QByteArray& bytes);
// Whether signature is a valid Ed25519 signature of message under the PEM public key.
bool VerifyUpdateSignature(const QByteArray& publicKeyPem, const QByteArray& message,
                           const QByteArray& signature);
// The key installed with the program; empty when there is none.
QByteArray InstalledUpdateKey();
