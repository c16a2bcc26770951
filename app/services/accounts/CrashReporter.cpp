#include "services/accounts/CrashReporter.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTimer>
#include <memory>

#include "models/json/OrderedJsonReader.h"
#include "services/accounts/AccountException.h"
#include "services/common/AppPaths.h"
#include "services/common/Guard.h"
#include "services/common/PlatformName.h"
#include "services/common/SerialChain.h"
#include "services/net/Endpoints.h"
#include "services/net/NetworkError.h"
#include "services/store/PreferencesStore.h"
#include "services/store/PrefKeys.h"

namespace {

struct State {
    bool enabled = true;
    CrashReporter::TokenProvider tokenProvider;
    QString version = QStringLiteral(TAVIX_VERSION);
    QSet<QString> seen;
    int reportCount = 0;
    std::unique_ptr<SerialChain> chain = std::make_unique<SerialChain>();
};

State& state()
{
    static State s;
    return s;
}

// Owned by the application object, so it goes with it rather than outliving it.
QNetworkAccessManager* network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager && QCoreApplication::instance()) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return manager.data();
}

bool isNetworkTrouble(const std::exception& error)
{
    if (dynamic_cast<const NetworkError*>(&error))
        return true;
    if (const auto* account = dynamic_cast<const AccountException*>(&error))
        return account->error == QLatin1String("err_timeout") || account->error == QLatin1String("err_network");
    return false;
}

// Whether the record left the queue: any answer but a server error does.
QCoro::Task<bool> upload(QNetworkAccessManager* net, OrderedJson record, std::optional<QString> token)
{
    QNetworkRequest request(Endpoints::url(Endpoint::HostedService, QStringLiteral("/api/crash")));
    request.setRawHeader("Content-Type", "application/json");
    if (token)
        request.setRawHeader("Authorization", QByteArray("Bearer ") + token->toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QPointer<QNetworkReply> reply = net->post(request, record.toJson());
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, [reply] { reply->abort(); });
    limit.start(CrashReporter::uploadMs);
    co_await reply.data();
    limit.stop();
    if (!reply)
        co_return false;
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError)
        co_return false;
    const int code = reply->error() == QNetworkReply::RemoteHostClosedError ? 0 : status.toInt();
    co_return code > 0 && code < 500;
}
} // namespace

bool CrashReporter::enabled()
{
    return state().enabled;
}

CrashReporter::TokenProvider& CrashReporter::tokenProvider()
{
    return state().tokenProvider;
}

QString CrashReporter::version()
{
    return state().version;
}

QString CrashReporter::queuePath()
{
    return AppPaths::appSupportFile(QStringLiteral("crash_queue.json"));
}

void CrashReporter::reset()
{
    state() = State();
}

QCoro::Task<> CrashReporter::init()
{
    try {
        state().enabled = PreferencesStore::shared()
                              .getBool(PrefKeys::crashReportsEnabled)
                              .value_or(PrefKeys::crashReportsEnabledDefault);
    } catch (const std::exception&) {
        state().enabled = true;
    }
    state().version = QStringLiteral(TAVIX_VERSION);
    serial([] { return send(); });
    co_return;
}

void CrashReporter::setEnabled(bool on)
{
    state().enabled = on;
    try {
        PreferencesStore::shared().setBool(PrefKeys::crashReportsEnabled, on);
    } catch (const std::exception&) {}
    if (!on) {
        serial([]() -> QCoro::Task<> {
            QFile::remove(queuePath());
            co_return;
        });
    }
}

void CrashReporter::report(const std::exception& error, const std::optional<QString>& stackTrace)
{
    try {
        if (!state().enabled || isNetworkTrouble(error))
            return;
        accept(QString::fromUtf8(error.what()), stackTrace);
    } catch (...) {}
}

void CrashReporter::report(std::exception_ptr error, const std::optional<QString>& stackTrace)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        report(e, stackTrace);
    } catch (...) {
        reportText(QStringLiteral("unknown error"), stackTrace);
    }
}

void CrashReporter::reportText(const QString& message, const std::optional<QString>& stackTrace)
{
    try {
        if (state().enabled)
            accept(message, stackTrace);
    } catch (...) {}
}

