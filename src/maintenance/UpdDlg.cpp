// The update check: requests, the answer's reader, newer files, downloads, the hand-over file and the
// updater.
#include "maintenance/UpdDlg.h"

#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "maintenance/UpdInfo.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"
#include "platform/FileSync.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDomDocument>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <tuple>

namespace {

// Answers held in memory (the check and the notice) stay below this size.
constexpr qint64 MaxAnswerBytes = 8 * 1024 * 1024;
// "upderr.dat" keeps at most this much of a bad answer.
constexpr qint64 MaxRecordedAnswerBytes = 64 * 1024;

const QString UpdateInfoFileName = QStringLiteral("updateinfo.dat");
const QString UpdaterFileName = QStringLiteral("updateapp.exe");

std::optional<QSslConfiguration>& sslConfiguration()
{
    static std::optional<QSslConfiguration> configuration;
    return configuration;
}

TUpdateTimeouts& defaultTimeouts()
{
    static TUpdateTimeouts timeouts;
    return timeouts;
}

TNetworkCheck& networkCheck()
{
    static TNetworkCheck check;
    return check;
}

bool systemReachable()
{
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    const QNetworkInformation* info = QNetworkInformation::instance();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

QString elementText(const QDomElement& e)
{
    return e.text().trimmed();
}

// A whole decimal number, optionally signed.
bool toInt32(const QString& text, qint32& value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

int requestError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
        return 0;
    case QNetworkReply::TimeoutError:
        return ueTimeout;
    case QNetworkReply::HostNotFoundError:
        return ueNameNotResolved;
    case QNetworkReply::ConnectionRefusedError:
        return ueCannotConnect;
    case QNetworkReply::RemoteHostClosedError:
        return ueConnectionAborted;
    case QNetworkReply::OperationCanceledError:
        return ueCancelled;
    default:
        return ueOtherNetwork + int(error);
    }
}

// The proxy the environment names (http_proxy, no_proxy), as the system's settings.
class TEnvironmentProxy : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return systemProxyForQuery(query);
    }
};

// The request's URL on the update server; empty when the server's name cannot form one.
QUrl requestUrl(const QString& path)
{
    const QString domain = UpdateDomain.trimmed();
    for (const QChar c : domain)
        if (c.isSpace() || c == u'/' || c == u'@' || c == u'?' || c == u'#' || c == u'\\')
            return {};
    QUrl url(QStringLiteral("http://") + domain, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    url.setPath(path, QUrl::TolerantMode);
    return url.isValid() ? url : QUrl();
}

// A listed file's path relative to ProgramFolder, with "/".
QString listedPath(const TUpdateFileRec& f)
{
    QString relative = f.path + f.name;
    relative.replace(u'\\', u'/');
    return relative;
}

bool unsafeRelative(QString path, bool allowSeparators)
{
    if (path.contains(u'\\') || path.contains(u'/')) {
        if (!allowSeparators)
            return true;
        path.replace(u'\\', u'/');
    }
    for (const QChar c : path)
        if (c.unicode() < 0x20)
            return true;
    if (path.startsWith(u'/') || (path.size() >= 2 && path[1] == u':'))
        return true;
    const QStringList parts = path.split(u'/');
    return std::any_of(parts.begin(), parts.end(), [](const QString& p) { return p == QLatin1String(".."); });
}

} // namespace

bool UpdateRedirectAllowed(const QUrl& from, const QUrl& to)
{
    if (!to.isValid() || to.host().compare(from.host(), Qt::CaseInsensitive) != 0 || !to.userInfo().isEmpty())
        return false;
    const QString scheme = from.scheme().toLower();
    const QString target = to.scheme().toLower();
    const auto port = [](const QUrl& url, const QString& scheme) {
        return url.port(scheme == QLatin1String("https") ? 443 : 80);
    };
    if (scheme == target)
        return port(to, target) == port(from, scheme);
    // Up to TLS on the same host (its port is the server's choice); never down from it.
    return scheme == QLatin1String("http") && target == QLatin1String("https");
}

bool IsRefusedAnswer(int code)
{
    return (code >= 100 && code <= 599) || (code >= urNoXml && code <= urNoDlParam) || code == urParseError ||
           code == ueUnsafeName || code == ueSizeDiffers || code == ueTooLarge || code == ueRedirected ||
           code == ueUnsigned || code == ueBadSignature;
}

