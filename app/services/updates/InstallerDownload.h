#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <stdexcept>

#include "services/updates/UpdateNetwork.h"

// A download of the installer that cannot be used: refused address or version text, a failed
// or stalled transfer, a full disk, or a digest that is missing or differs.
class InstallerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fetches a new version's installer into a private folder of its own and checks its SHA-256
// digest against the one the version check gave. The digest proves that the bytes are the ones
// the hosted service announced; trust rests on TLS to that service, so only https is fetched
// (plain http only on loopback, where the tests' fakes live), redirects included.
class InstallerDownload {
public:
    struct Limits {
        int idleMs = 60000; // no byte for this long fails the download
    };
    // The download fraction, or none while the length is unknown.
    using Progress = std::function<void(std::optional<double> fraction)>;

    // The path of the checked installer, in a new folder only this user can enter (kept: the
    // installer runs from it). Throws InstallerError; a file whose digest differs is deleted,
    // and nothing stays behind after any other failure either.
    static QCoro::Task<QString> fetch(
        UpdateNetwork network, QUrl url, QString latest, std::optional<QString> sha256, Progress progress);
    static QCoro::Task<QString> fetch(UpdateNetwork network, QUrl url, QString latest, std::optional<QString> sha256,
        Progress progress, Limits limits);

    // True for a version text that can stand in a file name: no "/", "\", ":" or "..", and
    // only letters, digits, ".", "_", "+" and "-", starting with a letter or digit (64 at most).
    static bool isPlainVersionName(const QString& latest);
    // https, or http to a loopback host.
    static bool isAllowedAddress(const QUrl& url);
    static QString fileNameFor(const QString& latest)
    {
        return QStringLiteral("TavixMusic_Setup_") + latest + QStringLiteral(".exe");
    }
    // The silent-installation switches of the setup program.
    static QStringList silentSwitches();
};
