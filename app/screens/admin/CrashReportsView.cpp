/*
 * Lists crash reports from the AccountService as expandable cards and lets an admin copy or delete
 * them. The AdminList base calls fetch to load the reports, then header and row to draw them.
 * remove deletes through the service and then calls load again, which redraws the list. Each card
 * has a clickable summary (message, count, platform and version, user, time) and hidden details
 * holding the full stack, a copy button and a delete button.
 */
#include "screens/admin/CrashReportsView.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/admin/AdminParts.h"
#include "screens/admin/ClickableRow.h"
#include "services/accounts/AccountException.h"
#include "services/accounts/AccountService.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/overlays/DialogContent.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/text/ElidedText.h"
#include "widgets/kit/text/Label.h"

CrashReportsView::CrashReportsView(AccountService* accounts, QWidget* parent)
    : AdminList(accounts, QStringLiteral("adm_crash_none"), parent)
{}

QCoro::Task<QList<CrashReport>> CrashReportsView::fetch(AccountService& accounts)
{
    return accounts.adminCrashes();
}

QCoro::Task<> CrashReportsView::remove(std::optional<QString> id)
{
    // Without a service there is nothing to delete.
    if (!accounts())
        co_return;
    // The guard becomes false if this view is destroyed while a co_await is pending. Each step
    // after an await checks it before touching the view.
    const PageGuard guard(this);
    // Only deleting everything asks for confirmation first; a single report is deleted at once.
    if (!id) {
        auto asking = confirmDestructive(this, L::of(this, Texts::adm_crash_clear),
            L::of(this, Texts::adm_crash_clear_confirm), L::of(this, Texts::delete_));
        const bool sure = co_await std::move(asking);
        // A declined dialog, or a view that closed while the dialog was open, ends here without
        // sending any request.
        if (!sure || !guard)
            co_return;
    }
    try {
        // The id is passed to the service unchanged, so nullopt asks it to delete every report.
        auto deleting = accounts()->adminDeleteCrashes(id);
        co_await std::move(deleting);
    } catch (const AccountException& failure) {
        if (guard)
            MessageBar::show(this, L::ofRuntimeKey(this, failure.key()));
        co_return;
    }
    if (!guard)
        co_return;
    // Reloading redraws the list from the service's answer, so a deleted card disappears only once
    // this fetch completes.
    auto reloading = load();
    co_await std::move(reloading);
}

QString CrashReportsView::copyText(const CrashReport& report)
{
    // Example: platform windows, version 0.2.1, message M and stack S give "windows
    // 0.2.1\nM\n\nS". With an empty stack, the text ends at the blank line.
    return report.platform + QLatin1Char(' ') + report.version + QLatin1Char('\n') + report.message
        + QStringLiteral("\n\n") + report.stack.trimmed();
}

QString CrashReportsView::detailText(const CrashReport& report)
{
    const QString stack = report.stack.trimmed();
    // Example: message M with stack "  #0 f \n" gives "M\n\n#0 f"; with a blank stack it gives
    // "M\n\n-".
    return report.message + QStringLiteral("\n\n") + (stack.isEmpty() ? QStringLiteral("-") : stack);
}

QWidget* CrashReportsView::header()
{
    auto* row = new QWidget(column());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 0, 0, 0);
    // The count is the size of reports(), read without a check, so a list must be present when the
    // header is built.
    QLabel* count =
        Kit::label(L::of(this, Texts::adm_crash_count, {{QStringLiteral("count"), QString::number(reports()->size())}}),
            17, Qt::white, 700, row);
    count->setObjectName(QStringLiteral("count"));
    layout->addWidget(count, 1);
    auto* refresh = new IconButton(Icons::refresh, row);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setFixedSize(40, 40);
    PlainText::setToolTip(refresh, L::of(this, Texts::refresh));
    // Refresh reloads the whole list; Guard::start runs the load task without awaiting it here.
    connect(refresh, &IconButton::clicked, this, [this] { Guard::start(load()); });
    layout->addWidget(refresh);
    // Clear all is offered only when there is something to clear.
    if (!reports()->isEmpty()) {
        QPushButton* clear =
            Kit::filledButton(L::of(this, Texts::adm_crash_clear), QColor::fromRgba(AdminParts::dangerRed), row);
        clear->setObjectName(QStringLiteral("clearAll"));
        connect(clear, &QPushButton::clicked, this, [this] { Guard::start(remove()); });
        layout->addWidget(clear);
    }
    return row;
}

QWidget* CrashReportsView::row(const CrashReport& report)
{
    auto* card = new CardPanel(column());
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
    auto* title = new ElidedText(15, 600, Qt::white, summary);
    title->setMaxLines(2);
    title->setText(report.message);
    title->setObjectName(QStringLiteral("title"));
    // The title, the chips and the arrow all let mouse events through, so a click anywhere on the
    // summary reaches the ClickableRow.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    const QColor accent = Kit::accent(this);
    const QColor grey = QColor::fromRgba(AdminParts::greyText);
    chips->addWidget(AdminParts::chip(QStringLiteral("×") + report.count, accent, summary));
    chips->addWidget(AdminParts::chip(report.platform + QStringLiteral(" · ") + report.version, grey, summary));
    if (report.user)
        chips->addWidget(AdminParts::chip(*report.user, grey, summary));
    chips->addWidget(AdminParts::chip(AdminParts::when(report.lastAtMs), grey, summary));
    chips->addStretch(1);
    // The chips are made transparent once all are added. The stretch item has no widget and is
    // skipped.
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
    // The details use the system fixed-width font at 12 px so stack frames line up, and the text
    // can be selected.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    block->setFont(mono);
    block->setStyleSheet(
        QStringLiteral("QLabel { color: #DDDDDD; background: rgba(0,0,0,90); border-radius: 8px; padding: 10px; }"));
    detailLayout->addWidget(block);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* copy = Kit::textButton(L::of(this, Texts::dl_err_log_copy), Qt::white, details);
    copy->setObjectName(QStringLiteral("copy"));
    // The clipboard text is built once, when the card is made, and the lambda keeps its own copy
    // of it.
    const QString clipboardText = copyText(report);
    connect(copy, &QPushButton::clicked, this, [this, clipboardText] {
        QGuiApplication::clipboard()->setText(clipboardText);
        MessageBar::show(this, L::of(this, Texts::dl_err_log_copied));
    });
    actions->addWidget(copy);
    QPushButton* del = Kit::textButton(L::of(this, Texts::delete_), QColor::fromRgba(AdminParts::dangerRed), details);
    del->setObjectName(QStringLiteral("delete"));
    // The id is copied out so the lambda does not depend on the report after the list is replaced.
    const QString id = report.id;
    connect(del, &QPushButton::clicked, this, [this, id] { Guard::start(remove(id)); });
    actions->addWidget(del);
    detailLayout->addLayout(actions);
    // The details start hidden; only a click on the summary shows them.
    details->hide();
    layout->addWidget(details);

    // Toggles the details and swaps the arrow icon to match. ClickableRow runs this from a queued
    // call, after the release event has finished. The captured widgets are children of the card,
    // so they live exactly as long as the summary that holds this lambda.
    summary->onClick = [details, arrow, grey] {
        details->setHidden(!details->isHidden());
        arrow->setPixmap(Icons::pixmap(details->isHidden() ? Icons::expandMore : Icons::expandLess, 22, grey));
    };
    return card;
}