bool IsSignatureFailure(int code)
{
    return code == ueUnsigned || code == ueBadSignature || code == ueNoUpdateKey;
}

QString UpdateCheckFailureText(const QString& head, int code, const QString& lastMessage)
{
    QString text = head + QStringLiteral("  \r\n\r\n") + lastMessage + u'(' + QString::number(code) +
                   QStringLiteral(")  ");
    // An answer came and was refused, or could not be proven: the connection is not what to check.
    if (!IsRefusedAnswer(code) && !IsSignatureFailure(code))
        text += QStringLiteral("\r\n\r\n次の内容を確認をしてみてください  \r\n"
                               "・インターネットに接続できる状態か  \r\n"
                               "・セキュリティソフトなどで接続の制限をかけていないか  ");
    return text;
}

QString UpdateDownloadFailureText(int code)
{
    const QString direct = QStringLiteral("MorvaneのWebサイトから直接ダウンロードしてください  ");
    if (IsSignatureFailure(code))
        return QStringLiteral("アップデートファイルの署名が確認できないため  \r\n"
                              "ダウンロードしたファイルを削除しました(%1)  \r\n\r\n")
                   .arg(code) +
               direct;
    if (IsRefusedAnswer(code))
        return QStringLiteral("サーバーの応答が正しくないため  \r\n"
                              "アップデートファイルを受け付けませんでした(%1)  \r\n\r\n"
                              "しばらくしてからお試しいただくか  \r\n")
                   .arg(code) +
               direct;
    return QStringLiteral("アップデートファイルがダウンロードできませんでした  \r\n"
                          "接続先が混み合っている可能性があります  \r\n\r\n"
                          "しばらくしてからお試しいただくか  \r\n") +
           direct;
}

void SetDefaultUpdateTimeouts(const TUpdateTimeouts& timeouts)
{
    defaultTimeouts() = timeouts;
}

void SetUpdateSslConfiguration(const QSslConfiguration* configuration)
{
    if (configuration)
        sslConfiguration() = *configuration;
    else
        sslConfiguration().reset();
}

// ---- the answer ----

QDateTime ParseUpdateDateTime(const QString& text)
{
    if (text.size() < 19)
        return {};
    int parts[6];
    const int starts[6] = {0, 5, 8, 11, 14, 17};
    for (int i = 0; i < 6; ++i) {
        const QString digits = text.mid(starts[i], i == 0 ? 4 : 2);
        if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return {};
        parts[i] = digits.toInt();
    }
    const QDate date(parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4], parts[5]);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

int ParseUpdateInfo(const QByteArray& answer, TUpdateInfo& info)
{
    info = {};
    const QString text = Cp932::toUnicode(answer);
    qsizetype lineEnd = text.indexOf(u'\n');
    const qsizetype cr = text.indexOf(u'\r');
    if (cr >= 0 && (lineEnd < 0 || cr < lineEnd))
        lineEnd = cr;
    if (!text.left(lineEnd < 0 ? text.size() : lineEnd).contains(QLatin1String("<?xml")))
        return urNoXml;

    QDomDocument doc;
    if (!doc.setContent(text))
        return urParseError;
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("update"))
        return urNotUpdate;
    const QDomElement app = root.firstChildElement(QStringLiteral("app"));
    if (app.isNull())
        return urNoApp;
    if (elementText(app).compare(UpdateIdent, Qt::CaseInsensitive) != 0)
        return urOtherApp;

    const QDomElement date =
        root.firstChildElement(QStringLiteral("info")).firstChildElement(QStringLiteral("date"));
    if (!date.isNull())
        info.noticeDate = Cp932::cutToBytes(elementText(date), 10);

    qint32 count = 0;
    const QDomElement countElement = root.firstChildElement(QStringLiteral("count"));
    if (!countElement.isNull() && !toInt32(elementText(countElement), count))
        return urBadCount;
    if (count == 0)
        return urNothing;

    QList<QDomElement> fileElements;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.tagName().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
            fileElements.append(e);
    if (fileElements.size() != count)
        return urCountDiffers;
    const QDomElement dlpath = root.firstChildElement(QStringLiteral("dlpath"));
    if (dlpath.isNull())
        return urNoDlPath;
    info.downloadPath = elementText(dlpath);
    if (info.downloadPath.isEmpty())
        return urEmptyDlPath;

    for (const QDomElement& e : fileElements) {
        const auto child = [&e](const char* name) { return e.firstChildElement(QLatin1String(name)); };
        const auto cut = [&child](const char* name, int bytes) {
            return Cp932::cutToBytes(elementText(child(name)), bytes);
        };
        TUpdateFileRec f;
        if (child("name").isNull())
            return urNoName;
        f.name = cut("name", 128);
        f.jpname = cut("jpname", 128);
        f.path = cut("path", 128);
        f.version = cut("version", 24);
        if (child("size").isNull())
            return urNoSize;
        if (!toInt32(elementText(child("size")), f.size) || f.size < 0 ||
            f.size > TUpdateDialog::MaxDownloadBytes)
            return urBadSize;
        if (child("datetime").isNull())
            return urNoDateTime;
        f.datetime = ParseUpdateDateTime(elementText(child("datetime")));
        if (!f.datetime.isValid())
            return urBadDateTime;
        f.restart = elementText(child("restart")) == QLatin1String("1");
        if (child("dlfile").isNull())
            return urNoDlFile;
        f.dlfile = cut("dlfile", 128);
        if (child("dlparam").isNull())
            return urNoDlParam;
        f.dlparam = cut("dlparam", 64);
        info.files.append(f);
    }
    return urOk;
}

