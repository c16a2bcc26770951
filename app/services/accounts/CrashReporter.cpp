/*
 * Turns unexpected errors into scrubbed JSON records, keeps them in a queue file and uploads them
 * to the hosted service's /api/crash endpoint. Both report overloads and reportText pass through
 * accept, which drops repeats, keyed by message and first six stack lines, and caps the count per
 * object. Every file or network step runs one at a time on a SerialChain via serial, so enqueue,
 * send and the deletion on switching off never overlap. send re-reads the file, uploads each
 * record in turn and writes back only those the service did not take. m_enabled is read from
 * preferences by start and checked again inside each step.
 */
#include "services/accounts/CrashReporter.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "models/json/JsonText.h"
#include "services/accounts/AccountException.h"
#include "services/common/AppPaths.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/common/PersonalDataScrubber.h"
#include "services/common/PlatformName.h"
#include "services/common/SerialChain.h"
#include "services/net/Endpoints.h"
#include "services/net/NetworkError.h"
#include "services/net/CappedReplyBody.h"
#include "services/store/PreferencesStore.h"
#include "services/store/PrefKeys.h"
#include "services/common/WholeFile.h"

namespace {

constexpr qint64 maxUploadAnswerBytes = 64 * 1024;

// A NetworkError, or an AccountException with key err_timeout or err_network, counts as network
// trouble. Such errors are dropped by report, but reportText does not check this.
bool isNetworkTrouble(const std::exception& error)
{
    if (dynamic_cast<const NetworkError*>(&error))
        return true;
    if (const auto* account = dynamic_cast<const AccountException*>(&error))
        return account->key() == QLatin1String("err_timeout") || account->key() == QLatin1String("err_network");
    return false;
}

// Whether the record left the queue: any answer but a server error does.
QCoro::Task<bool> upload(
    QNetworkAccessManager* net, nlohmann::ordered_json record, std::optional<QString> token, int limitMs)
{
    QNetworkRequest request(Endpoints::url(Endpoint::HostedService, QStringLiteral("/api/crash")));
    request.setRawHeader("Content-Type", "application/json");
    if (token)
        request.setRawHeader("Authorization", QByteArray("Bearer ") + token->toUtf8());
    // With manual redirects, a 3xx answer comes back as is and, being under 500, takes the record
    // out of the queue.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QPointer<QNetworkReply> reply = net->post(request, JsonText::toJson(record));
    // The answer is not read; a few KB of it are as many as the service ever sends.
    const CappedReplyBody capped(reply, maxUploadAnswerBytes);
    // After limitMs the timer aborts the reply, which then ends with OperationCanceledError, and
    // the record stays.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, [reply] { reply->abort(); });
    limit.start(limitMs);
    QNetworkReply* const answering = reply.data();
    co_await answering;
    limit.stop();
    // The reply may have been deleted during the await; the record then stays.
    if (!reply)
        co_return false;
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status code means no HTTP answer arrived, such as a refused connection, so the record
    // stays.
    if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError)
        co_return false;
    // A closed connection counts as code 0 whatever status it carries. Otherwise 200 or 413 takes
    // the record out of the queue, and 503 keeps it.
    const int code = reply->error() == QNetworkReply::RemoteHostClosedError ? 0 : status.toInt();
    co_return code > 0 && code < 500;
}
} // namespace

CrashReporter::CrashReporter(PreferencesStore& store, TokenProvider tokenProvider, QObject* parent)
    : QObject(parent), m_store(store), m_tokenProvider(std::move(tokenProvider)),
      m_network(new QNetworkAccessManager(this)), m_chain(std::make_unique<SerialChain>())
{
    // The manager is a child of this object, and the chain is owned through the unique_ptr.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

CrashReporter::~CrashReporter() = default;

QString CrashReporter::queuePath()
{
    return AppPaths::appSupportFile(QStringLiteral("crash_queue.json"));
}

void CrashReporter::start()
{
    try {
        // A failing preferences read leaves reporting on.
        m_enabled = m_store.get(PrefKeys::crashReportsEnabled);
    } catch (const std::exception&) {
        m_enabled = true;
    }
    serial([this] { return send(); });
}

void CrashReporter::setEnabled(bool on)
{
    m_enabled = on;
    try {
        m_store.set(PrefKeys::crashReportsEnabled, on);
    } catch (const std::exception&) {}
    if (!on) {
        // The deletion is queued behind pending steps rather than done at once. A send already
        // under way therefore finishes first, sees m_enabled off and does not rewrite the file.
        serial([]() -> QCoro::Task<> {
            QFile::remove(queuePath());
            co_return;
        });
    }
}

void CrashReporter::report(const std::exception& error, const std::optional<QString>& stackTrace)
{
    try {
        if (!m_enabled || isNetworkTrouble(error))
            return;
        accept(QString::fromUtf8(error.what()), stackTrace);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "reporting must never raise an error of its own");
    }
}

void CrashReporter::report(std::exception_ptr error, const std::optional<QString>& stackTrace)
{
    try {
        // A null exception_ptr is not rethrown, so it reports nothing.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        report(e, stackTrace);
    } catch (...) {
        // Not a std::exception: there is no text to report.
        reportText(QStringLiteral("unknown error"), stackTrace);
    }
}