void CrashReporter::accept(const QString& text, const std::optional<QString>& stackTrace)
{
    State& s = state();
    const QString message = scrub(text).trimmed();
    if (message.isEmpty())
        return;
    const QString stack = scrub(stackTrace.value_or(QString()));
    const QString key = message + QLatin1Char('\n') + stack.split(QLatin1Char('\n')).mid(0, 6).join(QLatin1Char('\n'));
    if (s.seen.contains(key))
        return;
    s.seen.insert(key);
    if (s.reportCount >= maxReportsPerRun)
        return;
    ++s.reportCount;
    OrderedJson record = OrderedJson::object({
        {QStringLiteral("version"), s.version},
        {QStringLiteral("platform"), platformName()},
        {QStringLiteral("message"), message.left(maxMessage)},
        {QStringLiteral("stack"), stack.left(maxStack)},
    });
    serial([record] { return enqueue(record); });
    serial([] { return send(); });
}

void CrashReporter::serial(std::function<QCoro::Task<>()> step)
{
    // Every step swallows its own failure, so the chain always goes on.
    auto guarded = [step]() -> QCoro::Task<> {
        try {
            auto task = step();
            co_await std::move(task);
        } catch (...) {}
    };
    Guard::start(state().chain->run(guarded));
}

QCoro::Task<> CrashReporter::settled()
{
    auto waiting = state().chain->run([]() -> QCoro::Task<> { co_return; });
    co_await std::move(waiting);
}

QCoro::Task<> CrashReporter::enqueue(OrderedJson record)
{
    if (!state().enabled)
        co_return;
    QList<OrderedJson> queue = readQueue();
    queue.append(std::move(record));
    while (queue.size() > maxQueued)
        queue.removeFirst();
    writeQueue(queue);
}

QCoro::Task<> CrashReporter::send()
{
    if (!state().enabled)
        co_return;
    const QList<OrderedJson> queue = readQueue();
    QNetworkAccessManager* net = network();
    if (queue.isEmpty() || !net)
        co_return;
    std::optional<QString> token;
    if (state().tokenProvider) {
        try {
            token = state().tokenProvider();
        } catch (...) {}
    }
    QList<OrderedJson> stays;
    for (const OrderedJson& record : queue) {
        auto sending = upload(net, record, token);
        if (!co_await std::move(sending))
            stays.append(record);
    }
    // Switched off meanwhile: the deletion queued behind this pass must find nothing new.
    if (state().enabled)
        writeQueue(stays);
}

QList<OrderedJson> CrashReporter::readQueue()
{
    QFile file(queuePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const std::optional<OrderedJson> doc = OrderedJsonReader::parse(file.readAll());
    QList<OrderedJson> records;
    if (!doc || !doc->isArray())
        return records;
    for (qsizetype i = 0; i < doc->size(); ++i) {
        if (doc->at(i).isObject())
            records.append(doc->at(i));
    }
    return records;
}

void CrashReporter::writeQueue(const QList<OrderedJson>& records)
{
    if (records.isEmpty()) {
        QFile::remove(queuePath());
        return;
    }
    OrderedJson list = OrderedJson::array();
    for (const OrderedJson& record : records)
        list.append(record);
    QSaveFile file(queuePath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(list.toJson());
    file.commit();
}

QString CrashReporter::scrub(const QString& input)
{
    QString text = input;
    static const QRegularExpression bearer(QStringLiteral("Bearer\\s+\\S+"));
    text.replace(bearer, QStringLiteral("Bearer <token>"));
    for (const char* variable : {"USERPROFILE", "HOME"}) {
        const QString value = qEnvironmentVariable(variable);
        if (value.size() <= 3)
            continue;
        text.replace(value, QStringLiteral("~"));
        QString slashed = value;
        slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
        text.replace(slashed, QStringLiteral("~"));
    }
    static const QRegularExpression windowsHome(
        QStringLiteral("[A-Za-z]:[\\\\/]+Users[\\\\/]+[^\\\\/\\s]+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression unixHome(QStringLiteral("/(home|Users)/[^/\\s]+"));
    static const QRegularExpression email(QStringLiteral("[^\\s@<>\"]+@[^\\s@<>\"]+\\.[A-Za-z]{2,}"));
    static const QRegularExpression hex(QStringLiteral("\\b[a-fA-F0-9]{40,}\\b"));
    static const QRegularExpression query(QStringLiteral("(https?://[^\\s?#]+)\\?[^\\s#]*"));
    text.replace(windowsHome, QStringLiteral("~"));
    text.replace(unixHome, QStringLiteral("~"));
    text.replace(email, QStringLiteral("<email>"));
    text.replace(hex, QStringLiteral("<token>"));
    text.replace(query, QStringLiteral("\\1?\u2026"));
    return text;
}