std::array<qint64, 4> SplitVersion(const QString& version)
{
    std::array<qint64, 4> parts{};
    const QStringList texts = version.split(u'.');
    for (int i = 0; i < 4 && i < texts.size(); ++i)
        parts[size_t(i)] = texts[i].trimmed().toLongLong(); // a part that is no number counts 0
    return parts;
}

bool VersionGreater(const QString& a, const QString& b)
{
    return SplitVersion(a) > SplitVersion(b);
}

bool IsUnsafeUpdateFile(const TUpdateFileRec& file)
{
    if (file.dlfile.isEmpty() || file.dlfile == QLatin1String(".") || unsafeRelative(file.dlfile, false))
        return true;
    return unsafeRelative(file.path, true) || unsafeRelative(file.name, true);
}

QStringList SplitNoticeLines(const QString& text)
{
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(u'\r', u'\n');
    if (normal.isEmpty())
        return {};
    if (normal.endsWith(u'\n'))
        normal.chop(1);
    return normal.split(u'\n');
}

QStringList NoticeLinesFromBody(QByteArray body)
{
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    // The notice is kept in the program's code page, as the cache file stores it.
    return SplitNoticeLines(Cp932::toUnicode(Cp932::fromUnicode(QString::fromUtf8(body))));
}

QString InstalledFileVersion(const QString& relativePath)
{
    const TMemIniFile manifest(ProgramFolder + VersionManifestName);
    return manifest.ReadString(QStringLiteral("FILES"), relativePath, QString()).trimmed();
}

void SetNetworkCheck(TNetworkCheck check)
{
    networkCheck() = std::move(check);
}

// ---- TUpdateDialog ----

TUpdateDialog::TUpdateDialog() : m_timeouts(defaultTimeouts()) {}

TUpdateDialog::~TUpdateDialog()
{
    Disconnect();
}

QString TUpdateDialog::UpdateFolder()
{
    return DataRootFolder + QStringLiteral("update/");
}

bool TUpdateDialog::CheckInternet()
{
    const bool reachable = networkCheck() ? networkCheck()() : systemReachable();
    if (!reachable)
        m_lastMessage = QStringLiteral("インターネットに接続できない環境です  ");
    return reachable;
}

void TUpdateDialog::Disconnect()
{
    m_session.reset();
    m_connected = false;
}

void TUpdateDialog::Cancel()
{
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
}

