/*
 * Implements the four-step first-run dialog: welcome, music folder, server address and done.
 * m_step chooses the page, and showStep rebuilds the counter, dots, buttons and page from scratch
 * each time, deleting the old page and sliding the new one in when asked. The single server field
 * outlives the pages: the server box adopts it on step 2 and showStep takes it back, so typed text
 * and test state survive navigation. Skip and the last button both go through finish, which saves
 * the typed server, starts a background folder scan without waiting, and closes the overlay once.
 */
#include "screens/onboarding/OnboardingDialog.h"

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "screens/onboarding/MusicFolderPick.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/library/DownloadService.h"
#include "services/library/ServerApi.h"
#include "services/locale/L.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/motion/Motion.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/text/Label.h"
#include "widgets/settings/SettingsParts.h"
#include "widgets/settings/SettingsStyle.h"

namespace {

// The four step dots: the current one long and in the accent colour.
class StepDots : public QWidget {
public:
    // Width is 14 px per dot (8 px dot plus 6 px gap) and 14 more for the long dot. For four dots
    // that is 70 px, of which 64 are painted.
    StepDots(int count, QWidget* parent) : QWidget(parent), m_count(count) { setFixedSize(count * 14 + 14, 8); }
    void setCurrent(int current, const QColor& accent)
    {
        m_current = current;
        m_accent = accent;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        double x = 0;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < m_count; ++i) {
            // The current dot is 22 px wide and the others 8, which is the 14 px difference
            // allowed for in the fixed width.
            const double w = i == m_current ? 22 : 8;
            // In right-to-left layouts the same running offset is measured from the right edge, so
            // the dots are mirrored.
            const double left = rtl ? width() - x - w : x;
            painter.setBrush(i == m_current ? m_accent : QColor(255, 255, 255, 60));
            painter.drawRoundedRect(QRectF(left, 0, w, 8), 4, 4);
            x += w + 6;
        }
    }

private:
    int m_count;
    int m_current = 0;
    QColor m_accent;
};

// The folder chosen in the dialog is scanned once it closes; the result is not waited for.
QCoro::Task<> scanInBackground(QPointer<DownloadService> downloads)
{
    // The service may have been destroyed by the time the dialog finishes.
    if (!downloads)
        co_return;
    try {
        auto scanning = downloads->scanFolder();
        co_await std::move(scanning);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "the library tab scans again when shown");
    }
}

QString text(const QObject* context, TextKey key, const L::Params& params = {})
{
    return L::of(context, key, params);
}

} // namespace

OnboardingDialog::OnboardingDialog(SettingsService settings, DownloadService* downloads, QWidget* parent)
    : CardPanel(parent), m_settings(settings), m_downloads(downloads)
{
    setObjectName(QStringLiteral("onboardingDialog"));
    setRadius(KitStyle::dialogRadius);
    setMaximumWidth(SettingsStyle::dialogMaxWidth);
    // The field is created once and owned by the dialog. It stays hidden until the server page
    // adopts it.
    m_server = Kit::field(QString(), text(this, Texts::server_address_hint), this);
    m_server->setObjectName(QStringLiteral("onboardingServerField"));
    m_server->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_server->hide();
    // Editing after a test drops the old ok or fail result, so it is not shown against a different
    // address. The status is redrawn only when the state actually changes.
    connect(m_server, &QLineEdit::textEdited, this, [this] {
        if (m_serverState != ServerState::idle) {
            m_serverState = ServerState::idle;
            refreshServerStatus();
        }
    });
    // Pressing Enter in the field runs the same test as the test button.
    connect(m_server, &QLineEdit::returnPressed, this, [this] { Guard::start(testServer()); });
    // buildFrame makes the counter, dots and buttons that showStep updates. loadFolder and prefill
    // set the state the pages read. Only then is the first step shown, without animation.
    buildFrame();
    loadFolder();
    prefill();
    showStep(false);
}

