#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The local crash log "crash.log" beside the program: one entry per uncaught error, trimmed to
// its last 200 lines once it grows past 512 KiB. Only the user can read it. Writing it never
// fails the caller.
class CrashLog {
public:
    static constexpr qint64 trimAbove = 512 * 1024;
    static constexpr int keepLines = 200;

    // Appends one entry and trims the file; every error inside is swallowed.
    static void logCrash(const QString& message, const QString& stack);

    // One entry: the local time, a blank, the message, "\n", the stack, "\n". Bearer tokens
    // are masked and personal data taken out as the crash reports do.
    static QByteArray entry(const QDateTime& at, const QString& message, const QString& stack);
    // "Bearer <token>" in place of every bearer token of `text`.
    static QString maskTokens(QString text);

    static QString path();
    // The folder the log is written to: the program's folder unless set (tests).
    static void setFolder(const QString& folder);
    static void resetFolder();

private:
    static void trim(const QString& file);
};