int TUpdateDialog::get(const QString& path, const Sink& sink, qint64 deadlineMs)
{
    if (m_cancelled)
        return ueCancelled;
    const QUrl url = requestUrl(path);
    if (url.isEmpty())
        return ueInvalidUrl;
    if (!m_session) {
        m_session = std::make_unique<QNetworkAccessManager>();
        m_session->setProxyFactory(new TEnvironmentProxy);
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, UpdateIdent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (sslConfiguration())
        request.setSslConfiguration(*sslConfiguration());
    // A redirect is followed only within the same server, or up to TLS on the same host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    std::unique_ptr<QNetworkReply> reply(m_session->get(request));
    m_reply = reply.get();

    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    int code = 0; // the status or the sink's code that ended the transfer
    qint64 received = 0;
    QUrl current = url;
    const auto take = [&] {
        if (code)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() != 200) {
            // An error page is never handed on as the answer.
            code = status.toInt();
            reply->abort();
            return;
        }
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        received += chunk.size();
        if ((code = sink(chunk)) != 0)
            reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        idle.start(m_timeouts.idleMs);
        take();
    });
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&](const QUrl& to) {
        const QUrl target = current.resolved(to);
        if (UpdateRedirectAllowed(current, target)) {
            current = target;
            emit reply->redirectAllowed();
            return;
        }
        if (!code)
            code = ueRedirected;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    const auto expire = [&] {
        timedOut = true;
        reply->abort();
    };
    QObject::connect(&idle, &QTimer::timeout, &loop, expire);
    QObject::connect(&deadline, &QTimer::timeout, &loop, expire);
    idle.start(m_timeouts.idleMs);
    // A timer holds an int of milliseconds; a longer allowance is as good as none.
    deadline.start(int(std::clamp<qint64>(deadlineMs, 0, std::numeric_limits<int>::max())));
    if (!reply->isFinished())
        loop.exec(m_takesInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    idle.stop();
    deadline.stop();
    m_reply = nullptr;
    if (m_cancelled)
        return ueCancelled;
    if (!timedOut && reply->error() == QNetworkReply::NoError)
        take();

    if (code)
        return code;
    if (timedOut)
        return ueTimeout;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200)
        return status.toInt();
    if (const int error = requestError(reply->error()))
        return error;
    if (!status.isValid())
        return ueConnectionAborted;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != received)
        return ueConnectionAborted;
    return 0;
}

int TUpdateDialog::getAll(const QString& path, QByteArray& body, qint64 limit)
{
    body.clear();
    const qint64 bound = limit >= 0 ? limit : MaxAnswerBytes;
    return get(
        path,
        [&body, bound](const QByteArray& chunk) {
            if (body.size() + chunk.size() > bound)
                return int(ueTooLarge);
            body += chunk;
            return 0;
        },
        m_timeouts.answerMs);
}

int TUpdateDialog::downloadFile(const QString& path, const QString& target,
                                const TSignedUpdateFile& signedFile)
{
    if (signedFile.size > m_downloadLimit)
        return ueTooLarge;
    FileSync::WholeFile file(target);
    if (!file.Open())
        return ueWriteFailed;
    qint64 written = 0;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const qint64 rate = std::max<qint64>(1, m_timeouts.downloadBytesPerSecond);
    const qint64 allowance = m_timeouts.downloadFloorMs + signedFile.size * 1000 / rate;
    int code = get(
        path,
        [&](const QByteArray& chunk) {
            if (written + chunk.size() > signedFile.size)
                return int(ueSizeDiffers);
            hash.addData(chunk);
            if (!file.Write(chunk))
                return int(ueWriteFailed);
            written += chunk.size();
            return 0;
        },
        allowance);
    if (!code && written != signedFile.size)
        code = ueSizeDiffers;
    // Kept only when its bytes are the signed ones.
    if (!code && hash.result() != signedFile.sha256)
        code = ueBadSignature;
    if (!code && !file.Commit())
        code = ueWriteFailed;
    if (code) {
        // Neither a partial download nor an older file of that name is left to be mistaken for this one.
        file.Discard();
        QFile::remove(target);
    }
    return code;
}

void TUpdateDialog::recordBadAnswer(int code, const QByteArray& answer) const
{
    const QByteArray dash("----------\r\n");
    FileSync::SaveWhole(UpdateFolder() + QStringLiteral("upderr.dat"),
                        dash + QByteArray::number(code) + "\r\n" + dash + "\r\n" +
                            answer.left(MaxRecordedAnswerBytes));
}