QSize OnboardingDialog::sizeHint() const
{
    const QSize hint = CardPanel::sizeHint();
    // The width is pinned to the dialog maximum, whatever the content asks for.
    return {SettingsStyle::dialogMaxWidth, hint.height()};
}

void OnboardingDialog::buildFrame()
{
    const QColor accent = Kit::accent(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(16);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(SettingsParts::iconTile(Icons::equalizer, accent, 0.0, 22, 20, false, this));
    m_counter =
        Kit::label(QString(), SettingsStyle::smallPx + 1, QColor::fromRgba(SettingsStyle::subtitleColor), 600, this);
    m_counter->setObjectName(QStringLiteral("onboardingStep"));
    top->addWidget(m_counter, 1);
    m_skip = Kit::textButton(text(this, Texts::ob_skip), QColor::fromRgba(SettingsStyle::subtitleColor), this);
    m_skip->setObjectName(QStringLiteral("onboardingSkip"));
    connect(m_skip, &QPushButton::clicked, this, [this] { finish(); });
    top->addWidget(m_skip);
    outer->addLayout(top);

    m_pageHolder = new QWidget(this);
    m_pageLayout = new QVBoxLayout(m_pageHolder);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pageHolder, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    m_dots = new StepDots(stepCount, this);
    bottom->addWidget(m_dots, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    m_back = Kit::textButton(text(this, Texts::ob_back), Qt::white, this);
    m_back->setObjectName(QStringLiteral("onboardingBack"));
    connect(m_back, &QPushButton::clicked, this, [this] { back(); });
    bottom->addWidget(m_back);
    m_main = Kit::filledButton(QString(), accent, this);
    m_main->setObjectName(QStringLiteral("onboardingMain"));
    // On the last step the main button finishes instead of advancing.
    connect(m_main, &QPushButton::clicked, this, [this] {
        if (m_step < stepCount - 1)
            next();
        else
            finish();
    });
    bottom->addWidget(m_main);
    outer->addLayout(bottom);
}

void OnboardingDialog::showStep(bool animate)
{
    const QColor accent = Kit::accent(this);
    // The counter is one-based, so step 0 reads as step 1.
    m_counter->setText(text(this, Texts::ob_step,
        {{QStringLiteral("i"), QString::number(m_step + 1)}, {QStringLiteral("n"), QStringLiteral("4")}}));
    m_counter->setAccessibleName(m_counter->text());
    // Skip is hidden on the last step and Back on the first.
    m_skip->setVisible(m_step < stepCount - 1);
    m_back->setVisible(m_step > 0);
    m_main->setText(text(this, m_step < stepCount - 1 ? Texts::ob_next : Texts::ob_start));
    // The dots are stored as a plain QWidget but are always the StepDots made in buildFrame.
    static_cast<StepDots*>(m_dots)->setCurrent(m_step, accent);

    // The field has to be taken back before the old page is scheduled for deletion. Otherwise it
    // would be deleted with the server box it sits in.
    if (m_server->parent() != this) {
        m_server->hide();
        m_server->setParent(this);
    }
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    // Both pointers belonged to the old server box. Clearing them makes refreshServerStatus a
    // no-op until serverBox sets them again.
    m_testButton = nullptr;
    m_status = nullptr;
    m_page = page();
    m_pageLayout->addWidget(m_page);
    // Step 2 is the server page, where typing starts in the address field.
    if (m_step == 2)
        m_server->setFocus();
    // A running entrance from an earlier step is stopped. Because it was started with
    // DeleteWhenStopped, stopping it also deletes it.
    if (m_entrance)
        m_entrance->stop();
    if (!animate)
        return;
    auto* fade = new QGraphicsOpacityEffect(m_page);
    fade->setOpacity(0);
    m_page->setGraphicsEffect(fade);
    auto* entrance = new QVariantAnimation(m_page);
    entrance->setDuration(SettingsStyle::stepMs);
    entrance->setStartValue(0.0);
    entrance->setEndValue(1.0);
    entrance->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> target = m_page;
    connect(entrance, &QVariantAnimation::valueChanged, m_page, [target](const QVariant& value) {
        // The left margin shrinks from stepSlidePx to 0 as the value rises. At 0.5 it is half of
        // stepSlidePx. The QPointer guards against the page being deleted mid-animation.
        if (target)
            target->setContentsMargins(int(SettingsStyle::stepSlidePx * (1 - value.toDouble())), 0, 0, 0);
    });
    // Once finished, the effect and the margin are removed so the page settles in its plain
    // layout.
    connect(entrance, &QVariantAnimation::finished, m_page, [target] {
        if (target) {
            target->setGraphicsEffect(nullptr);
            target->setContentsMargins(0, 0, 0, 0);
        }
    });
    m_entrance = entrance;
    entrance->start(QAbstractAnimation::DeleteWhenStopped);
    Motion::track(entrance);
}

QWidget* OnboardingDialog::page()
{
    struct StepLook {
        QString icon;
        TextKey title;
        TextKey body;
    };
    // One entry per step, indexed by m_step, which next and back keep between 0 and stepCount - 1.
    const StepLook looks[stepCount] = {
        {Icons::libraryMusic, Texts::ob_title, Texts::ob_welcome_body},
        {Icons::folder, Texts::ob_folder_title, Texts::ob_folder_body},
        {Icons::dns, Texts::ob_server_title, Texts::ob_server_body},
        {Icons::checkCircle, Texts::ob_done_title, Texts::ob_done_body},
    };
    const StepLook& look = looks[m_step];
    const QColor accent = Kit::accent(this);
    auto* holder = new QWidget(m_pageHolder);
    holder->setObjectName(QStringLiteral("onboardingPage%1").arg(m_step));
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(SettingsParts::iconTile(look.icon, accent, 0.2, 64, 32, true, holder));
    QLabel* title = Kit::label(text(this, look.title), SettingsStyle::headingPx, Qt::white, 700, holder);
    title->setWordWrap(true);
    title->setAccessibleName(title->text());
    layout->addWidget(title);
    QLabel* body = Kit::label(
        text(this, look.body), SettingsStyle::textPx, QColor::fromRgba(SettingsStyle::subtitleColor), 400, holder);
    body->setWordWrap(true);
    layout->addWidget(body);
    layout->addSpacing(4);
    switch (m_step) {
    case 0:
        layout->addWidget(feature(Icons::playArrow, text(this, Texts::ob_feat_library), holder));
        layout->addWidget(feature(Icons::download, text(this, Texts::ob_feat_download), holder));
        layout->addWidget(feature(Icons::cloudSync, text(this, Texts::ob_feat_sync), holder));
        break;
    case 1: layout->addWidget(folderBox(holder)); break;
    case 2: layout->addWidget(serverBox(holder)); break;
    // The default branch is the final step.
    default: layout->addWidget(feature(Icons::keyboardCommandKey, text(this, Texts::ob_done_desktop), holder)); break;
    }
    layout->addStretch(1);
    return holder;
}

QWidget* OnboardingDialog::feature(const QString& icon, const QString& line, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(12);
    layout->addWidget(
        SettingsParts::iconTile(icon, Kit::accent(this), SettingsStyle::iconTint, 34, 18, false, row), 0, Qt::AlignTop);
    QLabel* label = Kit::label(line, SettingsStyle::textPx, Qt::white, 400, row);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

QWidget* OnboardingDialog::folderBox(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* tile = new CardPanel(box);
    tile->setRadius(SettingsStyle::tileRadius);
    auto* tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(14, 12, 14, 12);
    tileLayout->setSpacing(12);
    tileLayout->addWidget(SettingsParts::iconTile(Icons::folder, Kit::accent(this), 0.0, 24, 22, false, tile));
    // The ellipsis of the dialog is the single character.
    // A path reads left to right in every language.
    QLabel* path =
        Kit::label(m_folderPath ? QChar(0x200E) + QDir::toNativeSeparators(*m_folderPath) : QStringLiteral("…"),
            SettingsStyle::textPx, Qt::white, 400, tile);
    path->setObjectName(QStringLiteral("onboardingFolder"));
    path->setWordWrap(true);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tileLayout->addWidget(path, 1);
    layout->addWidget(tile);
    // The warning shows only after the last pick returned notWritable. Choosing the default folder
    // or a successful pick clears it.
    if (m_folderError) {
        QLabel* error = Kit::label(
            *m_folderError, SettingsStyle::smallPx + 1, QColor::fromRgba(SettingsStyle::warnColor), 400, box);
        error->setObjectName(QStringLiteral("onboardingFolderError"));
        error->setWordWrap(true);
        layout->addWidget(error);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPushButton* change = SettingsParts::outlinedButton(text(this, Texts::ob_folder_change), box);
    change->setObjectName(QStringLiteral("onboardingFolderChange"));
    connect(change, &QPushButton::clicked, this, [this] { Guard::start(pickFolder()); });
    buttons->addWidget(change);
    // Reset is offered only when a non-blank folder setting exists.
    if (m_customFolder) {
        QPushButton* reset = Kit::textButton(text(this, Texts::ob_folder_default), Qt::white, box);
        reset->setObjectName(QStringLiteral("onboardingFolderDefault"));
        connect(reset, &QPushButton::clicked, this, [this] { useDefaultFolder(); });
        buttons->addWidget(reset);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return box;
}

QWidget* OnboardingDialog::serverBox(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(Kit::label(text(this, Texts::server_address), SettingsStyle::smallPx + 1,
        QColor::fromRgba(SettingsStyle::subtitleColor), 600, box));
    // The box borrows the shared field. showStep reclaims it before this box goes away.
    m_server->setParent(box);
    m_server->setAccessibleName(text(this, Texts::server_address));
    m_server->show();
    layout->addWidget(m_server);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    m_testButton = SettingsParts::outlinedButton(text(this, Texts::ob_server_test), box);
    m_testButton->setObjectName(QStringLiteral("onboardingServerTest"));
    connect(m_testButton, &QPushButton::clicked, this, [this] { Guard::start(testServer()); });
    row->addWidget(m_testButton);
    m_status = new QWidget(box);
    m_status->setObjectName(QStringLiteral("onboardingServerStatus"));
    auto* statusLayout = new QHBoxLayout(m_status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(6);
    row->addWidget(m_status, 1);
    layout->addLayout(row);
    // m_serverState is kept on the dialog, so a past test result shows again when the user comes
    // back to this step.
    refreshServerStatus();
    return box;
}

void OnboardingDialog::refreshServerStatus()
{
    // Off the server page there is no status widget. The state is still kept and is drawn when the
    // box is rebuilt.
    if (!m_status)
        return;
    m_testButton->setEnabled(m_serverState != ServerState::testing);
    QLayout* layout = m_status->layout();
    // The previous icon and text are removed before the current state is drawn.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    QString icon;
    QString line;
    QColor color = QColor::fromRgba(SettingsStyle::subtitleColor);
    switch (m_serverState) {
    // Idle shows nothing, so the function returns before adding any widgets.
    case ServerState::idle: m_status->setAccessibleName(QString()); return;
    case ServerState::testing:
        icon = Icons::hourglassEmpty;
        line = text(this, Texts::ob_server_testing);
        break;
    case ServerState::ok:
        icon = Icons::checkCircle;
        line = text(this, Texts::ob_server_ok);
        color = QColor::fromRgba(SettingsStyle::okColor);
        break;
    case ServerState::fail:
        icon = Icons::warning;
        line = text(this, Texts::ob_server_fail);
        color = QColor::fromRgba(SettingsStyle::warnColor);
        break;
    }
    auto* h = static_cast<QHBoxLayout*>(layout);
    h->addWidget(SettingsParts::iconTile(icon, color, 0.0, 18, 18, false, m_status), 0, Qt::AlignTop);
    QLabel* label = Kit::label(line, SettingsStyle::smallPx + 1, color, 400, m_status);
    label->setObjectName(QStringLiteral("onboardingServerStatusText"));
    label->setWordWrap(true);
    h->addWidget(label, 1);
    m_status->setAccessibleName(line);
}

void OnboardingDialog::loadFolder()
{
    try {
        const std::optional<QString> setting = m_settings.getMusicDirectory();
        // With a DownloadService the folder shown comes from its songsDir. Without one it is the
        // raw setting, or empty. m_customFolder is true only when the setting holds non-blank
        // text.
        const QString folder = m_downloads ? m_downloads->songsDir() : setting.value_or(QString());
        m_folderPath = folder;
        m_customFolder = setting && !setting->trimmed().isEmpty();
    } catch (...) {
        IgnoredError::note(std::current_exception(), "the folder line keeps what it showed");
    }
}

void OnboardingDialog::prefill()
{
    try {
        const QList<SavedServer> servers = m_settings.servers().getSavedServers();
        // Only the first saved server is used, and only when the field is still empty, so text the
        // user typed is never overwritten.
        if (!servers.isEmpty() && m_server->text().isEmpty())
            m_server->setText(servers.first().url);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "an unreadable server list only leaves the field empty");
    }
}

QCoro::Task<> OnboardingDialog::pickFolder()
{
    // The guard tells whether the dialog still exists after the picker returns.
    PageGuard guard(this);
    auto picking = pickMusicFolder(m_settings, this);
    const MusicFolderPick result = co_await std::move(picking);
    // Cancelling leaves both the folder and any earlier error untouched.
    if (!guard || result == MusicFolderPick::cancelled)
        co_return;
    if (result == MusicFolderPick::notWritable)
        m_folderError = text(this, Texts::ob_folder_failed);
    else
        m_folderError.reset();
    loadFolder();
    // The page is rebuilt only while the folder step is showing. Otherwise the next visit builds
    // it from the new state.
    if (m_step == 1)
        showStep(false);
}

void OnboardingDialog::useDefaultFolder()
{
    // Clearing the setting makes loadFolder report a non-custom folder, which hides the reset
    // button.
    m_settings.setMusicDirectory(std::nullopt);
    m_folderError.reset();
    loadFolder();
    if (m_step == 1)
        showStep(false);
}

QCoro::Task<> OnboardingDialog::testServer()
{
    const QString address = m_server->text().trimmed();
    // With an empty address no test runs and the shown state stays as it is.
    if (address.isEmpty())
        co_return;
    PageGuard guard(this);
    m_serverState = ServerState::testing;
    refreshServerStatus();
    // Not a child: the dialog may go while the request runs.
    auto* api = new ServerApi;
    auto testing = api->testConnection(address);
    const bool ok = co_await std::move(testing);
    // The request object is released even when the dialog has gone meanwhile.
    api->deleteLater();
    // No widgets are touched if the dialog was destroyed during the request.
    if (!guard)
        co_return;
    m_serverState = ok ? ServerState::ok : ServerState::fail;
    refreshServerStatus();
}

void OnboardingDialog::saveServer()
{
    // A blank field saves nothing.
    const QString address = m_server->text().trimmed();
    if (address.isEmpty())
        return;
    try {
        // The trimmed address is given both as the first and the second argument.
        m_settings.servers().addSavedServer(address, address, true);
        m_settings.servers().setDefaultServer(address);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "the dialog closes all the same");
    }
}

void OnboardingDialog::next()
{
    // next and back are bounded, so m_step always indexes the looks table.
    if (m_step >= stepCount - 1)
        return;
    ++m_step;
    showStep(true);
}

void OnboardingDialog::back()
{
    if (m_step <= 0)
        return;
    --m_step;
    showStep(true);
}

void OnboardingDialog::finish()
{
    // Saving, scanning and closing happen at most once, even if finish is reached again after the
    // first close.
    if (m_finished)
        return;
    m_finished = true;
    saveServer();
    if (m_downloads)
        Guard::start(scanInBackground(m_downloads));
    Overlays::close(this, true);
}