void CrashReporter::reportText(const QString& message, const std::optional<QString>& stackTrace)
{
    try {
        if (m_enabled)
            accept(message, stackTrace);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "reporting must never raise an error of its own");
    }
}

void CrashReporter::accept(const QString& text, const std::optional<QString>& stackTrace)
{
    const QString message = scrub(text).trimmed();
    if (message.isEmpty())
        return;
    const QString stack = scrub(stackTrace.value_or(QString()));
    // The key is the scrubbed message plus at most the first six stack lines, so errors differing
    // only deeper in the stack count as one.
    const QString key = message + QLatin1Char('\n') + stack.split(QLatin1Char('\n')).mid(0, 6).join(QLatin1Char('\n'));
    if (m_seen.contains(key))
        return;
    // Remembered before the count check, so a repeat is dropped even after the cap is reached.
    m_seen.insert(key);
    // After 10 accepted reports, new errors are neither queued nor sent for the rest of this
    // object's life.
    if (m_reportCount >= maxReportsPerRun)
        return;
    ++m_reportCount;
    nlohmann::ordered_json record = nlohmann::ordered_json::object({
        {QStringLiteral("version"), m_version},
        {QStringLiteral("platform"), platformName()},
        {QStringLiteral("message"), message.left(maxMessage)},
        {QStringLiteral("stack"), stack.left(maxStack)},
    });
    // Two chain steps in this order, so the record is in the file before send reads it.
    serial([this, record] { return enqueue(record); });
    serial([this] { return send(); });
}

void CrashReporter::serial(std::function<QCoro::Task<>()> step)
{
    // Every step swallows its own failure, so the chain always goes on; a step whose turn comes
    // after this object is gone does nothing.
    QPointer<CrashReporter> self(this);
    auto guarded = [self, step]() -> QCoro::Task<> {
        if (!self)
            co_return;
        try {
            auto task = step();
            co_await std::move(task);
        } catch (...) {
            IgnoredError::note(std::current_exception(), "a failed step must not stop the ones queued after it");
        }
    };
    Guard::start(m_chain->run(guarded));
}

QCoro::Task<> CrashReporter::settled()
{
    // An empty step queued last completes only after every earlier step, because the chain runs
    // steps in order.
    auto waiting = m_chain->run([]() -> QCoro::Task<> { co_return; });
    co_await std::move(waiting);
}

QCoro::Task<> CrashReporter::enqueue(nlohmann::ordered_json record)
{
    if (!m_enabled)
        co_return;
    QList<nlohmann::ordered_json> queue = readQueue();
    queue.append(std::move(record));
    // Oldest records go first: with 20 queued, adding one removes the first, keeping the 20
    // newest.
    while (queue.size() > maxQueued)
        queue.removeFirst();
    writeQueue(queue);
}

QCoro::Task<> CrashReporter::send()
{
    if (!m_enabled)
        co_return;
    const QList<nlohmann::ordered_json> queue = readQueue();
    if (queue.isEmpty())
        co_return;
    std::optional<QString> token;
    if (m_tokenProvider) {
        try {
            // A throwing provider leaves token empty, and the uploads go without an Authorization
            // header.
            token = m_tokenProvider();
        } catch (...) {
            IgnoredError::note(std::current_exception(), "without a token the reports go anonymous");
        }
    }
    // The session may end, and this object with it, during an upload.
    QPointer<CrashReporter> self(this);
    QList<nlohmann::ordered_json> stays;
    // Records are uploaded one after another with the single token read above. Those not taken are
    // collected in stays to be written back.
    for (const nlohmann::ordered_json& record : queue) {
        auto sending = upload(m_network, record, token, m_uploadMs);
        const bool left = co_await std::move(sending);
        if (!self)
            co_return;
        if (!left)
            stays.append(record);
    }
    // Switched off meanwhile: the deletion queued behind this pass must find nothing new.
    if (m_enabled)
        writeQueue(stays);
}

QList<nlohmann::ordered_json> CrashReporter::readQueue()
{
    QFile file(queuePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing or unreadable file, text that is not a JSON array, and non-object elements all
    // read as nothing.
    const std::optional<nlohmann::ordered_json> doc = JsonText::parse(file.readAll());
    QList<nlohmann::ordered_json> records;
    if (!doc || !doc->is_array())
        return records;
    for (const nlohmann::ordered_json& record : *doc) {
        if (record.is_object())
            records.append(record);
    }
    return records;
}

void CrashReporter::writeQueue(const QList<nlohmann::ordered_json>& records)
{
    // An empty queue deletes the file rather than writing an empty array.
    if (records.isEmpty()) {
        QFile::remove(queuePath());
        return;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const nlohmann::ordered_json& record : records)
        list.push_back(record);
    WholeFile::write(queuePath(), JsonText::toJson(list));
}

QString CrashReporter::scrub(const QString& input)
{
    return PersonalDataScrubber::scrub(input);
}