bool TUpdateDialog::ConnectAndCheck()
{
    Disconnect();
    m_lastMessage.clear();
    m_restartNeeded = false;
    m_info = {};
    m_manifest.reset();
    m_verified = false;
    QByteArray body;
    int code = getAll((UpdatePath + UpdateIdent).toLower() + u'/', body);
    if (code == 0) {
        if (body.isEmpty()) {
            code = urNothing;
        } else {
            code = ParseUpdateInfo(body, m_info);
            // A bad answer is kept on record where the update folder exists, and refused either way.
            if (code != urOk && code != urNothing && QFileInfo(UpdateFolder()).isDir())
                recordBadAnswer(code, body);
        }
    }
    if (code == urOk || code == urNothing) {
        m_lastCode = code;
        m_connected = true;
        return true;
    }
    Disconnect();
    m_info = {};
    checkFailed(code);
    return false;
}

void TUpdateDialog::checkFailed(int code)
{
    switch (code) {
    case ueTimeout:
        code = urTimeout;
        break;
    case ueNameNotResolved:
        code = urNameNotFound;
        break;
    case ueCannotConnect:
        code = urCannotConnect;
        break;
    default:
        break;
    }
    m_lastCode = code;
    if (code == ueNoUpdateKey)
        m_lastMessage = QStringLiteral("アップデートを確認する鍵がインストールされていません  ");
    else if (code == ueUnsigned)
        m_lastMessage = QStringLiteral("サーバーの応答が正しくないため受け付けませんでした  \r\n"
                                       "アップデートファイルの署名付きの一覧がサーバーにありません  ");
    else if (IsRefusedAnswer(code))
        m_lastMessage = QStringLiteral("サーバーの応答が正しくないため受け付けませんでした  ");
    else
        m_lastMessage = QStringLiteral("接続できませんでした  ");
}

bool TUpdateDialog::FindUpdates()
{
    if (m_lastCode == urNothing)
        return false;
    bool any = false;
    for (TUpdateFileRec& f : m_info.files) {
        const QString relative = listedPath(f);
        f.toUpdate = false;
        if (!f.version.isEmpty() && VersionGreater(f.version, InstalledFileVersion(relative))) {
            f.toUpdate = true;
        } else {
            const QFileInfo installed(ProgramFolder + relative);
            f.toUpdate = !installed.exists() || f.datetime > installed.lastModified();
        }
        if (f.toUpdate) {
            any = true;
            if (f.restart)
                m_restartNeeded = true;
        }
    }
    return any;
}

bool TUpdateDialog::DownloadUpdates()
{
    m_verified = false;
    const QString folder = UpdateFolder();
    QDir().mkpath(folder);
    if (!QFileInfo(folder).isDir()) {
        m_lastCode = ueWriteFailed;
        return false;
    }
    if (!m_connected) {
        m_lastCode = ueNotConnected;
        return false;
    }
    // A hand-over file exists only for a complete set of downloads.
    QFile::remove(folder + UpdateInfoFileName);
    int code = unsafeListing();
    // The list the offer was checked against, or one fetched now.
    if (!code && !m_manifest)
        code = fetchManifest();
    if (!code)
        code = checkListing();
    if (!code)
        code = downloadSet();
    if (!code && !writeUpdateInfo())
        code = ueWriteFailed;
    if (code) {
        removeSet();
        m_lastCode = code;
        return false;
    }
    m_verified = true;
    return true;
}

int TUpdateDialog::fetchManifest()
{
    m_manifest.reset();
    const QByteArray key = InstalledUpdateKey();
    if (key.isEmpty())
        return ueNoUpdateKey;
    QByteArray manifest;
    QByteArray signature;
    for (auto [name, body, limit] : {std::tuple{UpdateManifestName, &manifest, MaxUpdateManifestBytes},
                                     std::tuple{UpdateSignatureName, &signature, UpdateSignatureBytes}}) {
        const int code = getAll(m_info.downloadPath + name + u'/', *body, limit);
        if (code == 404 || code == 410 || (code == 0 && body->isEmpty()))
            return ueUnsigned;
        if (code == ueTooLarge)
            return ueBadSignature;
        if (code)
            return code;
    }
    if (!VerifyUpdateSignature(key, manifest, signature))
        return ueBadSignature;
    m_manifest = ParseUpdateManifest(manifest);
    return m_manifest ? 0 : ueBadSignature;
}

bool TUpdateDialog::VerifyUpdates()
{
    m_verified = false;
    int code = m_connected ? unsafeListing() : int(ueNotConnected);
    if (!code)
        code = fetchManifest();
    if (!code)
        code = checkListing();
    if (!code)
        return true;
    m_manifest.reset();
    checkFailed(code);
    return false;
}

