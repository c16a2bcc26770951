#include "screens/admin/CrashReportsView.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "models/JsonRead.h"
#include "screens/admin/AdminParts.h"
#include "screens/admin/ClickableRow.h"
#include "screens/admin/ElidedLabel.h"
#include "screens/admin/PullRefreshArea.h"
#include "services/accounts/AccountException.h"
#include "services/accounts/AccountService.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/CardPanel.h"
#include "widgets/kit/Fonts.h"
#include "widgets/kit/IconButton.h"
#include "widgets/kit/Icons.h"
#include "widgets/kit/MessageBar.h"
#include "widgets/kit/PageGuard.h"
#include "widgets/library/BusySpinner.h"
#include "widgets/library/LibraryParts.h"

namespace {

QString member(const QJsonObject& report, const char* key)
{
    return JsonRead::anyAsText(report.value(QLatin1String(key)));
}

QString trimmedStack(const QJsonObject& report)
{
    return member(report, "stack").trimmed();
}

} // namespace

CrashReportsView::CrashReportsView(AccountService* accounts, QWidget* parent)
    : QWidget(parent), m_accounts(accounts)
{
    m_pages = new QStackedLayout(this);
    auto* spinnerPage = new QWidget(this);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new BusySpinner(32, spinnerPage), 0, Qt::AlignCenter);
    m_pages->addWidget(spinnerPage);

    m_errorText = AdminParts::message(QString(), this);
    m_errorText->setObjectName(QStringLiteral("error"));
    m_pages->addWidget(m_errorText);

    m_area = new PullRefreshArea(this);
    auto* outer = new QWidget;
    auto* centre = new QHBoxLayout(outer);
    centre->setContentsMargins(16, 12, 16, 24);
    auto* column = new QWidget(outer);
    column->setMaximumWidth(AdminParts::listMaxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    centre->addStretch(1);
    centre->addWidget(column, 1000, Qt::AlignTop);
    centre->addStretch(1);
    m_area->setWidget(outer);
    m_pages->addWidget(m_area);
    connect(m_area, &PullRefreshArea::pulled, this, [this] { Guard::start(load()); });
}

void CrashReportsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        Guard::start(load());
    }
}

QCoro::Task<> CrashReportsView::load()
{
    if (!m_accounts)
        co_return;
    QPointer<CrashReportsView> self(this);
    PageGuard guard(this);
    try {
        auto listing = m_accounts->adminCrashes();
        QList<QJsonObject> reports = co_await std::move(listing);
        if (!self || !guard)
            co_return;
        showReports(reports);
        co_return;
    } catch (const AccountException& failure) {
        if (!self)
            co_return;
        m_error = failure.error;
        if (!guard)
            co_return;
    }
    render();
}

QCoro::Task<> CrashReportsView::remove(std::optional<QString> id)
{
    if (!m_accounts)
        co_return;
    QPointer<CrashReportsView> self(this);
    PageGuard guard(this);
    if (!id) {
        auto asking = confirmDestructive(this, L::of(this, QStringLiteral("adm_crash_clear")),
            L::of(this, QStringLiteral("adm_crash_clear_confirm")), L::of(this, QStringLiteral("delete")));
        const bool sure = co_await std::move(asking);
        if (!sure || !self || !guard)
            co_return;
    }
    try {
        auto deleting = m_accounts->adminDeleteCrashes(id);
        co_await std::move(deleting);
    } catch (const AccountException& failure) {
        if (self && guard)
            MessageBar::show(this, L::of(this, failure.error));
        co_return;
    }
    if (!self || !guard)
        co_return;
    auto reloading = load();
    co_await std::move(reloading);
}

void CrashReportsView::showReports(const QList<QJsonObject>& reports)
{
    m_started = true;
    m_reports = reports;
    m_error.reset();
    render();
}

QString CrashReportsView::copyText(const QJsonObject& report)
{
    return member(report, "platform") + QLatin1Char(' ') + member(report, "version") + QLatin1Char('\n')
        + member(report, "message") + QStringLiteral("\n\n") + trimmedStack(report);
}

QString CrashReportsView::detailText(const QJsonObject& report)
{
    const QString stack = trimmedStack(report);
    return member(report, "message") + QStringLiteral("\n\n") + (stack.isEmpty() ? QStringLiteral("-") : stack);
}

void CrashReportsView::render()
{
    if (m_error) {
        PlainText::set(m_errorText, L::of(this, *m_error));
        m_area->setPullEnabled(false);
        m_pages->setCurrentWidget(m_errorText);
        return;
    }
    if (!m_reports) {
        m_pages->setCurrentIndex(0);
        return;
    }
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_column->addWidget(header());
    if (m_reports->isEmpty()) {
        m_column->addSpacing(48);
        m_column->addWidget(AdminParts::message(L::of(this, QStringLiteral("adm_crash_none")), m_column->parentWidget()));
    }
    for (const QJsonObject& report : *m_reports)
        m_column->addWidget(crashTile(report));
    m_column->addStretch(1);
    m_area->setPullEnabled(true);
    m_pages->setCurrentWidget(m_area);
}

