#include "services/store/KeychainBackend.h"

#include <QCoroSignal>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {
// Runs the job and waits for it. A job that outlives the wait is left to delete itself when it
// ends: deleting a running job could pull its state from under the pending D-Bus reply.
QCoro::Task<void> run(QKeychain::Job* job, std::chrono::milliseconds timeout)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    // Started from the event loop, so the wait below is connected before any answer can come.
    QTimer::singleShot(0, job, &QKeychain::Job::start);
    auto finishing = qCoro(job, &QKeychain::Job::finished, timeout);
    const auto finished = co_await std::move(finishing);
    if (!finished) {
        job->setAutoDelete(true);
        throw SecretStoreError("the secret store did not answer in time");
    }
}

QString describe(const QKeychain::Job& job)
{
    const QString text = job.errorString();
    return text.isEmpty() ? QStringLiteral("error %1").arg(int(job.error())) : text;
}
} // namespace

const QString KeychainBackend::defaultService = QStringLiteral("Tavix Music");

KeychainBackend::KeychainBackend(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service)), m_timeout(timeout)
{}

QCoro::Task<std::optional<QString>> KeychainBackend::read(QString name)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(name);
    auto running = run(job, m_timeout);
    co_await std::move(running);
    const std::unique_ptr<QKeychain::ReadPasswordJob> done(job);
    if (done->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (done->error() != QKeychain::NoError)
        throw SecretStoreError(describe(*done).toStdString());
    co_return done->textData();
}

QCoro::Task<void> KeychainBackend::write(QString name, QString value)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(name);
    job->setTextData(value);
    auto running = run(job, m_timeout);
    co_await std::move(running);
    const std::unique_ptr<QKeychain::WritePasswordJob> done(job);
    if (done->error() != QKeychain::NoError)
        throw SecretStoreError(describe(*done).toStdString());
}