int TUpdateDialog::unsafeListing() const
{
    for (const TUpdateFileRec& f : m_info.files)
        if (IsUnsafeUpdateFile(f))
            return ueUnsafeName;
    return 0;
}

int TUpdateDialog::checkListing() const
{
    // The listing decides what is newer: each marked file must say what the signed list says.
    for (const TUpdateFileRec& f : m_info.files) {
        if (!f.toUpdate)
            continue;
        const auto it = m_manifest->files.constFind(listedPath(f));
        if (it == m_manifest->files.cend() || it->size != f.size || it->datetime != f.datetime ||
            it->version != f.version)
            return ueBadSignature;
    }
    return m_manifest->updater ? 0 : int(ueBadSignature);
}

int TUpdateDialog::downloadSet()
{
    const QString folder = UpdateFolder();
    for (TUpdateFileRec& f : m_info.files) {
        if (!f.toUpdate)
            continue;
        const TSignedUpdateFile& signedFile = *m_manifest->files.constFind(listedPath(f));
        if (const int code =
                downloadFile(m_info.downloadPath + f.dlparam + u'/', folder + f.dlfile, signedFile))
            return code;
        f.downloaded = true;
    }
    return downloadFile(UpdateAppPath, folder + UpdaterFileName, *m_manifest->updater);
}

void TUpdateDialog::removeSet()
{
    const QString folder = UpdateFolder();
    for (TUpdateFileRec& f : m_info.files) {
        if (f.downloaded)
            QFile::remove(folder + f.dlfile);
        f.downloaded = false;
    }
    QFile::remove(folder + UpdaterFileName);
    QFile::remove(folder + UpdateInfoFileName);
}

bool TUpdateDialog::writeUpdateInfo() const
{
    const QString path = UpdateFolder() + UpdateInfoFileName;
    QFile::remove(path);
    TMemIniFile ini(path);
    const QString app = QStringLiteral("APP");
    ini.WriteString(app, QStringLiteral("Name"), ProductTitle);
    ini.WriteString(app, QStringLiteral("Exe"),
                    QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    ini.WriteString(app, QStringLiteral("Ident"), UpdateIdentLower);
    ini.WriteString(app, QStringLiteral("Run"), m_restartNeeded ? QStringLiteral("1") : QStringLiteral("0"));
    int n = 0;
    for (const TUpdateFileRec& f : m_info.files) {
        if (!f.downloaded)
            continue;
        const QString section = QStringLiteral("FILE%1").arg(++n);
        ini.WriteString(section, QStringLiteral("Name"), f.name);
        ini.WriteInteger(section, QStringLiteral("Size"), f.size);
        ini.WriteString(section, QStringLiteral("DateTime"),
                        f.datetime.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
        ini.WriteString(section, QStringLiteral("DLFile"), f.dlfile);
    }
    return ini.UpdateFile();
}

int TUpdateDialog::RunUpdater()
{
    const QString folder = UpdateFolder();
    const QString updater = folder + UpdaterFileName;
    // Only the updater of a verified set, still holding its signed bytes, is run.
    int error = ueBadSignature;
    if (m_verified && m_manifest && m_manifest->updater) {
        QFile file;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (RegularFile::OpenWhole(updater, file) && hash.addData(&file) &&
            hash.result() == m_manifest->updater->sha256)
            error = 0;
    }
    if (error) {
        removeSet();
        writeRunLog(folder, error);
        return 1;
    }
    // Downloaded without permissions; only its owner may run it.
    QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    error = ShellOpen(updater, QStringLiteral("-auto"), folder, m_restartNeeded);
    if (error == 0)
        return 0;
    writeRunLog(folder, error);
    return error == UpdaterStartRefused ? 9 : 1;
}

void TUpdateDialog::writeRunLog(const QString& folder, int error)
{
    FileSync::SaveWhole(folder + QStringLiteral("runapp.log"), QByteArray::number(error) + "\r\n");
}

bool TUpdateDialog::FetchNotice()
{
    if (!m_connected) {
        m_lastCode = ueNotConnected;
        return false;
    }
    QByteArray body;
    if (const int code = getAll(QStringLiteral("/info/") + UpdateIdentLower + u'/', body)) {
        m_lastCode = code;
        return false;
    }
    m_noticeLines = NoticeLinesFromBody(body);
    return true;
}
