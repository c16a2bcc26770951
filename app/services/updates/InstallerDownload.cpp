/*
 * Downloads an update installer for a version. It checks that the version is a plain file name and
 * that the address is allowed, then streams the reply into a file in a new private temporary
 * folder while hashing it and reporting progress. The file is committed, and its SHA-256 must
 * equal the expected digest. Any failure throws InstallerError and the folder is removed; success
 * keeps it and returns the file's path.
 */
#include "services/updates/InstallerDownload.h"

#include <QDir>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <memory>

#include "services/net/HttpFetch.h"
#include "services/net/NetworkError.h"
#include "services/net/ReplyByteStream.h"
#include "services/updates/DigestSink.h"
#include "services/common/WholeFile.h"

namespace {

bool isLoopbackHost(const QString& host)
{
    // Besides the name localhost, only literal loopback addresses count: another host name does
    // not parse as an address and is refused.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The folder the download lives in: removed after a failure, kept after a success.
struct PrivateFolder {
    QString path;
    bool keep = false;
    ~PrivateFolder()
    {
        // keep is set only after the digest matches, so an exception anywhere earlier removes the
        // folder with any partial file.
        if (!keep && !path.isEmpty())
            QDir(path).removeRecursively();
    }
};

std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> start(QNetworkAccessManager& network, const QUrl& url)
{
    QNetworkRequest request(url);
    // Every hop is checked against the same rule as the first address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Always fetched from the network, never answered from a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = network.get(request);
    // Read as it comes: the installer never sits in memory whole.
    reply->setReadBufferSize(ReplyByteStream::chunkBytes * 4);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (InstallerDownload::isAllowedAddress(target))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    // Leaving fetch by any path, including a throw, aborts the request and schedules the reply's
    // deletion.
    return {reply, [](QNetworkReply* r) {
                r->abort();
                r->deleteLater();
            }};
}

} // namespace

bool InstallerDownload::isPlainVersionName(const QString& latest)
{
    // The explicit checks reject separators, a drive colon and "..", which the pattern alone would
    // let through in a name such as "1..2"; "1.2.3" passes, "../x" does not.
    if (latest.contains(QLatin1Char('/')) || latest.contains(QLatin1Char('\\')) || latest.contains(QLatin1Char(':'))
        || latest.contains(QLatin1String("..")))
        return false;
    // The first character must be a letter or digit, the whole name at most 64 characters.
    static const QRegularExpression plain(QStringLiteral("^[0-9A-Za-z][0-9A-Za-z._+-]{0,63}$"));
    return plain.match(latest).hasMatch();
}

bool InstallerDownload::isAllowedAddress(const QUrl& url)
{
    if (!HttpFetch::isFetchable(url))
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

QStringList InstallerDownload::silentSwitches()
{
    return {QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"), QStringLiteral("/NORESTART"),
        QStringLiteral("/CLOSEAPPLICATIONS")};
}

QCoro::Task<QString> InstallerDownload::fetch(
    UpdateNetwork network, QUrl url, QString latest, std::optional<QString> sha256, Progress progress)
{
    return fetch(
        std::move(network), std::move(url), std::move(latest), std::move(sha256), std::move(progress), Limits());
}

QCoro::Task<QString> InstallerDownload::fetch(
    UpdateNetwork network, QUrl url, QString latest, std::optional<QString> sha256, Progress progress, Limits limits)
{
    if (!isPlainVersionName(latest))
        throw InstallerError("installer: the version is not a plain file name");
    if (!isAllowedAddress(url))
        throw InstallerError("installer: only https addresses are fetched");

    PrivateFolder folder;
    {
        // QTemporaryDir makes the folder readable by this user only (0700).
        QTemporaryDir made(QDir(QDir::tempPath()).filePath(QStringLiteral("TavixMusic_Update_XXXXXX")));
        if (!made.isValid())
            throw InstallerError("installer: no private folder for the download");
        made.setAutoRemove(false);
        folder.path = made.path();
    }
    const QString target = QDir(folder.path).filePath(fileNameFor(latest));
    // QSaveFile writes aside and puts the file at the target only on commit.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw InstallerError("installer: cannot write the download");

    auto reply = start(network.manager(), url);
    ReplyByteStream stream(reply.get());
    DigestSink digest;
    qint64 received = 0;
    std::optional<double> shown;
    bool checkedStatus = false;
    for (;;) {
        std::optional<QByteArray> chunk;
        try {
            auto next = stream.next(limits.idleMs);
            chunk = co_await std::move(next);
        } catch (const NetworkError& error) {
            throw InstallerError("installer: " + error.message().toStdString());
        }
        // The status is read after the first wait, once the headers have arrived, and before the
        // end check, so even an empty non-200 answer fails: a 404 throws "answer status 404".
        if (!checkedStatus) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 200)
                throw InstallerError("installer: answer status " + std::to_string(status));
            checkedStatus = true;
        }
        // No chunk marks the end of the body.
        if (!chunk)
            break;
        if (file.write(*chunk) != chunk->size())
            throw InstallerError("installer: cannot write the download");
        digest.add(*chunk);
        received += chunk->size();
        // A missing length reads as 0 and shows no progress. With 512 of 2048 bytes the fraction
        // is 0.25; more bytes than announced stay at 1.0, and an unchanged fraction is not
        // reported twice.
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced >= 1) {
            const double fraction = std::min(1.0, double(received) / double(announced));
            if (fraction != shown) {
                shown = fraction;
                if (progress)
                    progress(fraction);
            }
        }
    }
    if (!WholeFile::commit(file))
        throw InstallerError("installer: cannot write the download");
    digest.close();

    // The expected digest is trimmed and lower-cased to match the sink's text; a missing digest
    // fails like a different one, and the file is removed.
    const QString expected = sha256.value_or(QString()).trimmed().toLower();
    if (expected.isEmpty() || expected != digest.text()) {
        QFile::remove(target);
        throw InstallerError(expected.isEmpty() ? "installer: no digest to check" : "installer: the digest differs");
    }
    folder.keep = true;
    co_return target;
}