QWidget* CrashReportsView::header()
{
    auto* row = new QWidget(m_column->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 0, 0, 0);
    QLabel* count = LibraryParts::label(L::of(this, QStringLiteral("adm_crash_count"),
                                            { { QStringLiteral("count"), QString::number(m_reports->size()) } }),
        17, Qt::white, 700, row);
    count->setObjectName(QStringLiteral("count"));
    layout->addWidget(count, 1);
    auto* refresh = new IconButton(Icons::refresh, row);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setFixedSize(40, 40);
    PlainText::setToolTip(refresh, L::of(this, QStringLiteral("refresh")));
    connect(refresh, &IconButton::clicked, this, [this] { Guard::start(load()); });
    layout->addWidget(refresh);
    if (!m_reports->isEmpty()) {
        QPushButton* clear = LibraryParts::filledButton(L::of(this, QStringLiteral("adm_crash_clear")),
            QColor::fromRgba(AdminParts::dangerRed), row);
        clear->setObjectName(QStringLiteral("clearAll"));
        connect(clear, &QPushButton::clicked, this, [this] { Guard::start(remove()); });
        layout->addWidget(clear);
    }
    return row;
}

QWidget* CrashReportsView::crashTile(const QJsonObject& report)
{
    auto* card = new CardPanel(m_column->parentWidget());
    card->setObjectName(QStringLiteral("crashTile"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->setSpacing(8);

    auto* summary = new ClickableRow(card);
    summary->setObjectName(QStringLiteral("expand"));
    auto* summaryLayout = new QHBoxLayout(summary);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* title = new ElidedLabel(member(report, "message"), 2, summary);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Fonts::text(15, 600));
    title->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; }"));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    const QColor accent = LibraryParts::accent(this);
    const QColor grey = QColor::fromRgba(AdminParts::greyText);
    chips->addWidget(AdminParts::chip(QStringLiteral("×") + member(report, "count"), accent, summary));
    chips->addWidget(AdminParts::chip(member(report, "platform") + QStringLiteral(" · ") + member(report, "version"), grey, summary));
    if (report.contains(QStringLiteral("user")) && !report.value(QStringLiteral("user")).isNull())
        chips->addWidget(AdminParts::chip(member(report, "user"), grey, summary));
    chips->addWidget(AdminParts::chip(AdminParts::when(report.value(QStringLiteral("lastAt"))), grey, summary));
    chips->addStretch(1);
    for (int i = 0; i < chips->count(); ++i) {
        if (QWidget* w = chips->itemAt(i)->widget())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    texts->addLayout(chips);
    summaryLayout->addLayout(texts, 1);
    auto* arrow = new QLabel(summary);
    arrow->setPixmap(Icons::pixmap(Icons::expandMore, 22, grey));
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    summaryLayout->addWidget(arrow, 0, Qt::AlignTop);
    layout->addWidget(summary);

    auto* details = new QWidget(card);
    details->setObjectName(QStringLiteral("details"));
    auto* detailLayout = new QVBoxLayout(details);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    auto* block = new QLabel(details);
    block->setObjectName(QStringLiteral("detail"));
    PlainText::set(block, detailText(report));
    block->setWordWrap(true);
    block->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    block->setFont(mono);
    block->setStyleSheet(QStringLiteral("QLabel { color: #DDDDDD; background: rgba(0,0,0,90); border-radius: 8px; padding: 10px; }"));
    detailLayout->addWidget(block);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* copy = LibraryParts::textButton(L::of(this, QStringLiteral("dl_err_log_copy")), Qt::white, details);
    copy->setObjectName(QStringLiteral("copy"));
    const QString clipboardText = copyText(report);
    connect(copy, &QPushButton::clicked, this, [this, clipboardText] {
        QGuiApplication::clipboard()->setText(clipboardText);
        MessageBar::show(this, L::of(this, QStringLiteral("dl_err_log_copied")));
    });
    actions->addWidget(copy);
    QPushButton* del = LibraryParts::textButton(L::of(this, QStringLiteral("delete")), QColor::fromRgba(AdminParts::dangerRed), details);
    del->setObjectName(QStringLiteral("delete"));
    const QString id = member(report, "id");
    connect(del, &QPushButton::clicked, this, [this, id] { Guard::start(remove(id)); });
    actions->addWidget(del);
    detailLayout->addLayout(actions);
    details->hide();
    layout->addWidget(details);

    summary->onClick = [details, arrow, grey] {
        details->setHidden(!details->isHidden());
        arrow->setPixmap(Icons::pixmap(details->isHidden() ? Icons::expandMore : Icons::expandLess, 22, grey));
    };
    return card;
}
